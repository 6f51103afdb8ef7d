// The credential store in the configuration store: replacement of the oldest of ten entries,
// the look-up rules of each kind of credentials, the switch, deleted entries' places, the
// protected passwords (and plain ones still read), and the answers of challenges put on an
// action's request and found again for the next challenge, on a clock of the tests'.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

uint32_t gNow;

uint32_t test_clock() {
    return gNow;
}

class Auth : public ::testing::Test {
  protected:
    void SetUp() override {
        suite_start();
        NqConfigAdminStart();
        gNow = 1700000000;
        AuthSetClock(test_clock);
        AuthStoreInit();
    }
    void TearDown() override {
        AuthSetClock(nullptr);
        NqConfigAdminStop();
        suite_stop();
    }
};

std::string text_of(NqMID* m) {
    std::string s = m ? static_cast<const char*>(NqMidGetPtr(m)) : "<null>";
    if (m) NqMidUnref(m);
    return s;
}

// "user:password" of the entry answering, or "" when none does.
std::string lookup(const char* netloc, const char* path, char letter, const char* realm) {
    NqMID* user = nullptr;
    NqMID* password = nullptr;
    if (!AuthLookup(netloc, path, letter, realm, &user, &password)) return "";
    return text_of(user) + ":" + text_of(password);
}

std::string stored(const char* key) {
    char* value = nullptr;
    if (!NqConfigGetStringAlloc(key, &value)) return "<none>";
    std::string s = value;
    NqFree(value);
    return s;
}

TEST_F(Auth, TheEleventhServerReplacesTheEntryUsedLongestAgo) {
    char netloc[32], user[16];
    for (int i = 0; i < 10; i++) {
        gNow++;
        snprintf(netloc, sizeof netloc, "s%d.test", i);
        snprintf(user, sizeof user, "u%d", i);
        AuthEntryStore(netloc, nullptr, "Room", user, "pw", "B");
    }
    EXPECT_EQ(AuthEntryCount(), 10);
    gNow++;
    EXPECT_EQ(lookup("s0.test", "/", 'B', "Room"), "u0:pw"); // a use renews s0's stamp
    gNow++;
    AuthEntryStore("s10.test", nullptr, "Room", "u10", "pw", "B");
    EXPECT_EQ(AuthEntryCount(), 10);
    EXPECT_EQ(lookup("s1.test", "/", 'B', "Room"), ""); // the oldest went
    for (int i : {0, 2, 9, 10}) {
        snprintf(netloc, sizeof netloc, "s%d.test", i);
        snprintf(user, sizeof user, "u%d:pw", i);
        EXPECT_EQ(lookup(netloc, "/", 'B', "Room"), user) << netloc;
    }
    int32_t last = -1;
    ASSERT_TRUE(NqConfigGetInt("auth:entry.lastentry", &last));
    EXPECT_EQ(stored(("auth:entry.." + std::to_string(last) + ".netloc").c_str()), "s10.test");
}

