// The request manager over recording proxies on a fake clock: the 30-second wait of background
// work, background work yielding to a foreground action, the order of activations, request
// groups, the stop's cancellation order, cancelling and releasing from inside a callback.
#include <gtest/gtest.h>

#include <string>

#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/request/request_fixture.h"

namespace {

int32_t g_yields;
void yield_hook(NqMID*) {
    g_yields++;
}

class ReqMan : public RequestSuite {};

TEST_F(ReqMan, BackgroundWorkWaitsThirtySecondsAfterTheLastForegroundEnd) {
    NqNetProxyInstance* up = rec_proxy(0, kProxyConnected);
    NqNetProxyInstance* idle = rec_proxy(1, kProxyIdle);
    NqMID* fg = start('f', up, true);
    drain();
    EXPECT_EQ(take_proxy_log(), "A start f;");
    finish(fg); // the foreground end: now
    RequestRelease(fg);
    NqMID* bg = start('b', idle, false);
    drain();
    EXPECT_TRUE(RequestQueueHas(kBlockedQ, bg));
    wait(29999);
    EXPECT_EQ(take_proxy_log(), "A end f;");
    EXPECT_TRUE(RequestQueueHas(kBlockedQ, bg));
    wait(1); // exactly 30 s: the timer kicks, the idle proxy is activated for it
    EXPECT_EQ(take_proxy_log(), "B start b;");
    EXPECT_TRUE(RequestIsRunning(bg));
    finish(bg);
    RequestRelease(bg);
}

TEST_F(ReqMan, AForegroundActionOnAnIdleProxyMakesBackgroundWorkYieldOnce) {
    NqNetProxyInstance* busy = rec_proxy(0, kProxyConnected);
    NqNetProxyInstance* idle = rec_proxy(1, kProxyIdle);
    g_yields = 0;
    NqMID* running = start('r', busy, false, nullptr, fn_word(yield_hook));
    drain();
    rec(busy)->accepts = false; // the next background action stays ready
    NqMID* ready = start('q', busy, false);
    drain();
    EXPECT_TRUE(RequestQueueHas(kBgReadyQ, ready));
    NqMID* fg1 = start('1', idle, true);
    drain();
    EXPECT_EQ(g_yields, 1);
    EXPECT_EQ(RequestQueueCount(kBgReadyQ), 0);
    EXPECT_TRUE(RequestQueueHas(kBlockedQ, ready));
    NqMID* fg2 = start('2', idle, true);
    drain();
    EXPECT_EQ(g_yields, 1); // once per action
    EXPECT_TRUE(RequestIsRunning(running));
    for (NqMID* a : {running, ready, fg1, fg2}) {
        RequestCancel(a, 0);
        RequestRelease(a);
    }
    drain();
}

TEST_F(ReqMan, AProxyWhoseBearerIsUpIsActivatedBeforeOneComingUpWhereverItStands) {
    for (bool upFirst : {false, true}) {
        SCOPED_TRACE(upFirst);
        NqNetProxyInstance* first = rec_proxy(0, kProxyActivating);
        NqNetProxyInstance* coming = rec_proxy(1, kProxyActivating);
        NqNetProxyInstance* up = rec_proxy(2, kProxyBearerUp);
        NqMID* a0 = start('0', first, true); // activated: the one activation in progress
        drain();
        EXPECT_EQ(take_proxy_log(), "A start 0;");
        NqMID* x = start(upFirst ? 'u' : 'c', upFirst ? up : coming, true);
        NqMID* y = start(upFirst ? 'c' : 'u', upFirst ? coming : up, true);
        drain();
        EXPECT_EQ(RequestQueueCount(kBlockedQ), 2);
        EXPECT_EQ(take_proxy_log(), "");
        set_state(first, kProxyConnected); // activation done: the next candidate
        drain();
        EXPECT_EQ(take_proxy_log(), "C start u;");
        for (NqMID* a : {a0, x, y}) {
            RequestCancel(a, 0);
            RequestRelease(a);
        }
        drain();
        take_proxy_log();
        ProxyModuleStop();
        ProxyModuleStart();
    }
}

TEST_F(ReqMan, GroupIdsRunOneTo255AndWrapWithOneInUse) {
    for (int32_t i = 1; i <= 255; i++) {
        uint8_t g = RequestGroupNew();
        ASSERT_EQ(g, i);
        RequestGroupRelease(g);
    }
    uint32_t asserts = DevAssertCount();
    uint8_t g = RequestGroupNew();
    EXPECT_EQ(g, 1);
    EXPECT_EQ(RequestGroupNew(), 0); // one in use
    EXPECT_STREQ(DevAssertLast().expression, "all request groups in use");
    RequestGroupRelease(7);
    EXPECT_EQ(DevAssertCount(), asserts + 2);
    RequestGroupRelease(g);
    EXPECT_EQ(RequestGroupNew(), 2);
    RequestGroupRelease(2);
}

// The requester's release function records the order in which actions end.
std::string g_freed;
void free_requester(NqMID* requester) {
    g_freed += *static_cast<char*>(NqMidGetPtr(requester));
    NqMidUnref(requester);
}

TEST_F(ReqMan, StopCancelsNewBlockedReadyAndRunningActionsInThatOrder) {
    NqNetProxyInstance* up = rec_proxy(0, kProxyConnected);
    NqNetProxyInstance* idle = rec_proxy(1, kProxyIdle);
    NqNetProxyInstance* refusing = rec_proxy(2, kProxyConnected, false);
    static RequestStreamTable stream{};
    auto make = [&](char tag, NqNetProxyInstance* p, bool fg) {
        RequestAction r = record("http://a.test/", tag, p, fg);
        r.requesterFree = fn_word(free_requester);
        r.stream = ptr_word(&stream);
        NqMID* a = RequestStart(&r);
        return a;
    };
    NqMID* run = make('R', up, true);
    drain();
    NqMID* bg = make('G', refusing, false);
    NqMID* fg = make('F', refusing, true);
    NqMID* blocked = make('B', idle, false); // background: no foreground to yield to
    drain();
    NqMID* fresh = make('N', up, true); // no kick yet: still new
    EXPECT_EQ(RequestQueueCount(kNewQ), 1);
    EXPECT_EQ(RequestQueueCount(kFgReadyQ), 1);
    EXPECT_EQ(RequestQueueCount(kBgReadyQ), 1);
    EXPECT_EQ(RequestQueueCount(kBlockedQ), 1);
    EXPECT_EQ(RequestQueueCount(kRunningQ), 1);
    for (NqMID* a : {run, bg, fg, blocked, fresh})
        RequestRelease(a);
    g_freed.clear();
    take_proxy_log();
    uint32_t asserts = DevAssertCount();
    ReqManSinkStop();
    EXPECT_EQ(g_freed, "NBFGR");
    EXPECT_EQ(take_proxy_log(), "A cancel R;A end R;A challenge;B challenge;C challenge;");
    EXPECT_EQ(DevAssertCount(), asserts);
    EXPECT_EQ(RequestStart(nullptr), nullptr);
    RequestAction r = record("http://a.test/", 'x', up, true);
    EXPECT_EQ(RequestStart(&r), nullptr); // not available: the caller keeps what it made
    NqMidUnref(word_ptr<NqMID>(r.request.urlMID));
    NqMidUnref(word_ptr<NqMID>(r.requesterMID));
    drain();
    ReqManSinkStart();
}

// Actions released while the sink runs wait for their destroy events; a stop before those are
// handled destroys them itself (their requesters freed, their proxies let go), and the events
// handled later touch nothing.
TEST_F(ReqMan, StopDestroysActionsWhoseDestroyEventsAreStillQueued) {
    NqNetProxyInstance* up = rec_proxy(0, kProxyConnected);
    static RequestStreamTable stream{};
    g_freed.clear();
    for (char tag : {'a', 'b'}) {
        RequestAction r = record("http://a.test/", tag, up, true);
        r.requesterFree = fn_word(free_requester);
        r.stream = ptr_word(&stream);
        NqMID* a = RequestStart(&r);
        RequestCancel(a, 1);
        RequestRelease(a);
    }
    EXPECT_EQ(g_freed, "ab"); // the requesters go with the release
    EXPECT_EQ(ProxyGetRefCount(up), 3) << "both blocks still hold the proxy";
    uint32_t asserts = DevAssertCount();
    ReqManSinkStop();
    EXPECT_EQ(ProxyGetRefCount(up), 1) << "a block left behind by the stop";
    drain(); // the old events reach no sink and free nothing twice
    EXPECT_EQ(ProxyGetRefCount(up), 1);
    EXPECT_EQ(DevAssertCount(), asserts);
    ReqManSinkStart();
}

// A stream that releases the action from inside its end call and checks the block survives.
NqMID* g_held;
bool g_alive_in_end;
int32_t g_end_status;
int32_t stream_headers(NqMID*, int32_t, NqMID*) {
    return 1;
}
void stream_end(NqMID* action, int32_t status) {
    g_end_status = status;
    RequestRelease(action); // the caller's last reference
    g_held = nullptr;
    g_alive_in_end = NqMidIsValid(action) && RequestGetStatus(action) == status;
}

TEST_F(ReqMan, CancellingAnActionInNoQueueChangesNothingAndReleaseInsideEndWaits) {
    NqNetProxyInstance* up = rec_proxy(0, kProxyConnected);
    static RequestStreamTable stream{stream_headers, nullptr, stream_end, 0};
    NqMID* a = start('e', up, true, &stream);
    drain();
    EXPECT_TRUE(RequestIsRunning(a));
    EXPECT_EQ(take_proxy_log(), "A start e;");
    g_held = a;
    RequestCancel(a, 1);
    EXPECT_EQ(g_end_status, kReqCancelled);
    EXPECT_TRUE(g_alive_in_end);
    EXPECT_EQ(take_proxy_log(), "A cancel e;A end e;");
    // Destroyed when its event is handled: till then the block holds its proxy.
    EXPECT_EQ(ProxyGetRefCount(up), 2);
    EXPECT_TRUE(RequestIsReleased(a));
    drain();
    EXPECT_EQ(ProxyGetRefCount(up), 1);

    NqMID* lone = RequestActionNew();
    uint32_t asserts = DevAssertCount();
    EXPECT_FALSE(RequestCancelInQueues(lone, 1, kReqCancelled));
    EXPECT_STREQ(DevAssertLast().expression, "cancelled");
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_EQ(RequestGetStatus(lone), 0); // nothing delivered
    RequestRelease(lone);
}

TEST_F(ReqMan, PreparationExpandsTheHomePageAndKeepsACallersReferer) {
    NqNetProxyInstance* up = rec_proxy(0, kProxyConnected, false);
    struct {
        const char* url;
        const char* expanded;
    } cases[] = {
        {"device:home", "http://home.test/start"},
        {"device:home/next", "http://home.test/next"},
        {"Device:home", "device:home"}, // case-sensitive: a URL like any other
        {"http://x.test", "http://x.test/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        RequestAction r = record(c.url, 'h', up, true);
        NqMID* a = RequestStart(&r);
        NqMID* url = RequestGetUrl(a);
        EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(url)), c.expanded);
        NqMidUnref(url);
        RequestCancel(a, 0);
        RequestRelease(a);
    }
    // A Referer in the caller's list stays; the referrer field is reported.
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderReferer, "http://mine.test/");
    RequestAction r = record("http://a.test/", 'r', up, true);
    r.request.headerMID = ptr_word(headers);
    r.request.refererMID = ptr_word(NqMidFromCString("http://other.test/", 4));
    uint32_t asserts = DevAssertCount();
    NqMID* a = RequestStart(&r);
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_STREQ(DevAssertLast().expression, "!MimeHeaderSetP(header, kHeaderReferer)");
    auto* rec_ = static_cast<RequestAction*>(NqMidLock(a));
    NqMID* list = word_ptr<NqMID>(rec_->request.headerMID);
    NqMidUnlock(a);
    EXPECT_NE(list, headers); // the action's own list
    NqMID* referer = MimeHeaderGet(list, kHeaderReferer);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(referer)), "http://mine.test/");
    NqMidUnref(referer);
    RequestCancel(a, 0);
    RequestRelease(a);
    drain();
}

