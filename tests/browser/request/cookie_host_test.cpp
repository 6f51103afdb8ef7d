// Cookies in the configuration store: what a Set-Cookie of a URL stores, what a request's Cookie
// header then carries, the limits with their eviction, sessions, expiry and the stored records
// read back (whole, cut, or with sizes past their end), on a clock of the tests'; and the
// Cookie headers beside those of Python's http.cookiejar.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/cookie.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/suite_fixture.h"

namespace {

uint32_t gNow = 1700000000; // 2023-11-14

uint32_t test_clock() {
    return gNow;
}

constexpr int32_t kCookie = 22, kSetCookie = 48;

class Cookies : public ::testing::Test {
  protected:
    void SetUp() override {
        suite_start();
        NqConfigAdminStart();
        gNow = 1700000000;
        CookieSetClock(test_clock);
        CookieModeInit();
    }
    void TearDown() override {
        CookieSetClock(nullptr);
        NqConfigAdminStop();
        suite_stop();
    }
};

// The response of a URL sets the given Set-Cookie values (one header line each: the list joins
// them as a reply's header reader does).
void set_cookies(const char* url, std::initializer_list<const char*> values) {
    NqMID* u = NqMidFromCString(url, 0);
    NqMID* h = MimeHeaderNew();
    for (const char* v : values) MimeHeaderSetString(h, kSetCookie, v);
    CookieParseSetCookie(u, h);
    MimeHeaderFree(h);
    NqMidUnref(u);
}

// The Cookie header a request for the URL carries ("" for none); adding it trips no check of
// the heap's (a URL without cookies included).
std::string cookie_header(const char* url) {
    NqMID* u = NqMidFromCString(url, 0);
    NqMID* h = MimeHeaderNew();
    const uint32_t asserts = DevAssertCount();
    CookieAddHeader(u, h);
    EXPECT_EQ(DevAssertCount(), asserts) << url;
    char* text = nullptr;
    std::string out;
    if (MimeHeaderGetString(h, kCookie, &text) > 0 && text) out = text;
    MimeHeaderFreeString(text);
    MimeHeaderFree(h);
    NqMidUnref(u);
    return out;
}

int32_t count_cookies(const char* domain) {
    return CookieForEach(domain, nullptr, nullptr);
}

TEST_F(Cookies, SetCookieHeadersAreParsedAsSetCookieById) {
    // A reply's header reader files Set-Cookie under its id.
    NqMID* h = MimeHeaderNew();
    const char kReply[] = "Set-Cookie: a=1\r\nSet-Cookie: b=2; path=/\r\n\r\n";
    MimeHeaderParse(h, kReply, int32_t(sizeof kReply - 1), 0, int32_t(sizeof kReply - 1));
    NqMID* u = NqMidFromCString("http://www.example.com/", 0);
    CookieParseSetCookie(u, h);
    NqMidUnref(u);
    MimeHeaderFree(h);
    EXPECT_EQ(cookie_header("http://www.example.com/"), "a=1; b=2");
}

// Which host may set which cookie, and which hosts get it back.
TEST_F(Cookies, DomainRulesDecideWhatIsStoredAndWhereItIsSent) {
    struct {
        const char* setter;
        const char* header;
        const char* asker;
        const char* sent; // what the asker gets ("" refused or not sent)
    } rows[] = {
        {"http://www.example.com/", "a=1; domain=.example.com", "http://shop.example.com/", "a=1"},
        {"http://www.other.com/", "a=1; domain=.example.com", "http://www.example.com/", ""},
        {"http://example.com/", "a=1", "http://example.com/", "a=1"},
        {"http://example.fr/", "a=1", "http://example.fr/", ""},      // two labels, unlisted
        {"http://www.example.fr/", "a=1", "http://www.example.fr/", "a=1"},
        {"http://example.com/", "a=1", "http://www.example.com/", ""}, // host cookie: exact host
        {"http://www.example.com/", "a=1; domain=example.com.", "http://www.example.com/", ""},
        {"http://www.example.com/", "a=1; domain=www.example.com", "http://www.example.com/",
         "a=1"},
        {"http://10.0.0.1/", "a=1; domain=.0.0.1", "http://10.0.0.1/", ""}, // numeric last label
        // The versioned rules: a dot first, another dot inside, no dot before the domain.
        {"http://www.example.com/", "a=1; Version=1; Domain=.example.com", "http://www.example.com/",
         "$Version=1; a=1; $Path=/; $Domain=.example.com"},
        {"http://a.b.example.com/", "a=1; Version=1; Domain=.example.com",
         "http://b.example.com/", ""},
        {"http://www.example.com/", "a=1; Version=1; Domain=.com", "http://www.example.com/", ""},
        // Paths: a given one must start the request path.
        {"http://example.com/a/b", "a=1; path=/c", "http://example.com/c", ""},
        {"http://example.com/a/b", "a=1; path=/a", "http://example.com/a/x", "a=1"},
        {"http://example.com/a/b", "a=1", "http://example.com/a/x", "a=1"}, // default "/a"
        {"http://example.com/a/b", "a=1", "http://example.com/b", ""},
        // Syntax: no name, no value, an open quote, a quoted value with an escape.
        {"http://example.com/", "=1", "http://example.com/", ""},
        {"http://example.com/", "a=", "http://example.com/", ""},
        {"http://example.com/", "a=\"1", "http://example.com/", ""},
        {"http://example.com/", "a=\"x\\\"y\"", "http://example.com/", "a=x\"y"},
        // Secure cookies go over https only.
        {"https://example.com/", "s=1; secure", "http://example.com/", ""},
        {"https://example.com/", "s=1; secure", "https://example.com/", "s=1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.setter) + " " + r.header);
        CookiesDeleteAll();
        set_cookies(r.setter, {r.header});
        EXPECT_EQ(cookie_header(r.asker), r.sent);
    }
}

TEST_F(Cookies, ADottedDomainIsKeptUnderItsKey) {
    set_cookies("http://www.example.com/", {"a=1; domain=.example.com"});
    int32_t type = NqConfigGetType("cookie:example_com..0.cookie");
    EXPECT_EQ(type, kNqConfigData);
    char key[64];
    EXPECT_EQ(CookieDomainKey(".my-site.example.com", key, sizeof key), 21);
    EXPECT_STREQ(key, "my-2Dsite_example_com");
}

TEST_F(Cookies, SeveralCookiesInOneValueAndLongerPathsFirst) {
    set_cookies("http://example.com/a/b/c", {"r=1; path=/, l=2; path=/a/b", "m=3; path=/a"});
    EXPECT_EQ(cookie_header("http://example.com/a/b/c"), "l=2; m=3; r=1");
    EXPECT_EQ(cookie_header("http://example.com/a"), "m=3; r=1");
    // Replacing keeps one cookie per name and path.
    set_cookies("http://example.com/a/b/c", {"r=9; path=/"});
    EXPECT_EQ(cookie_header("http://example.com/"), "r=9");
    EXPECT_EQ(count_cookies("example.com"), 3);
}

TEST_F(Cookies, ExpiryMaxAgeAndSessions) {
    // Max-age 0 deletes the stored cookie of the same name and path and stores nothing.
    set_cookies("http://example.com/", {"a=1; max-age=100", "b=2"});
    EXPECT_EQ(cookie_header("http://example.com/"), "a=1; b=2");
    set_cookies("http://example.com/", {"a=0; max-age=0"});
    EXPECT_EQ(cookie_header("http://example.com/"), "b=2");
    // Max-age wins over a later expires; a persistent cookie outlives its session, a session
    // cookie does not.
    set_cookies("http://example.com/", {"p=1; max-age=3600; expires=Thu, 01-Jan-1970 00:00:01 GMT"});
    EXPECT_EQ(cookie_header("http://example.com/"), "b=2; p=1");
    CookieModeInit(); // the next session
    EXPECT_EQ(cookie_header("http://example.com/"), "p=1");
    gNow += 3601;
    EXPECT_EQ(cookie_header("http://example.com/"), "");
    EXPECT_EQ(count_cookies("example.com"), 0); // found expired: deleted
}

// 32 unsigned bits hold expiry times up to 2106: a date past 2038 keeps the cookie across
// sessions instead of turning it into a session cookie.
TEST_F(Cookies, AnExpiryPast2038StaysPersistent) {
    struct {
        const char* expires;
        bool persistent;
    } rows[] = {
        {"Fri, 01-Jan-2040 00:00:00 GMT", true},
        {"Sun, 01-Jan-40 00:00:00 GMT", true}, // two-digit years are 20YY
        {"Sat, 01 Feb 2070 10:00:00 GMT", true},
        {"Tue, 01-Jan-2108 00:00:00 GMT", false}, // past what 32 bits hold
        {"Fri, 01-Jan-2040 00:00:00 UTC", false}, // not the layout: a session cookie
        {"2040-01-01", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expires);
        CookiesDeleteAll();
        set_cookies("http://example.com/", {(std::string("e=1; expires=") + r.expires).c_str()});
        EXPECT_EQ(cookie_header("http://example.com/"), "e=1");
        CookieModeInit();
        EXPECT_EQ(cookie_header("http://example.com/"), r.persistent ? "e=1" : "");
    }
    // The stored expiry is the date itself.
    CookiesDeleteAll();
    set_cookies("http://example.com/", {"e=1; expires=Fri, 01-Jan-2040 00:00:00 GMT"});
    void* bytes = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(NqConfigGetBinaryAlloc("cookie:example_com..0.cookie", &bytes, &length));
    Cookie c;
    ASSERT_TRUE(CookieDecodeRecord(static_cast<uint8_t*>(bytes), length, "example_com", &c));
    NqFree(bytes);
    EXPECT_EQ(c.expiry, 2208988800u);
    CookieFree(&c);
}

TEST_F(Cookies, TheEleventhCookieOfADomainEvictsTheLeastRecentlyUsed) {
    // c0 under "/p", the others under "/q".
    for (int i = 0; i < 10; i++) {
        gNow++;
        std::string c = "c" + std::to_string(i) + "=v; max-age=999; path=" + (i ? "/q" : "/p");
        set_cookies(i ? "http://example.com/q/x" : "http://example.com/p/x", {c.c_str()});
    }
    // c0 is sent again, so c1 is now the least recently used.
    gNow++;
    EXPECT_EQ(cookie_header("http://example.com/p"), "c0=v");
    gNow++;
    set_cookies("http://example.com/q/x", {"c10=v; max-age=999; path=/q"});
    EXPECT_EQ(count_cookies("example.com"), 10);
    EXPECT_EQ(cookie_header("http://example.com/p"), "c0=v");
    EXPECT_EQ(cookie_header("http://example.com/q"),
              "c10=v; c2=v; c3=v; c4=v; c5=v; c6=v; c7=v; c8=v; c9=v");
}

TEST_F(Cookies, ByteLimitsPerDomainAndInAll) {
    // Each cookie costs 2 * 12 + 3 + 501 + 2 + 18 + 2 * 2 + 37 = 589 bytes: three fit 2048.
    std::string big(500, 'x');
    for (int i = 0; i < 4; i++) {
        gNow++;
        set_cookies("http://example.com/", {("b" + std::to_string(i) + "=" + big).c_str()});
    }
    EXPECT_EQ(count_cookies("example.com"), 3);
    EXPECT_EQ(cookie_header("http://example.com/").find("b0="), std::string::npos);
    // Other domains push the oldest out once 4096 bytes are held in all.
    for (int i = 0; i < 6; i++) {
        gNow++;
        std::string host = "http://h" + std::to_string(i) + ".example.org/";
        set_cookies(host.c_str(), {("o=" + big).c_str()});
    }
    int32_t total = 0;
    CookieForEach(
        nullptr,
        [](Cookie* c, void* data) {
            *static_cast<int32_t*>(data) += CookieCost(c);
            return int32_t(0);
        },
        &total);
    EXPECT_LE(total, 4096);
    EXPECT_GT(total, 4096 - 600);
    EXPECT_EQ(cookie_header("http://example.com/"), ""); // the oldest were these
    EXPECT_NE(cookie_header("http://h5.example.org/"), "");
    std::string huge(900, 'y');
    CookiesDeleteAll();
    set_cookies("http://example.com/", {("h=" + huge).c_str()}); // 902 bytes of text
    EXPECT_EQ(count_cookies("example.com"), 1);
    // A cookie text over 1024 bytes is dropped: the stored one stays.
    set_cookies("http://example.com/", {("h=" + std::string(1100, 'y')).c_str()});
    EXPECT_EQ(cookie_header("http://example.com/").size(), 902u);
}

TEST_F(Cookies, ModeOffNeitherStoresNorSends) {
    set_cookies("http://example.com/", {"a=1"});
    NqMID* off = NqMidFromCString("off", 0);
    NqMID* bad = NqMidFromCString("sometimes", 0);
    EXPECT_EQ(CookieSetMode(bad), 0);
    EXPECT_EQ(CookieSetMode(off), 1);
    EXPECT_EQ(cookie_header("http://example.com/"), "");
    set_cookies("http://example.com/", {"b=1"});
    NqMID* on = NqMidFromCString("on", 0);
    EXPECT_EQ(CookieSetMode(on), 1);
    EXPECT_EQ(cookie_header("http://example.com/"), "a=1");
    char mode[16];
    int32_t n = sizeof mode;
    EXPECT_TRUE(NqConfigGetStringBuf("browser:cookie.mode", mode, &n));
    EXPECT_STREQ(mode, "on");
    NqMidUnref(off);
    NqMidUnref(bad);
    NqMidUnref(on);
}

TEST_F(Cookies, AnExistingCookieHeaderWithTheTextIsKept) {
    set_cookies("http://example.com/", {"a=1"});
    NqMID* u = NqMidFromCString("http://example.com/", 0);
    NqMID* h = MimeHeaderNew();
    MimeHeaderSetString(h, kCookie, "z=0; a=1");
    CookieAddHeader(u, h);
    char* text = nullptr;
    ASSERT_GT(MimeHeaderGetString(h, kCookie, &text), 0);
    EXPECT_STREQ(text, "z=0; a=1");
    MimeHeaderFreeString(text);
    MimeHeaderRemove(h, kCookie);
    MimeHeaderSetString(h, kCookie, "z=0");
    CookieAddHeader(u, h);
    ASSERT_GT(MimeHeaderGetString(h, kCookie, &text), 0);
    EXPECT_STREQ(text, "a=1");
    MimeHeaderFreeString(text);
    MimeHeaderFree(h);
    NqMidUnref(u);
}

// Stored records are outside input: one that is not whole is dropped and deleted, its
// neighbours stay.
TEST_F(Cookies, RecordsThatAreNotWholeAreDroppedAndDeleted) {
    set_cookies("http://example.com/", {"good=1; max-age=99"});
    void* bytes = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(NqConfigGetBinaryAlloc("cookie:example_com..0.cookie", &bytes, &length));
    std::string record(static_cast<char*>(bytes), size_t(length));
    NqFree(bytes);
    ASSERT_EQ(length, 16 + 5 + 2 + 2 + 3);
    // Round trip of the record.
    Cookie c;
    ASSERT_TRUE(CookieDecodeRecord(reinterpret_cast<const uint8_t*>(record.data()), length,
                                   "example_com", &c));
    EXPECT_STREQ(static_cast<char*>(NqMidGetPtr(c.name)), "good");
    EXPECT_STREQ(static_cast<char*>(NqMidGetPtr(c.domain)), "example.com");
    EXPECT_EQ(c.expiry, gNow + 99);
    uint8_t again[64];
    EXPECT_EQ(CookieEncodeRecord(&c, again, sizeof again), length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again), size_t(length)), record);
    CookieFree(&c);
    struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"name size past the end", [&] { std::string r = record; r[2] = 0x40; return r; }()},
        {"value size past the end", [&] { std::string r = record; r[4] = char(0xFF); return r; }()},
        {"text without its NUL", [&] { std::string r = record; r[16 + 4] = 'x'; return r; }()},
        {"a NUL inside a text", [&] { std::string r = record; r[17] = 0; return r; }()},
        {"cut short", record.substr(0, 18)},
        {"kind 0", [&] { std::string r = record; r[0] = 0; return r; }()},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        Cookie d;
        EXPECT_FALSE(CookieDecodeRecord(reinterpret_cast<const uint8_t*>(b.bytes.data()),
                                        int32_t(b.bytes.size()), "example_com", &d));
        ASSERT_TRUE(NqConfigSetBinary("cookie:example_com..7.cookie", b.bytes.data(),
                                      int32_t(b.bytes.size())));
        EXPECT_EQ(cookie_header("http://example.com/"), "good=1");
        EXPECT_EQ(NqConfigGetType("cookie:example_com..7.cookie"), kNqConfigUndefined);
    }
}

} // namespace

