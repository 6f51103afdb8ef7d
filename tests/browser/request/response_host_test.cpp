// Responses on the request manager over a recording proxy: redirects followed by the request
// layer (the method, body and credentials of the request sent again, the count of redirects),
// the Retry-After list and the start's status rewrites (503 shown and cached, 304, 498, the
// response URL), and a secure response cached with the chain of its connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/engine/framework/request/response/retry_after.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/request/request_fixture.h"

namespace {

std::string& outcome() {
    static std::string s;
    return s;
}

std::string text(NqMID* m) {
    if (!m) return "";
    const char* p = static_cast<const char*>(NqMidGetPtr(m));
    return std::string(p, strnlen(p, size_t(NqMidGetSize(m))));
}

std::string header(NqMID* list, int32_t id) {
    NqMID* v = MimeHeaderGet(list, id);
    std::string s = text(v);
    NqMidUnref(v);
    return v ? s : "-";
}

void on_success(NqMID* action, int32_t status, NqMID* headers) {
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* body = word_ptr<NqMID>(a->document.entityMID);
    std::string b = body ? std::string(static_cast<char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body))) : "";
    NqMidUnlock(action);
    outcome() += "ok " + std::to_string(status) + " " + b;
    if (headers && MimeHeaderSetP(headers, 10)) outcome() += " cc=" + header(headers, 10);
    outcome() += ";";
}

void on_failure(NqMID*, int32_t code, NqMID*) {
    outcome() += "fail " + std::to_string(code) + ";";
}

const RequestBlockTable kBlock = {on_success, on_failure};

int gStarts, gDisconnects, gProxyChallenges;
bool proxy_takes_challenge(NqNetProxyInstance*, NqMID* headers) {
    gProxyChallenges++;
    return MimeHeaderSetP(headers, 41);
}
NqMID* gLastStarted;
std::string gLastUrl;
void count_start(NqNetProxyInstance*, NqMID* action) {
    gStarts++;
    gLastStarted = action;
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    gLastUrl = text(word_ptr<NqMID>(a->request.urlMID));
    NqMidUnlock(action);
}
void count_disconnect(NqNetProxyInstance*) {
    gDisconnects++;
}

struct Sent {
    std::string url, body, type, length, auth, proxyAuth;
    int32_t method;
};

class Responses : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        outcome().clear();
        ReqManStart();
        RetryAfterListInit();
        methods_ = kRecMethods;
        methods_.StartRequest = count_start;
        methods_.Disconnect = count_disconnect;
        methods_.SetProxyAuthChallenge = proxy_takes_challenge;
        gDisconnects = gProxyChallenges = 0;
        proxy_ = rec_proxy(0, kProxyConnected);
        proxy_->fMethods = &methods_;
        gStarts = 0;
    }
    void TearDown() override {
        if (action_) RequestRelease(action_);
        drain();
        RetryAfterListClear();
        ReqManStop();
        RequestSuite::TearDown();
    }
    // A running action on the proxy: GET or POST of a body with its type, extra headers.
    void begin(const char* url, uint8_t method = kRequestGet, bool navigation = false,
               const char* auth = nullptr, const char* conditional = nullptr) {
        RequestAction r = record(url, 'x', proxy_, true);
        r.block = ptr_word(&kBlock);
        r.request.requestType = method;
        if (navigation) r.controlFlags |= kReqNavRequest;
        NqMID* h = MimeHeaderNew();
        if (method == kRequestPost) {
            r.request.bodyMID = ptr_word(NqMidFromCString("a=1", 4));
            MimeHeaderSetString(h, kHeaderContentType, "application/x-www-form-urlencoded");
            MimeHeaderSetString(h, 16, "3");
        }
        if (auth) MimeHeaderSetString(h, 9, auth);
        if (conditional) MimeHeaderSetString(h, 31, conditional);
        r.request.headerMID = ptr_word(h);
        action_ = RequestStart(&r);
        drain();
    }
    // The proxy answers the running action: status, headers "NAME: VALUE\r\n...", body.
    void answer(int32_t status, const char* lines, const std::string& body = "") {
        NqMID* h = MimeHeaderNew();
        MimeHeaderParse(h, lines, int32_t(strlen(lines)), 0, int32_t(strlen(lines)));
        ResponseStart(action_, status, h, int32_t(body.size()));
        NqMID* data = NqMidFromChars(body.data(), int32_t(body.size()), 4);
        ResponseData(action_, data, int32_t(body.size()), 0x80);
        NqMidUnref(data);
        MimeHeaderFree(h);
        drain();
    }
    Sent sent() {
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        NqMID* h = word_ptr<NqMID>(a->request.headerMID);
        Sent s{text(word_ptr<NqMID>(a->request.urlMID)), text(word_ptr<NqMID>(a->request.bodyMID)),
               header(h, kHeaderContentType), header(h, 16), header(h, 9), header(h, 42),
               a->request.requestType};
        NqMidUnlock(action_);
        return s;
    }
    std::string response_url() {
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        std::string s = text(word_ptr<NqMID>(a->document.responseUriMID));
        NqMidUnlock(action_);
        return s;
    }
    NqNetProxyMethods methods_;
    NqNetProxyInstance* proxy_ = nullptr;
    NqMID* action_ = nullptr;
};