// A Cookie the caller put into its list is kept until the action starts; then the cookie
// store's header replaces it (with no cookies kept, none is sent). The other headers stay.
TEST_F(ReqMan, AStartingActionSendsTheCookieStoresHeaderOnly) {
    NqNetProxyInstance* up = rec_proxy(0, kProxyConnected);
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, 22, "stale=1");
    MimeHeaderSetString(headers, kHeaderAccept, "text/plain");
    RequestAction r = record("http://a.test/", 'c', up, true);
    r.request.headerMID = ptr_word(headers);
    NqMID* a = RequestStart(&r);
    auto list_of = [&] {
        auto* record = static_cast<RequestAction*>(NqMidLock(a));
        NqMID* list = word_ptr<NqMID>(record->request.headerMID);
        NqMidUnlock(a);
        return list;
    };
    EXPECT_TRUE(MimeHeaderSetP(list_of(), 22)) << "queued: the caller's list as it was";
    drain();
    EXPECT_TRUE(RequestIsRunning(a));
    EXPECT_EQ(take_proxy_log(), "A start c;");
    EXPECT_FALSE(MimeHeaderSetP(list_of(), 22));
    NqMID* accept = MimeHeaderGet(list_of(), kHeaderAccept);
    ASSERT_NE(accept, nullptr);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(accept)), "text/plain");
    NqMidUnref(accept);
    RequestCancel(a, 0);
    RequestRelease(a);
    drain();
}