namespace {

// The cookies of a header in the order of their texts.
std::string sorted(const std::string& header) {
    std::vector<std::string> items;
    for (size_t at = 0; at <= header.size();) {
        size_t end = header.find("; ", at);
        if (end == std::string::npos) end = header.size();
        items.push_back(header.substr(at, end - at));
        at = end + 2;
    }
    std::sort(items.begin(), items.end());
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : "; ") + i;
    return out;
}

// The same responses and requests through Python's http.cookiejar (DefaultCookiePolicy): each
// Cookie header sent equals the jar's, except where the rules here differ (marked: what we
// send instead).
TEST_F(Cookies, CookieHeadersAgreeWithPythonsCookieJar) {
    if (system("python3 -c 'import http.cookiejar' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is missing";
    struct Step {
        const char* url;
        const char* setCookie; // null: a request of the URL
        const char* ours;      // null: the jar's answer; else what we send (a marked row)
    };
    std::string big(2040, 'v');
    std::vector<Step> steps = {
        {"http://www.dotted.com/", "d=1; domain=.dotted.com", nullptr},
        {"http://shop.dotted.com/", nullptr, nullptr},
        {"http://www.other.com/", nullptr, nullptr},
        // A dotted domain does not match the bare domain here; the jar sends it there too.
        {"http://dotted.com/", nullptr, "-"},
        {"http://example.com/a/b/c", "r=1; path=/", nullptr},
        {"http://example.com/a/b/c", "l=2; path=/a/b", nullptr},
        {"http://example.com/a/b/c", nullptr, nullptr}, // the longer path first
        {"http://example.com/a/b/c", "r=0; path=/; max-age=0", nullptr},
        {"http://example.com/a/b/c", nullptr, nullptr},
        {"https://example.com/", "s=1; secure", nullptr},
        {"http://example.com/", nullptr, nullptr},
        {"https://example.com/", nullptr, nullptr},
        {"http://example.com/", "e=1; expires=Fri, 01-Jan-2040 00:00:00 GMT", nullptr},
        {"http://example.com/x", nullptr, nullptr},
        // A host cookie goes back to its host only; the jar also sends it below.
        {"http://www.example.com/", nullptr, "-"},
        // Two labels under a top-level domain outside the list: refused here.
        {"http://example.fr/", "f=1", nullptr},
        {"http://example.fr/", nullptr, "-"},
    };
    // Eleven cookies of one domain: ten are kept here (the least recently used goes), the jar
    // keeps all. Cookies of one path length come in the store's order: compared as sets.
    for (int i = 0; i < 11; i++) {
        static std::string names[11];
        names[i] = "n" + std::to_string(i) + "=" + std::to_string(i);
        steps.push_back({"http://many.example.org/", names[i].c_str(), nullptr});
    }
    steps.push_back({"http://many.example.org/", nullptr,
                     "n10=10; n1=1; n2=2; n3=3; n4=4; n5=5; n6=6; n7=7; n8=8; n9=9"});
    // A cookie of 2048 bytes passes the limit of a domain: not kept here.
    std::string huge = "h=" + big;
    steps.push_back({"http://big.example.org/", huge.c_str(), nullptr});
    steps.push_back({"http://big.example.org/", nullptr, "-"});
    std::string script;
    for (const Step& s : steps)
        script += s.setCookie ? std::string("set ") + s.url + "\t" + s.setCookie + "\n"
                              : std::string("ask ") + s.url + "\n";
    std::string in = testing::TempDir() + "cookie_jar." + std::to_string(getpid());
    FILE* f = fopen(in.c_str(), "w");
    ASSERT_TRUE(f);
    fputs(script.c_str(), f);
    fclose(f);
    FILE* p = popen(("python3 " COOKIE_JAR_PEER " < " + in).c_str(), "r");
    ASSERT_TRUE(p);
    std::vector<std::string> jar;
    char line[8192];
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        jar.push_back(l);
    }
    ASSERT_EQ(pclose(p), 0);
    remove(in.c_str());
    size_t asked = 0;
    for (const Step& s : steps) {
        if (s.setCookie) {
            gNow++; // the least recently used is the first set
            set_cookies(s.url, {s.setCookie});
            continue;
        }
        ASSERT_LT(asked, jar.size());
        std::string ours = cookie_header(s.url);
        if (ours.empty()) ours = "-";
        if (!strncmp(s.url, "http://many.", 12)) ours = sorted(ours);
        std::string want = s.ours ? s.ours : jar[asked];
        EXPECT_EQ(ours, want) << s.url << " (the jar sends " << jar[asked] << ")";
        if (s.ours) {
            EXPECT_NE(jar[asked], s.ours) << "a marked row the jar agrees with: " << s.url;
        }
        asked++;
    }
    EXPECT_EQ(asked, jar.size());
}

} // namespace