TEST_F(Responses, RedirectsChangeTheRequestAsTheirStatusAsks) {
    struct {
        int32_t status;
        const char* location;
        const char* url;
        int32_t method; // after the redirect
        bool bodyKept;
        bool authKept;
    } rows[] = {
        {301, "/moved", "http://a.test/moved", kRequestGet, false, true},
        {302, "next?q=1", "http://a.test/dir/next?q=1", kRequestGet, false, true},
        {303, "http://A.TEST:80/other", "http://a.test:80/other", kRequestGet, false, true},
        {307, "/kept", "http://a.test/kept", kRequestPost, true, true},
        // Another host, port or scheme never sees the credentials given for this one.
        {302, "http://b.test/x", "http://b.test/x", kRequestGet, false, false},
        {307, "http://a.test:8080/x", "http://a.test:8080/x", kRequestPost, true, false},
        {301, "https://a.test/x", "https://a.test/x", kRequestGet, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + " " + row.location);
        outcome().clear();
        gStarts = 0;
        begin("http://a.test/dir/page", kRequestPost, false, "Basic YTpi");
        ASSERT_EQ(gStarts, 1);
        answer(row.status, (std::string("Location: ") + row.location + "\r\n").c_str(), "moved");
        // The redirect's own body never reaches the consumer; the action goes out again.
        EXPECT_EQ(outcome(), "");
        EXPECT_EQ(gStarts, 2);
        Sent s = sent();
        EXPECT_EQ(s.url, row.url);
        EXPECT_EQ(response_url(), row.url);
        EXPECT_EQ(s.method, row.method);
        EXPECT_EQ(s.body, row.bodyKept ? "a=1" : "");
        EXPECT_EQ(s.type, row.bodyKept ? "application/x-www-form-urlencoded" : "-");
        EXPECT_EQ(s.length, row.bodyKept ? "3" : "-");
        EXPECT_EQ(s.auth, row.authKept ? "Basic YTpi" : "-");
        answer(200, "Content-Type: text/plain\r\n", "done");
        EXPECT_EQ(outcome(), "ok 200 done;");
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
}

// A parked action that RequestRetry sends again goes to its proxy once more and to the
// consumers a detour had replaced; its document and work record start afresh, the response URL
// kept. An action of no queue stays where it is.
TEST_F(Responses, RetrySendsAParkedActionAgainToItsOwnConsumers) {
    begin("http://a.test/page");
    ASSERT_EQ(gStarts, 1);
    ASSERT_EQ(DetourBeginRestart(action_), 1); // the detour's consumers in place
    RequestWaitProxy(action_);                 // parked
    ASSERT_TRUE(RequestQueueHas(kBlockedQ, action_));
    {
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        a->document.entityMID = ptr_word(NqMidFromCString("old body", 4));
        a->document.docFlags = 2;
        NqMidUnlock(action_);
    }
    RequestRetry(action_);
    drain();
    EXPECT_FALSE(RequestQueueHas(kBlockedQ, action_));
    EXPECT_EQ(gStarts, 2);
    {
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        auto* w = static_cast<RequestWork*>(NqMidGetPtr(word_ptr<NqMID>(a->workMID)));
        EXPECT_EQ(a->document.entityMID, 0u);
        EXPECT_EQ(a->document.docFlags, 0);
        EXPECT_EQ(w->status, 0);
        EXPECT_EQ(w->detour, 0);
        NqMidUnlock(action_);
    }
    EXPECT_EQ(response_url(), "http://a.test/page");
    answer(200, "Content-Type: text/plain\r\n", "again");
    EXPECT_EQ(outcome(), "ok 200 again;");
    // Ended: no queue holds it, and a retry leaves it alone.
    RequestRetry(action_);
    drain();
    EXPECT_EQ(gStarts, 2);
}

// A trusted 409 is the conflict detour: its management document is held by remote management
// until a retry or the session's end. Whatever ends it, the action's own consumers hear the end
// once: a body cut short, the user's cancel while it is held, a document without a status URI
// (nothing to wait for) or too long to compile whole, an origin that is not trusted (the 409
// itself).
TEST_F(Responses, AConflictDetourEndsAtTheActionsOwnConsumers) {
    const std::string kDoc = "<mmc status-uri=\"http://a.test/status\">"
                             "<method name=\"open\" id=\"1\" reportstatus=\"true\"/></mmc>";
    const std::string kNoUri = "<mmc><method name=\"open\" id=\"1\"/></mmc>";
    // Longer than the markup compiler takes: its commands would run only in part.
    const std::string kLong = "<mmc status-uri=\"http://a.test/status\">"
                              "<method name=\"open\" id=\"1\" reportstatus=\"true\"/>" +
                              std::string(64000, ' ') +
                              "<method name=\"open\" id=\"2\" reportstatus=\"true\"/></mmc>";
    const char* kType = "Content-Type: application/vnd.tessaly.mmc-xml\r\n";
    struct {
        const char* name;
        bool trusted;
        const std::string* body;
        bool cut, cancel;
        std::string heard;
        int32_t starts; // sent to the proxy: the page, and the reply
    } rows[] = {
        {"cut", true, &kDoc, true, false, "fail 7;", 1},
        {"cancelled while held", true, &kDoc, false, true, "fail 25;", 2},
        {"no status URI", true, &kNoUri, false, false, "fail 25;", 1},
        {"past the compiler's limit", true, &kLong, false, false, "fail 409;", 1},
        {"not trusted", false, &kDoc, false, false, "ok 409 " + kDoc + ";", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        outcome().clear();
        gStarts = 0;
        if (row.trusted) ASSERT_TRUE(NqConfigSetString("browser:domain.trusted", "http:a.test"));
        else NqConfigDelete("browser:domain.trusted");
        begin("http://a.test/page");
        NqMID* h = MimeHeaderNew();
        MimeHeaderParse(h, kType, int32_t(strlen(kType)), 0, int32_t(strlen(kType)));
        ResponseStart(action_, 409, h, int32_t(row.body->size()));
        NqMID* data = NqMidFromChars(row.body->data(), int32_t(row.body->size()), 4);
        ResponseData(action_, data, int32_t(row.body->size()), row.cut ? 0x80 | 7 : 0x80);
        NqMidUnref(data);
        MimeHeaderFree(h);
        drain();
        if (row.cancel) {
            EXPECT_EQ(outcome(), "");
            EXPECT_TRUE(RequestQueueHas(kBlockedQ, action_));
            EXPECT_TRUE(MmcReplyInFlight());
            RequestCancel(action_, 1);
            drain();
            // Forgotten by the module: its retry finds nothing held.
            EXPECT_EQ(MmcRetryHeld(nullptr, nullptr), kMmcRetryInvalid);
        }
        EXPECT_EQ(outcome(), row.heard);
        EXPECT_EQ(gStarts, row.starts);
        EXPECT_FALSE(RequestQueueHas(kBlockedQ, action_));
        MmcAbort(); // a reply still in flight goes
        drain();
        EXPECT_FALSE(MmcReplyInFlight());
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
    NqConfigDelete("browser:domain.trusted");
}

// A consumer that lets go of its action inside its own end: the action still ends as a release
// does (its requester freed), once the calls that held it return.
int32_t gRequesterFreed;
void free_requester(NqMID* requester) {
    gRequesterFreed++;
    NqMidUnref(requester);
}
void release_on_success(NqMID* action, int32_t status, NqMID* headers) {
    on_success(action, status, headers);
    RequestRelease(action);
}
void release_on_failure(NqMID* action, int32_t code, NqMID* headers) {
    on_failure(action, code, headers);
    RequestRelease(action);
}
const RequestBlockTable kReleasingBlock = {release_on_success, release_on_failure};

TEST_F(Responses, AnActionReleasedInItsOwnEndIsDestroyedAsAReleaseDoes) {
    for (int32_t last : {0x80, 0x80 | 7}) {
        SCOPED_TRACE(last);
        outcome().clear();
        gRequesterFreed = 0;
        RequestAction r = record("http://a.test/page", 'x', proxy_, true);
        r.block = ptr_word(&kReleasingBlock);
        r.requesterMID = ptr_word(NqMidNew(4));
        r.requesterFree = fn_word(free_requester);
        NqMID* action = RequestStart(&r); // the consumer's to release
        drain();
        NqMID* h = MimeHeaderNew();
        MimeHeaderSetString(h, kHeaderContentType, "text/plain");
        ResponseStart(action, 200, h, 2);
        NqMID* data = NqMidFromChars("ok", 2, 4);
        ResponseData(action, data, 2, last);
        NqMidUnref(data);
        MimeHeaderFree(h);
        drain();
        EXPECT_EQ(outcome(), last == 0x80 ? "ok 200 ok;" : "fail 7;");
        EXPECT_EQ(gRequesterFreed, 1);
    }
}

// The status URI's answer to a management reply: a compiled deck (type 10) holding another
// management document runs as the next document, whose reply goes out in turn; one whose root
// is no management document, or plain text, ends the session with nothing more posted.
TEST_F(Responses, AManagementDocumentInTheStatusAnswerRunsNext) {
    const std::string kDoc = "<mmc status-uri=\"http://a.test/status\">"
                             "<method name=\"open\" id=\"1\" reportstatus=\"true\"/></mmc>";
    auto compiled = [](const std::string& xml) {
        NqMID* m = NqMidFromBytes(xml.data(), int32_t(xml.size()), 0);
        EXPECT_EQ(CompileMarkup(0, m), 0) << xml;
        std::string b(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
        NqMidUnref(m);
        return b;
    };
    const std::string kNext = compiled("<mmc status-uri=\"http://a.test/status2\">"
                                       "<method name=\"disconnect\" id=\"9\" "
                                       "reportstatus=\"true\"/></mmc>");
    const std::string kDeck = compiled("<wml><card id=\"c\"><p>hi</p></card></wml>");
    struct {
        const char* name;
        const char* type;
        const std::string* body;
        int32_t starts;  // the page, the first reply, and the next document's
        std::string url; // of the last action started
    } rows[] = {
        {"a compiled management document", "application/vnd.wap.wmlc", &kNext, 3,
         "http://a.test/status2"},
        {"a compiled deck", "application/vnd.wap.wmlc", &kDeck, 2, "http://a.test/status"},
        {"text", "text/plain", &kDoc, 2, "http://a.test/status"},
    };
    ASSERT_TRUE(NqConfigSetString("browser:domain.trusted", "http:a.test"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        outcome().clear();
        gStarts = 0;
        begin("http://a.test/page");
        answer(409, "Content-Type: application/vnd.tessaly.mmc-xml\r\n", kDoc);
        ASSERT_EQ(gStarts, 2);
        ASSERT_TRUE(MmcReplyInFlight());
        NqMID* page = action_;
        action_ = gLastStarted; // the reply
        answer(200, (std::string("Content-Type: ") + row.type + "\r\n").c_str(), *row.body);
        action_ = page;
        EXPECT_EQ(gStarts, row.starts);
        EXPECT_EQ(gLastUrl, row.url);
        EXPECT_EQ(MmcReplyInFlight(), row.starts == 3);
        MmcAbort();
        drain();
        EXPECT_EQ(outcome(), "fail 25;"); // the held page request, cancelled with the session
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
    NqConfigDelete("browser:domain.trusted");
}

// A page request that remote management held and sent again with its "retry" rejoins the page
// load (a new one begun when the page's had ended): stopping the page stops it too.
TEST_F(Responses, APageSentAgainByManagementRejoinsThePageLoad) {
    BrowserGlobals globals{};
    BrowserGlobals* saved = browser_globals_ptr;
    browser_globals_ptr = &globals;
    const std::string kDoc =
        "<mmc status-uri=\"http://a.test/status\">"
        "<method name=\"open\" id=\"1\"/><method name=\"retry\" id=\"2\"/></mmc>";
    ASSERT_TRUE(NqConfigSetString("browser:domain.trusted", "http:a.test"));
    begin("http://a.test/page", kRequestGet, true);
    answer(409, "Content-Type: application/vnd.tessaly.mmc-xml\r\n", kDoc);
    EXPECT_EQ(outcome(), "");
    EXPECT_TRUE(RequestIsRunning(action_)) << "sent again";
    uint8_t group;
    {
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        group = a->groupId;
        NqMidUnlock(action_);
    }
    EXPECT_NE(globals.loadGroup, 0);
    EXPECT_EQ(group, globals.loadGroup);
    // The user stops the page: the request sent again ends with it.
    if (globals.loadGroup) RequestGroupCancel(globals.loadGroup, 1);
    globals.loadGroup = 0;
    drain();
    EXPECT_EQ(outcome(), "fail 25;");
    MmcAbort();
    drain();
    browser_globals_ptr = saved;
    NqConfigDelete("browser:domain.trusted");
}

// A redirect whose URL the selection gives another proxy (here: another host's) drops
// Proxy-Authorization; one within the origin keeps it.
TEST_F(Responses, ProxyCredentialsStayWithTheirProxy) {
    NqNetProxyInstance* pa = ProxyFindByUrl("http://a.test/");
    NqNetProxyInstance* pb = ProxyFindByUrl("http://b.test/");
    ASSERT_TRUE(pa && pb && pa != pb);
    ProxyRelease(pa);
    ProxyRelease(pb);
    for (const auto& [location, kept] : {std::pair<const char*, bool>{"/same", true},
                                         {"http://b.test/other", false}}) {
        SCOPED_TRACE(location);
        outcome().clear();
        gStarts = 0;
        begin("http://a.test/page");
        {
            auto* a = static_cast<RequestAction*>(NqMidLock(action_));
            MimeHeaderSetString(word_ptr<NqMID>(a->request.headerMID), 42, "Basic cDpx");
            NqMidUnlock(action_);
        }
        answer(302, (std::string("Location: ") + location + "\r\n").c_str());
        EXPECT_EQ(gStarts, 2);
        EXPECT_EQ(sent().proxyAuth, kept ? "Basic cDpx" : "-");
        answer(200, "Content-Type: text/plain\r\n", "done");
        EXPECT_EQ(outcome(), "ok 200 done;");
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
}

// A stream consumer's body is also kept whole for the document when it is announced and seen
// at 64 KB or less; an announced larger one is never copied; one that grows past the bound
// loses its copy and the document says so (docFlags bit 2).
int32_t stream_headers(NqMID*, int32_t, NqMID*) {
    return 1;
}
int32_t stream_data(NqMID*, NqMID* data) {
    outcome() += "data " + std::to_string(NqMidGetSize(data)) + ";";
    return 1;
}
void stream_end(NqMID*, int32_t status) {
    outcome() += "end " + std::to_string(status) + ";";
}
const RequestStreamTable kStream = {stream_headers, stream_data, stream_end, 0};

TEST_F(Responses, AStreamedBodyIsCopiedForTheDocumentUpTo64KB) {
    const struct {
        int32_t pieces, size, announced; // pieces of size bytes; announced -1: not announced
        bool copied, dropped;
    } rows[] = {
        {1, 100, 100, true, false},
        {4, 16384, 65536, true, false},
        {2, 40000, 80000, false, false},
        {3, 30000, -1, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.pieces) + "x" + std::to_string(row.size));
        outcome().clear();
        begin("http://a.test/stream");
        {
            auto* a = static_cast<RequestAction*>(NqMidLock(action_));
            a->stream = ptr_word(&kStream);
            NqMidUnlock(action_);
        }
        NqMID* h = MimeHeaderNew();
        MimeHeaderSetString(h, kHeaderContentType, "text/plain");
        ResponseStart(action_, 200, h, row.announced);
        std::string body;
        for (int32_t i = 0; i < row.pieces; i++) {
            std::string piece(size_t(row.size), char('a' + i));
            body += piece;
            NqMID* data = NqMidFromChars(piece.data(), row.size, 4);
            ResponseData(action_, data, row.size, i + 1 == row.pieces ? 0x80 : 0);
            NqMidUnref(data);
        }
        MimeHeaderFree(h);
        drain();
        EXPECT_NE(outcome().find("end 200;"), std::string::npos) << outcome();
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        NqMID* entity = word_ptr<NqMID>(a->document.entityMID);
        std::string kept = entity ? std::string(static_cast<const char*>(NqMidGetPtr(entity)),
                                                size_t(NqMidGetSize(entity)))
                                  : "";
        EXPECT_EQ(kept == body, row.copied) << kept.size();
        EXPECT_EQ(entity != nullptr, row.copied);
        EXPECT_EQ((a->document.docFlags & 4) != 0, row.dropped);
        NqMidUnlock(action_);
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
}

TEST_F(Responses, TheEighthRedirectEndsANavigationWith19) {
    begin("http://a.test/0", kRequestGet, true);
    for (int i = 1; i <= 8; i++)
        answer(302, ("Location: /" + std::to_string(i) + "\r\n").c_str());
    EXPECT_EQ(gStarts, 8); // the first request and seven redirects
    EXPECT_EQ(sent().url, "http://a.test/7");
    EXPECT_EQ(outcome(), "fail 19;");
}

TEST_F(Responses, RedirectsWithoutAUsableLocation) {
    // A navigation gets 20; any other request gets the 302 itself.
    begin("http://a.test/", kRequestGet, true);
    answer(302, "Server: x\r\n", "body");
    EXPECT_EQ(outcome(), "fail 20;");
    EXPECT_EQ(gStarts, 1);
    RequestRelease(action_);
    action_ = nullptr;
    drain();
    outcome().clear();
    begin("http://a.test/", kRequestGet, false);
    answer(302, "Server: x\r\n", "body");
    EXPECT_EQ(outcome(), "ok 302 body;");
}

TEST_F(Responses, TheRetryAfterListKeepsThreeHostsByExactHostAndPort) {
    struct {
        const char* value;
        int32_t seconds;
    } values[] = {{"120", 120}, {"x", 180}, {"99999", 1800}, {"", 180}, {"12a", 180},
                  {"99999999999999999999", 1800}};
    for (const auto& v : values) {
        RetryAfterListClear();
        EXPECT_EQ(RetryAfterRecord("http://h.test/", v.value), v.seconds) << v.value;
    }
    RetryAfterListClear();
    EXPECT_EQ(RetryAfterRecord("http://h.test:8080/", "100"), 100);
    EXPECT_TRUE(RetryAfterCheck("http://H.Test:8080/other?x"));
    EXPECT_TRUE(RetryAfterCheck("http://user@h.test:8080/"));
    // Equal hosts only: neither a longer nor a shorter host, nor another port, matches.
    EXPECT_FALSE(RetryAfterCheck("http://h.tes:8080/"));
    EXPECT_FALSE(RetryAfterCheck("http://h.test.evil:8080/"));
    EXPECT_FALSE(RetryAfterCheck("http://h.test/"));
    EXPECT_FALSE(RetryAfterCheck("http://h.test:808/"));
    // Too long a host is not kept.
    EXPECT_EQ(RetryAfterRecord(("http://" + std::string(65, 'a') + "/").c_str(), "10"), 0);
    // The fourth host takes the slot that expires first.
    EXPECT_EQ(RetryAfterRecord("http://one.test/", "50"), 50);
    EXPECT_EQ(RetryAfterRecord("http://two.test/", "300"), 300);
    EXPECT_EQ(RetryAfterRecord("http://four.test/", "200"), 200);
    EXPECT_FALSE(RetryAfterCheck("http://one.test/"));
    EXPECT_TRUE(RetryAfterCheck("http://h.test:8080/"));
    EXPECT_TRUE(RetryAfterCheck("http://two.test/"));
    EXPECT_TRUE(RetryAfterCheck("http://four.test/"));
    // Expired slots are gone.
    DevHostAdvanceClock(101000);
    EXPECT_FALSE(RetryAfterCheck("http://h.test:8080/"));
    EXPECT_TRUE(RetryAfterCheck("http://four.test/"));
}

TEST_F(Responses, A503WithRetryAfterIsShownCachedAndHoldsTheHost) {
    begin("http://busy.test/page");
    answer(503, "Retry-After: 120\r\nContent-Type: text/html\r\nContent-Length: 4\r\nCache-Control: no-cache\r\n",
           "busy");
    EXPECT_EQ(outcome(), "ok 200 busy cc=max-age=120;");
    RequestRelease(action_);
    action_ = nullptr;
    drain();
    // New requests to that host and port fail at once, never reaching the proxy.
    outcome().clear();
    begin("http://busy.test/else");
    EXPECT_EQ(outcome(), "fail 503;");
    EXPECT_EQ(gStarts, 1);
    RequestRelease(action_);
    action_ = nullptr;
    DevHostAdvanceClock(118000);
    outcome().clear();
    begin("http://busy.test/else");
    EXPECT_EQ(outcome(), "fail 503;");
    RequestRelease(action_);
    action_ = nullptr;
    DevHostAdvanceClock(3000);
    outcome().clear();
    begin("http://busy.test/else");
    EXPECT_EQ(outcome(), "");
    EXPECT_EQ(gStarts, 2);
    // Without a body the 503 stays, and the host is still recorded.
    answer(503, "Retry-After: 5\r\n");
    EXPECT_EQ(outcome(), "ok 503 ;");
    EXPECT_TRUE(RetryAfterCheck("http://busy.test/"));
}

TEST_F(Responses, ASecureResponseIsCachedWithTheChainOfItsConnection) {
    NqFsDelete("/sys/cache");
    CertStoreStart();
    NqInitObject::InitToLevel(NqInitObject::kCache);
    begin("https://shop.test/cart");
    // The connection's chain on the document, as the HTTP client leaves it.
    NqMID* record = NqMidNew(int32_t(sizeof(CertInfo)));
    auto* info = static_cast<CertInfo*>(NqMidGetPtr(record));
    *info = {};
    info->version = 3;
    info->subject = NqMidFromCString("/CN=shop.test", 4);
    NqMID* chain = CertStoreAdd(record);
    {
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        a->document.certificatesMID = ptr_word(chain);
        NqMidUnlock(action_);
    }
    answer(200, "Content-Type: text/html\r\nContent-Length: 4\r\nCache-Control: max-age=600\r\n",
           "cart");
    EXPECT_EQ(outcome(), "ok 200 cart cc=max-age=600;");
    RequestRelease(action_);
    action_ = nullptr;
    drain();
    EXPECT_EQ(CertStoreCount(), 0); // the document gave its reference back
    CacheHandle e = FindCacheHandleByName("https://shop.test/cart", 0);
    ASSERT_NE(e, nullptr);
    NqMID* kept = GetCacheCertificates(e);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(CertInfoText(static_cast<CertInfo*>(NqMidGetPtr(kept)), 5), "/CN=shop.test");
    CertStoreFree(kept);
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqFsDelete("/sys/cache");
}

TEST_F(Responses, StatusRewritesAtTheStart) {
    struct {
        int32_t status;
        const char* conditional;
        const char* result;
    } rows[] = {
        {304, nullptr, "fail 20;"},       // nobody asked for it
        {304, "\"e1\"", "ok 304 ;"},      // the caller's own conditional request
        {498, nullptr, "ok 400 gone;"},
        {404, nullptr, "ok 404 gone;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        outcome().clear();
        begin("http://a.test/", kRequestGet, false, nullptr, row.conditional);
        answer(row.status, "Server: x\r\n", row.status == 304 ? "" : "gone");
        EXPECT_EQ(outcome(), row.result);
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
}

TEST_F(Responses, AnExpiredProxySessionIsDroppedAndTheActionSentAgainOnce) {
    begin("http://a.test/page");
    answer(499, "Server: x\r\n", "expired");
    EXPECT_EQ(outcome(), "");
    EXPECT_EQ(gDisconnects, 1);
    EXPECT_EQ(gStarts, 2);
    answer(499, "Server: x\r\n", "again");
    EXPECT_EQ(outcome(), "ok 403 again;");
    EXPECT_EQ(gDisconnects, 1);
}

// A 401 is answered once from the credentials stored for its realm and the action sent again;
// when that answer is refused too, the consumer gets the 401 and the credentials it used are
// forgotten. A 407 goes to the proxy once. Without stored credentials a 401 goes straight on.
TEST_F(Responses, ChallengesAreAnsweredOnceFromWhatIsStored) {
    AuthStoreInit();
    AuthEntryStore("a.test", nullptr, "r", "alice", "pw", "B");
    begin("http://a.test/page");
    answer(401, "WWW-Authenticate: Basic realm=\"r\"\r\n", "who");
    EXPECT_EQ(outcome(), "");
    EXPECT_EQ(gStarts, 2);
    EXPECT_EQ(sent().auth, "Basic YWxpY2U6cHc="); // base64 of alice:pw
    answer(401, "WWW-Authenticate: Basic realm=\"r\"\r\n", "still not");
    EXPECT_EQ(outcome(), "ok 401 still not;");
    EXPECT_EQ(gStarts, 2);
    NqMID *user = nullptr, *password = nullptr;
    EXPECT_EQ(AuthLookup("a.test", "/page", 'B', "r", &user, &password), 0);
    NqMidUnref(user);
    NqMidUnref(password);
    RequestRelease(action_);

    outcome().clear();
    begin("http://a.test/other");
    answer(401, "WWW-Authenticate: Basic realm=\"r\"\r\n", "who");
    EXPECT_EQ(outcome(), "ok 401 who;");
    EXPECT_EQ(sent().auth, "-");
    RequestRelease(action_);

    outcome().clear();
    gStarts = 0;
    begin("http://a.test/via");
    answer(407, "Proxy-Authenticate: Basic realm=\"p\"\r\n", "proxy who");
    EXPECT_EQ(outcome(), "");
    EXPECT_EQ(gProxyChallenges, 1);
    EXPECT_EQ(gStarts, 2);
    answer(407, "Proxy-Authenticate: Basic realm=\"p\"\r\n", "proxy no");
    EXPECT_EQ(outcome(), "ok 407 proxy no;");
    EXPECT_EQ(gProxyChallenges, 1);
}

// A page load asks the user where the stored credentials cannot answer: the 401 of a
// navigation is read and dropped, its consumer hears nothing, and the credential dialog names
// the realm; the answer sends the request again with the credentials, and the page that then
// comes is the consumer's. A cancel ends the load with 25; a request that is no page load hears
// the 401 itself. A redirect of a page load between a secure and a plain page asks first while
// security prompts are on.
std::vector<std::string>& dialogs() {
    static std::vector<std::string> d;
    return d;
}
void on_dialog(uint32_t kind, const char* text) {
    if (kind) dialogs().push_back(std::to_string(kind) + " " + (text ? text : ""));
}

TEST_F(Responses, APageLoadsChallengeAndSecurityCrossingAskTheUser) {
    BrowserGlobals globals{};
    BrowserGlobals* saved = browser_globals_ptr;
    browser_globals_ptr = &globals;
    glue_standin_set_dialog_hook(on_dialog);
    AuthStoreInit();
    const char* kChallenge = "WWW-Authenticate: Basic realm=\"Room\"\r\n";
    const char* const kAnswer[] = {"alice", "pw"};
    // Answered: sent again with the credentials, the page is the consumer's.
    dialogs().clear();
    begin("http://a.test/page", kRequestGet, true);
    answer(401, kChallenge, "who");
    EXPECT_EQ(outcome(), "");
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].rfind("262160 ", 0), 0u) << dialogs()[0]; // kind 0x40010
    EXPECT_NE(dialogs()[0].find("Room"), std::string::npos) << dialogs()[0];
    EXPECT_EQ(gStarts, 1);
    ASSERT_EQ(DialogComplete(1, kAnswer, 2), 1);
    drain();
    EXPECT_EQ(gStarts, 2);
    EXPECT_EQ(sent().auth, "Basic YWxpY2U6cHc="); // base64 of alice:pw
    answer(200, "Content-Type: text/vnd.wap.wml\r\n", "page");
    EXPECT_EQ(outcome(), "ok 200 page;");
    RequestRelease(action_);
    action_ = nullptr;
    drain();
    AuthEntriesClear();
    // Cancelled: the consumer hears 25 and nothing is sent again.
    outcome().clear();
    dialogs().clear();
    gStarts = 0;
    begin("http://a.test/other", kRequestGet, true);
    answer(401, kChallenge, "who");
    ASSERT_EQ(dialogs().size(), 1u);
    ASSERT_EQ(DialogComplete(0, nullptr, 0), 1);
    drain();
    EXPECT_EQ(outcome(), "fail 25;");
    EXPECT_EQ(gStarts, 1);
    RequestRelease(action_);
    action_ = nullptr;
    drain();
    // Not a page load: the 401 itself, no dialog.
    outcome().clear();
    dialogs().clear();
    begin("http://a.test/part");
    answer(401, kChallenge, "who");
    EXPECT_EQ(outcome(), "ok 401 who;");
    EXPECT_TRUE(dialogs().empty());
    RequestRelease(action_);
    action_ = nullptr;
    drain();
    // A page load moved from a secure page to a plain one asks first; with the prompts off it
    // goes at once.
    for (bool prompts : {true, false}) {
        SCOPED_TRACE(prompts ? "prompts on" : "prompts off");
        ASSERT_TRUE(NqConfigSetString("browser:ui.SecurityPrompt", prompts ? "ON" : "OFF"));
        outcome().clear();
        dialogs().clear();
        gStarts = 0;
        begin("https://a.test/secure", kRequestGet, true);
        answer(302, "Location: http://a.test/plain\r\n", "moved");
        EXPECT_EQ(sent().url, "http://a.test/plain");
        EXPECT_EQ(dialogs().size(), prompts ? 1u : 0u);
        EXPECT_EQ(gStarts, prompts ? 1 : 2);
        if (prompts) {
            EXPECT_EQ(dialogs()[0].rfind("131153 ", 0), 0u) << dialogs()[0]; // kind 0x20051
            ASSERT_EQ(DialogComplete(1, nullptr, 0), 1);
            drain();
            EXPECT_EQ(gStarts, 2);
        }
        answer(200, "Content-Type: text/vnd.wap.wml\r\n", "plain");
        EXPECT_EQ(outcome(), "ok 200 plain;");
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
    NqConfigDelete("browser:ui.SecurityPrompt");
    glue_standin_set_dialog_hook(nullptr);
    browser_globals_ptr = saved;
}

TEST_F(Responses, ContentLocationMovesTheResponseUrlWithinTheOriginOnly) {
    struct {
        const char* header;
        const char* url;
    } rows[] = {
        {"Content-Location: /real\r\n", "http://a.test/real"},
        {"Content-Location: other.html\r\n", "http://a.test/dir/other.html"},
        {"x-vd-proxy-request-uri: http://a.test:80/via\r\n", "http://a.test:80/via"},
        {"Content-Location: http://evil.test/page\r\n", "http://a.test/dir/page"},
        {"x-vd-proxy-request-uri: https://a.test/dir/page\r\n", "http://a.test/dir/page"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.header);
        outcome().clear();
        begin("http://a.test/dir/page");
        answer(200, row.header, "x");
        EXPECT_EQ(response_url(), row.url);
        EXPECT_EQ(sent().url, "http://a.test/dir/page"); // cookies and the cache go by this one
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
}

TEST_F(Responses, ABodyOfATypeTheRequestDoesNotTakeFailsWith21) {
    struct {
        uint8_t acceptKind;
        const char* accept; // the request's Accept header, null none
        int32_t status;
        const char* lines;
        const char* body;
        const char* outcome;
    } rows[] = {
        {0, nullptr, 200, "Content-Type: text/html\r\n", "page", "ok 200 page;"},
        {0, nullptr, 200, "Content-Type: application/x-unheard-of\r\n", "what", "fail 21;"},
        {0, nullptr, 200, "", "typeless", "fail 21;"},
        {0, nullptr, 200, "", "", "ok 200 ;"},                         // no body: nothing to judge
        {0, nullptr, 404, "Content-Type: application/x-unheard-of\r\n", "gone", "ok 404 gone;"},
        {4, nullptr, 200, "Content-Type: text/html\r\n", "page", "fail 21;"}, // style sheets only
        {4, nullptr, 200, "Content-Type: text/css\r\n", "p{}", "ok 200 p{};"},
        {5, "image/*, text/html;q=0", 200, "Content-Type: text/html\r\n", "page", "fail 21;"},
        {5, "image/*, text/html;q=0", 200, "Content-Type: image/x-made-up\r\n", "img", "ok 200 img;"},
        {5, nullptr, 200, "", "anything", "ok 200 anything;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.lines) + " kind " + std::to_string(row.acceptKind));
        outcome().clear();
        begin("http://a.test/typed");
        {
            auto* a = static_cast<RequestAction*>(NqMidLock(action_));
            a->request.acceptKind = row.acceptKind;
            if (row.accept) MimeHeaderSetString(word_ptr<NqMID>(a->request.headerMID), kHeaderAccept, row.accept);
            NqMidUnlock(action_);
        }
        answer(row.status, row.lines, row.body);
        EXPECT_EQ(outcome(), row.outcome);
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
}

TEST_F(Responses, ACodedBodyInflatesAsItArrivesWithoutItsCodingHeaders) {
    std::string text;
    for (int i = 0; i < 3000; i++) text += "line " + std::to_string(i) + "\n";
    std::string coded(compressBound(uLong(text.size())), '\0');
    uLongf n = uLongf(coded.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(coded.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
                       uLong(text.size())),
              Z_OK);
    coded.resize(n);
    struct {
        std::string body;
        const char* outcome; // null: the text
    } rows[] = {
        {coded, nullptr},
        {coded.substr(0, coded.size() - 3), "fail 20;"}, // cut in the check value
        {"", "fail 22;"},                                 // no body at all
    };
    for (const auto& row : rows) {
        outcome().clear();
        begin("http://a.test/coded");
        NqMID* h = MimeHeaderNew();
        const char* lines = "Content-Type: text/plain\r\nContent-Encoding: deflate\r\nContent-Length: 99\r\n";
        MimeHeaderParse(h, lines, int32_t(strlen(lines)), 0, int32_t(strlen(lines)));
        ResponseStart(action_, 200, h, int32_t(row.body.size()));
        // Before any data: the list the consumers read has lost the coding and the coded length.
        EXPECT_FALSE(MimeHeaderSetP(h, 13));
        EXPECT_FALSE(MimeHeaderSetP(h, 16));
        for (size_t at = 0; at < row.body.size(); at += 100) {
            std::string piece = row.body.substr(at, 100);
            NqMID* data = NqMidFromChars(piece.data(), int32_t(piece.size()), 4);
            ResponseData(action_, data, int32_t(piece.size()), 0);
            NqMidUnref(data);
        }
        ResponseData(action_, nullptr, 0, 0x80);
        MimeHeaderFree(h);
        drain();
        EXPECT_EQ(outcome(), row.outcome ? std::string(row.outcome) : "ok 200 " + text + ";");
        RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
}

class ResponseAccept : public NetSuite {};

TEST_F(ResponseAccept, TheAcceptHeaderOrTheTypeTableDecides) {
    struct {
        uint8_t acceptKind;
        const char* accept;  // the request's Accept header (kind 5), null none
        const char* type;    // the response's Content-Type, null none
        bool trusted;
        bool acceptable;
    } rows[] = {
        {5, nullptr, "whatever/thing", false, true},
        {5, "text/html, image/*;q=0.5", "text/html; charset=utf-8", false, true},
        {5, "text/html;q=0", "text/html", false, false},
        {5, "text/html;q=0.0, */*", "text/html", false, false}, // the exact range decides
        {5, "TEXT/*", "text/plain", false, true},
        {5, "image/*;q=0.", "image/png", false, false},
        {5, "text/htmlx, text/htm", "text/html", false, false}, // whole names only
        {5, "*/*;level=1", "application/x-anything", false, true},
        {5, "image/*", nullptr, false, false}, // octet-stream
        {5, "application/octet-stream", nullptr, false, true},
        {0, nullptr, "text/css", false, true},
        {0, nullptr, nullptr, false, false},
        {0, nullptr, "application/x-unknown", false, false},
        {0, nullptr, "image/jpg", false, true},                 // as image/jpeg
        {0, nullptr, "multipart/alternative", false, false},    // never by itself
        {0, nullptr, "application/vnd.tessaly.mmc-xml", false, false},
        {0, nullptr, "application/vnd.tessaly.mmc-xml", true, true},
        {1, nullptr, "text/vnd.wap.wml", false, true},
        {1, nullptr, "application/vnd.wap.wmlscriptc", false, true},
        {1, nullptr, "multipart/mixed", false, true},
        {1, nullptr, "text/css", false, false},
        {1, nullptr, "application/octet-stream", false, false},
        {2, nullptr, "image/gif", false, false},                // no plug-in's type
        {3, nullptr, "image/bmp", false, true},
        {3, nullptr, "text/html", false, false},
        {4, nullptr, "text/css", false, true},
        {4, nullptr, "text/html", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.acceptKind) + " " + (r.accept ? r.accept : "-") + " " +
                     (r.type ? r.type : "-"));
        RequestParams request{};
        RequestResult document{};
        request.acceptKind = r.acceptKind;
        NqMID* h = MimeHeaderNew();
        if (r.accept) MimeHeaderSetString(h, kHeaderAccept, r.accept);
        request.headerMID = ptr_word(h);
        NqMID* type = r.type ? NqMidFromCString(r.type, 4) : nullptr;
        document.originalTypeMID = ptr_word(type);
        document.docFlags = r.trusted ? 0x02 : 0;
        EXPECT_EQ(RequestAcceptable(&request, &document), r.acceptable);
        request.cacheFlags = 0x10; // takes everything
        EXPECT_TRUE(RequestAcceptable(&request, &document));
        NqMidUnref(type);
        MimeHeaderFree(h);
    }
}

TEST_F(ResponseAccept, TheAcceptHeaderOfAKindNamesWhatItTakes) {
    NqMID* h = MimeHeaderNew();
    RequestBuildAccept(4, h);
    EXPECT_EQ(header(h, kHeaderAccept), "text/css");
    RequestBuildAccept(1, h);
    std::string accept = header(h, kHeaderAccept);
    EXPECT_NE(accept.find("text/vnd.wap.wml;type=4365"), std::string::npos) << accept;
    EXPECT_NE(accept.find("application/vnd.wap.wmlscriptc"), std::string::npos);
    EXPECT_NE(accept.find("multipart/mixed"), std::string::npos);
    EXPECT_EQ(accept.find("image/jpg"), std::string::npos);             // an alias
    EXPECT_EQ(accept.find("multipart/alternative"), std::string::npos); // never alone
    EXPECT_EQ(accept.find("mmc-xml"), std::string::npos);               // trusted only
    EXPECT_EQ(accept.find("text/css"), std::string::npos);
    RequestBuildAccept(5, h); // the caller's own Accept stays
    EXPECT_EQ(header(h, kHeaderAccept), accept);
    MimeHeaderFree(h);
}

} // namespace