constexpr int32_t kAuthorizationId = 9; // the header id of Authorization

// A ready request of the proxy's start page that carries no Authorization gets the proxy's
// configured user name and password as Basic credentials before it starts; any other request,
// and one with its own Authorization, goes as it was.
TEST_F(ReqMan, AStartPageRequestCarriesTheProxysConfiguredCredentials) {
    struct {
        const char* startPage;
        const char* user; // null: absent
        const char* password;
        const char* url;
        const char* own;  // the request's own Authorization, null none
        const char* sent; // what the action starts with, null none
    } rows[] = {
        {"http://home.test/start", "scott", "tiger", "http://home.test/start", nullptr,
         "Basic c2NvdHQ6dGlnZXI="},
        {"http://home.test/start", "scott", nullptr, "http://home.test/start", nullptr,
         "Basic c2NvdHQ6"},
        {"http://home.test/start", "scott", "tiger", "http://home.test/other", nullptr, nullptr},
        {"http://home.test/start", "scott", "tiger", "http://home.test/start",
         "Basic bWU6bWU=", "Basic bWU6bWU="},
        {"http://home.test/start", nullptr, nullptr, "http://home.test/start", nullptr, nullptr},
        // A start page without a scheme matches http and https URLs without theirs.
        {"//home.test/start", "scott", "tiger", "https://home.test/start", nullptr,
         "Basic c2NvdHQ6dGlnZXI="},
    };
    NqNetProxyInstance* up = rec_proxy(0, kProxyConnected);
    // The parameters are the configuration's, below the proxy's path.
    up->fPath = NqMidFromCString("browser:pxlogical..7.pxphysical..0", 4);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.startPage) + " " + row.url);
        NqConfigDelete("browser:pxlogical..7");
        ASSERT_TRUE(ProxySetParam(up, 0, row.startPage));
        if (row.user) {
            ASSERT_TRUE(ProxySetParam(up, 3, row.user));
        }
        if (row.password) {
            ASSERT_TRUE(ProxySetParam(up, 4, row.password));
        }
        RequestAction r = record(row.url, 'p', up, true);
        NqMID* headers = MimeHeaderNew();
        if (row.own) MimeHeaderSetString(headers, kAuthorizationId, row.own);
        r.request.headerMID = ptr_word(headers);
        NqMID* a = RequestStart(&r);
        drain();
        EXPECT_TRUE(RequestIsRunning(a));
        EXPECT_EQ(take_proxy_log(), "A start p;");
        auto* record = static_cast<RequestAction*>(NqMidLock(a));
        NqMID* list = word_ptr<NqMID>(record->request.headerMID);
        NqMidUnlock(a);
        NqMID* sent = MimeHeaderGet(list, kAuthorizationId);
        EXPECT_STREQ(sent ? static_cast<const char*>(NqMidGetPtr(sent)) : nullptr, row.sent);
        NqMidUnref(sent);
        RequestCancel(a, 0);
        RequestRelease(a);
        drain();
        take_proxy_log();
    }
    NqConfigDelete("browser:pxlogical..7");
}

} // namespace