TEST_F(Auth, EachKindOfCredentialsAnswersByItsOwnRules) {
    AuthEntryStore("a.test:8080", nullptr, "Room", "basic", "1", "B");
    AuthEntryStore("proxy.test:3128", nullptr, "Gate", "proxy", "2", "C");
    AuthEntryStore("d.test", "/one/ http://d.test/two/", "Vault", "digest", "3", "D");
    AuthEntryStore("e.test", nullptr, "Hall", "nopath", "4", "D");
    AuthEntryStore("f.test", "http://other.test/x/", "Far", "far", "5", "D");
    const struct {
        const char* netloc;
        const char* path;
        char letter;
        const char* realm;
        const char* expected;
    } rows[] = {
        {"a.test:8080", "/any", 'B', "Room", "basic:1"},
        {"a.test", "/any", 'B', "Room", ""},          // the entry names a port
        {"A.test:8080", "/any", 'B', "Room", ""},     // Basic: case counts
        {"a.test:8080", "/any", 'B', "room", ""},
        {"a.test:8080", "/any", 'b', "Room", "basic:1"}, // the letter ignores case
        {"a.test:8080", "/any", 'C', "Room", ""},     // server credentials are not a proxy's
        {"proxy.test:3128", "/", 'C', "Gate", "proxy:2"},
        {"d.test", "/one/page", 'D', "Vault", "digest:3"},
        {"d.test", "/TWO/deep/page", 'D', "vault", "digest:3"}, // the second URI, cases ignored
        {"d.test", "/three/", 'D', "Vault", ""},      // neither URI
        {"d.test:81", "/one/", 'D', "Vault", ""},     // another network location
        {"d.test", "/one/", 'B', "Vault", ""},
        {"E.TEST", "/anything", 'D', "HALL", "nopath:4"}, // no path list: location and realm
        {"f.test", "/x/", 'D', "Far", ""},            // the URI names another host
        {"other.test", "/x/y", 'D', "Far", "far:5"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(lookup(r.netloc, r.path, r.letter, r.realm), r.expected)
            << r.netloc << r.path << " " << r.letter << " " << r.realm;
}

TEST_F(Auth, TheSameServerAndRealmIsOverwrittenOnlyByTheSameKind) {
    AuthEntryStore("a.test", nullptr, "Room", "old", "1", "B");
    AuthEntryStore("a.test", nullptr, "Room", "new", "2", "Basic"); // only the letter counts
    EXPECT_EQ(AuthEntryCount(), 1);
    EXPECT_EQ(lookup("a.test", "/", 'B', "Room"), "new:2");
    AuthEntryStore("a.test", nullptr, "Room", "proxy", "3", "C");
    AuthEntryStore("a.test", nullptr, "Room", "digest", "4", "D");
    EXPECT_EQ(AuthEntryCount(), 3);
    EXPECT_EQ(lookup("a.test", "/", 'B', "Room"), "new:2");
    EXPECT_EQ(lookup("a.test", "/", 'C', "Room"), "proxy:3");
    EXPECT_EQ(lookup("a.test", "/", 'D', "Room"), "digest:4");
}

TEST_F(Auth, AForgottenEntrysPlaceIsTakenWithoutLosingTheOthers) {
    AuthEntryStore("a.test", nullptr, "R", "a", "1", "B");
    AuthEntryStore("b.test", nullptr, "R", "b", "2", "B");
    AuthEntryStore("c.test", nullptr, "R", "c", "3", "B");
    AuthEntryStore("b.test", nullptr, "R", "b", "wrong", "B"); // marks entry 1 last
    AuthForgetLast(); // the wrong answer is not offered again
    EXPECT_EQ(NqConfigGetType("auth:entry.lastentry"), kNqConfigUndefined);
    EXPECT_EQ(lookup("b.test", "/", 'B', "R"), "");
    AuthEntryStore("d.test", nullptr, "R", "d", "4", "B");
    EXPECT_EQ(lookup("a.test", "/", 'B', "R"), "a:1");
    EXPECT_EQ(lookup("c.test", "/", 'B', "R"), "c:3");
    EXPECT_EQ(lookup("d.test", "/", 'B', "R"), "d:4");
    EXPECT_EQ(AuthEntryCount(), 3);
    AuthClearLastMark();
    AuthForgetLast(); // no mark: nothing goes
    EXPECT_EQ(AuthEntryCount(), 3);
    AuthEntriesDeleteAll();
    EXPECT_EQ(AuthEntryCount(), 0);
}

TEST_F(Auth, PasswordsAreStoredProtectedAndPlainOnesStillRead) {
    AuthEntryStore("a.test", nullptr, "R", "alice", "s3cret", "B");
    AuthEntryStore("b.test", nullptr, "R", "bob", "s3cret", "B");
    std::string a = stored("auth:entry..0.password"), b = stored("auth:entry..1.password");
    EXPECT_EQ(a.find("s3cret"), std::string::npos) << a;
    EXPECT_NE(a, b); // each sealing has its own nonce
    EXPECT_EQ(NqConfigGetType("auth:key"), kNqConfigData);
    EXPECT_EQ(lookup("a.test", "/", 'B', "R"), "alice:s3cret");
    // A value written as plain text by an older store, and a sealed one damaged by a bit.
    ASSERT_TRUE(NqConfigSetString("auth:entry..1.password", "plain-pw"));
    EXPECT_EQ(lookup("b.test", "/", 'B', "R"), "bob:plain-pw");
    std::string damaged = a;
    damaged[damaged.size() - 1] = damaged.back() == '0' ? '1' : '0';
    ASSERT_TRUE(NqConfigSetString("auth:entry..0.password", damaged.c_str()));
    EXPECT_EQ(lookup("a.test", "/", 'B', "R"), "alice:" + damaged); // never a garbled password
    // Another device's key opens nothing of ours.
    ASSERT_TRUE(NqConfigSetString("auth:entry..0.password", a.c_str()));
    uint8_t otherKey[20] = {1, 2, 3};
    ASSERT_TRUE(NqConfigSetBinary("auth:key", otherKey, 20));
    EXPECT_NE(lookup("a.test", "/", 'B', "R"), "alice:s3cret");
}

TEST_F(Auth, BrokenEntriesAreSkippedAndTheSwitchEmptiesTheStore) {
    ASSERT_TRUE(NqConfigSetString("auth:entry..0.username", "ghost")); // no netloc, realm, kind
    ASSERT_TRUE(NqConfigSetInt("auth:entry..1.netloc", 7));             // not a string
    AuthEntryStore("a.test", nullptr, "R", "alice", "pw", "B");
    EXPECT_EQ(lookup("a.test", "/", 'B', "R"), "alice:pw");
    EXPECT_EQ(stored("auth:entry..0.username"), "ghost"); // not overwritten
    EXPECT_TRUE(AuthIsEnabled());
    AuthSetEnabled(false);
    EXPECT_EQ(stored("auth:enabled"), "0");
    EXPECT_EQ(AuthEntryCount(), 0);
    AuthEntryStore("a.test", nullptr, "R", "alice", "pw", "B");
    EXPECT_EQ(lookup("a.test", "/", 'B', "R"), ""); // nothing found while off
    AuthSetEnabled(true);
    EXPECT_EQ(stored("auth:enabled"), "1");
}

// An action to url whose pending response has the status, with a request header list.
NqMID* action_to(const char* url, int32_t status, NqMID** headers) {
    NqMID* action = RequestActionNew();
    *headers = MimeHeaderNew();
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.urlMID = ptr_word(NqMidFromCString(url, 0));
    a->request.headerMID = ptr_word(*headers);
    a->status = status;
    NqMidUnlock(action);
    return action;
}

constexpr int32_t kAuthorization = 9, kProxyAuthorization = 42, kWwwAuthenticate = 59,
                  kProxyAuthenticate = 41;

std::string header(NqMID* list, int32_t id) {
    return text_of(MimeHeaderGet(list, id));
}

TEST_F(Auth, AnAnswerIsStoredAndAnswersTheRealmsNextChallenge) {
    const struct {
        int32_t status;
        const char* challenge;
        const char* descriptor;
        int32_t sent, challengeHeader;
        const char* storedKind;
    } rows[] = {
        {401, "Basic realm=\"Room\"", "B", kAuthorization, kWwwAuthenticate, "B"},
        {407, "Basic realm=\"Gate\"", "B", kProxyAuthorization, kProxyAuthenticate, "C"},
        {401, "Digest realm=\"Vault\", nonce=\"abc\", qop=\"auth\", domain=\"/d/\"", "D",
         kAuthorization, kWwwAuthenticate, "D"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.challenge);
        AuthEntriesClear();
        NqMID* headers = nullptr;
        NqMID* action = action_to("http://a.test:8080/d/page?x=1", r.status, &headers);
        AuthChallenge c;
        ASSERT_TRUE(AuthParseChallenge(r.challenge, &c));
        const bool basic = c.scheme == 1;
        ASSERT_TRUE(RequestAuthAnswer(action, r.descriptor, "alice", "s3cret", &c));
        std::string sent = header(headers, r.sent);
        EXPECT_EQ(sent.find("s3cret"), std::string::npos);
        if (basic) EXPECT_EQ(sent, "Basic YWxpY2U6czNjcmV0");
        else EXPECT_NE(sent.find("username=\"alice\""), std::string::npos) << sent;
        AuthChallengeFree(&c);
        EXPECT_EQ(stored("auth:entry..0.descriptor"), r.storedKind);
        EXPECT_EQ(stored("auth:entry..0.netloc"), "a.test:8080");
        RequestRelease(action);

        // The next request of the realm is answered from the store without asking.
        NqMID* next = action_to("http://a.test:8080/d/other", r.status, &headers);
        NqMID* response = MimeHeaderNew();
        MimeHeaderSetString(response, r.challengeHeader, r.challenge);
        EXPECT_EQ(RequestAuthFromStore(next, response, r.status == 407), 1);
        std::string again = header(headers, r.sent);
        if (basic) EXPECT_EQ(again, sent);
        else EXPECT_NE(again.find("uri=\"/d/other\""), std::string::npos) << again;
        // Already answered: the store does not answer twice.
        EXPECT_EQ(RequestAuthFromStore(next, response, r.status == 407), 0);
        MimeHeaderFree(response);
        RequestRelease(next);
    }
    // The store switched off: an answer goes on the request but is not kept.
    AuthEntriesClear();
    AuthSetEnabled(false);
    NqMID* headers = nullptr;
    NqMID* action = action_to("http://a.test/", 401, &headers);
    AuthChallenge c;
    ASSERT_TRUE(AuthParseChallenge("Basic realm=\"Room\"", &c));
    EXPECT_TRUE(RequestAuthAnswer(action, "B", "alice", "s3cret", &c));
    EXPECT_EQ(header(headers, kAuthorization), "Basic YWxpY2U6czNjcmV0");
    EXPECT_EQ(NqConfigGetType("auth:entry..0.netloc"), kNqConfigUndefined);
    AuthChallengeFree(&c);
    RequestRelease(action);
    // Challenges that answer nothing.
    for (const char* bad : {"Basic", "Digest realm=\"x\"", "Bearer realm=\"x\""})
        EXPECT_FALSE(AuthParseChallenge(bad, &c)) << bad;
}

// A proxy's configured user name and password go, as Basic, only on a request of its start page
// that carries no Authorization yet; a start page without a scheme is compared with the URL
// past its "http:" or "https:".
TEST_F(Auth, AProxysCredentialsGoOnlyToItsStartPage) {
    NqNetProxyInstance proxy{};
    proxy.fPath = NqMidFromCString("phone:proxy..0", 0);
    ASSERT_TRUE(NqConfigSetString("phone:proxy..0.username", "alice"));
    ASSERT_TRUE(NqConfigSetString("phone:proxy..0.auth.password", "s3cret"));
    const struct {
        const char* start;
        const char* url;
        const char* carried;
        const char* expected;
    } rows[] = {
        {"http://home.test/", "http://home.test/", nullptr, "Basic YWxpY2U6czNjcmV0"},
        {"http://home.test/", "http://home.test/other", nullptr, "<null>"},
        {"http://home.test/", "http://home.test/", "Basic other", "Basic other"},
        {"//home.test/", "https://home.test/", nullptr, "Basic YWxpY2U6czNjcmV0"},
        {"//home.test/", "ftp://home.test/", nullptr, "<null>"},
        {nullptr, "http://home.test/", nullptr, "<null>"}, // no start page
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.start ? r.start : "-") + " " + r.url);
        if (r.start) ASSERT_TRUE(NqConfigSetString("phone:proxy..0.homepage.url", r.start));
        else NqConfigDelete("phone:proxy..0.homepage.url");
        NqMID* headers = MimeHeaderNew();
        if (r.carried) MimeHeaderSetString(headers, 9, r.carried);
        RequestAddProxyCredentials(r.url, headers, &proxy);
        EXPECT_EQ(text_of(MimeHeaderGet(headers, 9)), r.expected);
        MimeHeaderFree(headers);
    }
    NqMidUnref(proxy.fPath);
}

} // namespace
