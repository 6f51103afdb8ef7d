// The engine's entry points on its neighbours' stand-ins: the routing of posts between the two
// queues and the flags, one engine step at a time, keys kept while the handlers cannot take
// them, the navigation idle event, what NavHandleEvent does per event type, the load group and
// the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/glue/tv_net.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/engine_fixture.h"
#include "browser/engine/browser/timers/net_timers.h"
#include "browser/engine/browser/timers/timers.h"
#include "tests/browser/request/request_fixture.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/wm.h"
#include "tests/browser/cache/cache_probe.h"

namespace {

// What the WML interface manager's handler saw, and what it answers (0: to NavHandleEvent).
std::vector<BrowserEvent> g_seen;
int32_t g_answer;
int32_t g_keep_first;  // answers -1 this many times before g_answer
int32_t (*g_inside)(); // run inside the handler

int32_t recording_handler(const BrowserEvent* e) {
    g_seen.push_back(*e);
    if (g_inside) g_inside();
    if (g_keep_first > 0) {
        g_keep_first--;
        return -1;
    }
    return g_answer;
}

class Engine : public RunningEngine {
  protected:
    void SetUp() override {
        RunningEngine::SetUp();
        g_seen.clear();
        g_answer = 1;
        g_keep_first = 0;
        g_inside = nullptr;
        WmSetEventOverride(recording_handler);
    }
    void TearDown() override {
        WmSetEventOverride(nullptr);
        RunningEngine::TearDown();
    }
    // The interface manager's key throttle timer (nothing of the engine starts it).
    void set_key_timer(int32_t running) { UIGetContext()->keyThrottle = running; }
    std::string seen() const {
        std::string s;
        for (const BrowserEvent& e : g_seen)
            s += std::to_string(e.type) + "/" + std::to_string(e.code) + " ";
        return s;
    }
};

TEST_F(Engine, PostsGoToTheirQueueOrFlag) {
    enum Where { kMain, kKey, kRefresh, kTimer, kRepaint };
    struct Case {
        uint16_t type;
        uint32_t code;
        Where where;
    } cases[] = {
        {2, 'a', kKey},  {1, 143, kKey},   {1, 0, kKey},    {1, 192, kKey},
        {1, 244, kKey},  {1, 144, kMain},  {1, 150, kMain}, {1, 191, kMain},
        {1, 209, kMain}, {1, 229, kMain},  {1, 238, kMain}, {40, 1, kMain},
        {70, 0, kMain},  {3, 0, kRefresh}, {25, 0, kTimer}, {100, 0, kRepaint},
    };
    for (const Case& c : cases) {
        main_queue()->count = key_queue()->count = 0;
        g()->refresh = g()->timerDue = g()->repaint = 0;
        EXPECT_EQ(BrowserPostEvent(c.type, c.code), 0);
        int32_t flags[] = {main_queue()->count, key_queue()->count, g()->refresh, g()->timerDue,
                           g()->repaint};
        for (int32_t w = 0; w < 5; w++)
            EXPECT_EQ(flags[w], w == c.where ? 1 : 0) << c.type << "/" << c.code << " at " << w;
    }
    main_queue()->count = 0;
    EXPECT_EQ(BrowserPostEventEx(40, 9, 0), 0);
    EXPECT_EQ(main_queue()->events[0].flag, 1);
    EXPECT_EQ(BrowserPostEventEx(40, 9, 1), 0);
    EXPECT_EQ(main_queue()->events[1].flag, 0);
    main_queue()->count = 0;
}

TEST_F(Engine, AFullKeyQueueRefusesWhileTheMainQueueTakesMore) {
    for (int32_t i = 0; i < kEventQueueSlots; i++)
        ASSERT_EQ(BrowserPostEvent(2, uint32_t('a' + i % 26)), 0) << i;
    EXPECT_EQ(BrowserPostEvent(2, 'z'), -1);
    EXPECT_EQ(BrowserPostEvent(1, 143), -1); // a typed key: the key queue
    EXPECT_EQ(BrowserPostEvent(1, 150), 0);  // keys 144-191: the main queue
    EXPECT_EQ(BrowserPostEvent(40, 1), 0);
    EXPECT_EQ(key_queue()->count, kEventQueueSlots);
    EXPECT_EQ(main_queue()->count, 2);
    // Key 229 empties the typed keys and waits in the main queue.
    EXPECT_EQ(BrowserPostEvent(1, 229), 0);
    EXPECT_EQ(key_queue()->count, 0);
    EXPECT_EQ(main_queue()->count, 3);
    EXPECT_EQ(main_queue()->events[2].code, 229u);
    main_queue()->count = 0;
}

TEST_F(Engine, OnlyThePostThatFindsNoWorkWakesTheApplication) {
    int32_t before = glue_standin_wakes();
    BrowserPostEvent(2, 'a');
    BrowserPostEvent(2, 'b');
    BrowserPostEvent(100, 0); // no display: a repaint is no work yet
    EXPECT_EQ(glue_standin_wakes(), before + 1);
    drain();
    BrowserPostEvent(25, 0);
    BrowserPostEvent(25, 0);
    EXPECT_EQ(glue_standin_wakes(), before + 2);
    drain();
}

TEST_F(Engine, RepaintsCoalesceAndWaitForADisplayedCard) {
    for (int32_t i = 0; i < 5; i++)
        BrowserPostEvent(100, 0);
    EXPECT_EQ(BrowserIdle(), 1);
    EXPECT_EQ(seen(), "");
    g()->displayActive = 1;
    EXPECT_EQ(BrowserIsIdle(), 0);
    drain();
    EXPECT_EQ(seen(), "100/0 ");
    // While keys wait behind a running key timer, the repaint pass runs instead.
    set_key_timer(1);
    BrowserPostEvent(2, 'x');
    BrowserPostEvent(100, 0);
    EXPECT_EQ(BrowserIdle(), 0);
    EXPECT_EQ(seen(), "100/0 100/0 ");
    set_key_timer(0);
    drain();
    EXPECT_EQ(seen(), "100/0 100/0 2/120 ");
}

uint32_t gQueueClock = 5000;
uint32_t queue_clock() {
    return gQueueClock;
}

int32_t gNetRan;
void net_ran(void* data) {
    gNetRan = *static_cast<int32_t*>(data);
}

TEST_F(Engine, ATimerStepDispatchesNothingElse) {
    TimerSetClocks(queue_clock, nullptr);
    int32_t seven = 7;
    gNetRan = 0;
    ASSERT_NE(EngineNetTimerStart(3, 10, net_ran, &seven), 0u);
    gQueueClock += 10;
    g()->displayActive = 1;
    BrowserPostEvent(40, 1);
    BrowserPostEvent(2, 'k');
    BrowserPostEvent(3, 0);
    BrowserPostEvent(25, 0);
    EXPECT_EQ(BrowserIdle(), 0);
    EXPECT_EQ(gNetRan, 7); // the due timer ran
    TimerSetClocks(nullptr, nullptr);
    EXPECT_EQ(seen(), "3/0 "); // the refresh pass still runs
    EXPECT_EQ(main_queue()->count, 1);
    EXPECT_EQ(key_queue()->count, 1);
    drain();
    EXPECT_EQ(seen(), "3/0 40/1 2/107 ");
}

// The navigation timer (engine timer function 14) posts the browser services' timer event.
TEST_F(Engine, TheNavigationTimerPostsItsEvent) {
    TimerSetClocks(queue_clock, nullptr);
    ASSERT_NE(TimerStartFunc(10, 14, 0), 0u);
    gQueueClock += 10;
    BrowserPostEvent(25, 0);
    EXPECT_EQ(BrowserIdle(), 0);
    TimerSetClocks(nullptr, nullptr);
    EXPECT_EQ(log(), "") << "not one of the stand-in's timers";
    drain();
    EXPECT_NE(seen().find("66/0 "), std::string::npos) << seen();
}

TEST_F(Engine, AKeptKeyIsOfferedAgain) {
    g_keep_first = 2;
    BrowserPostEvent(1, 65);
    EXPECT_EQ(BrowserIdle(), 0);
    EXPECT_EQ(BrowserIdle(), 0);
    EXPECT_EQ(key_queue()->count, 1); // still at the head
    EXPECT_EQ(BrowserIdle(), 1);
    EXPECT_EQ(seen(), "1/65 1/65 1/65 ");
    EXPECT_EQ(key_queue()->count, 0);
    int32_t n = 0;
    const uint32_t* reports = glue_standin_key_reports(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(reports[0], 65u * 2 + 1);
    // A main-queue event leaves before its dispatch, whatever the answer.
    g_keep_first = 1;
    BrowserPostEvent(1, 150);
    EXPECT_EQ(BrowserIdle(), 1);
    EXPECT_EQ(main_queue()->count, 0);
    reports = glue_standin_key_reports(&n);
    EXPECT_EQ(n, 1); // a kept answer reports nothing
    // Answers other than 1 report the key as not handled; held soft keys carry bit 31.
    g_answer = 2;
    BrowserPostEvent(1, 212);
    drain();
    reports = glue_standin_key_reports(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(reports[1], 212u * 2);
    EXPECT_EQ(g_seen.back().code, 212u | 0x80000000u);
}

TEST_F(Engine, AStepInsideAStepDispatchesNothing) {
    g_inside = [] {
        int32_t before = int32_t(g_seen.size());
        BrowserIdle();
        EXPECT_EQ(int32_t(g_seen.size()), before);
        return 0;
    };
    BrowserPostEvent(40, 1);
    BrowserPostEvent(40, 2);
    EXPECT_EQ(BrowserIdle(), 0);
    EXPECT_EQ(seen(), "40/1 ");
    EXPECT_EQ(main_queue()->count, 1);
    g_inside = nullptr;
    drain();
}

TEST_F(Engine, OneNavigationIdleAtATimeAndTheLostOneRetried) {
    BrowserPostNavIdle();
    BrowserPostNavIdle();
    EXPECT_EQ(main_queue()->count, 1);
    drain();
    EXPECT_EQ(seen(), "70/0 ");
    EXPECT_EQ(g()->navIdlePending, 0);
    // A full main queue loses it; the next step posts it again.
    for (int32_t i = 0; i < kEventQueueSlots; i++)
        BrowserPostEvent(78, 0);
    BrowserPostNavIdle();
    EXPECT_EQ(g()->navIdleNotPostedYet, 1);
    EXPECT_EQ(BrowserIdle(), 0); // still full when the step begins: it frees one slot
    EXPECT_EQ(g()->navIdleNotPostedYet, 1);
    EXPECT_EQ(BrowserIdle(), 0);
    EXPECT_EQ(g()->navIdleNotPostedYet, 0);
    EXPECT_EQ(main_queue()->events[main_queue()->count - 1].type, kEvNavIdle);
    drain();
    EXPECT_EQ(g_seen.back().type, kEvNavIdle);
    EXPECT_EQ(g()->navIdlePending, 0);
}

// An event that carries a handle owns one reference: a refused post leaves it with the poster,
// a dispatched event drops it, and the engine's stop drops those still waiting.
TEST_F(Engine, HandlesInEventsAreNeitherLostNorFreedTwice) {
    g_answer = 0; // to NavHandleEvent
    NqMID* url = text_mid("http://a.test/");
    for (int32_t i = 0; i < kEventQueueSlots; i++)
        BrowserPostEvent(78, 0);
    EXPECT_EQ(BrowserPostEvent(kEvOpenUrlTask8, ptr_word(url)), -1);
    EXPECT_EQ(NqMidGetRefs(url), 1);
    drain();
    GlueMemRetain(url); // the queue's reference, and one the test keeps
    EXPECT_EQ(BrowserPostEvent(kEvOpenUrlTask8, ptr_word(url)), 0);
    drain();
    EXPECT_EQ(NqMidGetRefs(url), 1);
    EXPECT_NE(log().find("NavTaskStartSynced 8 http://a.test/;"), std::string::npos) << log();
    // The copy an event 26 posts: with no room for it, nobody holds it.
    int32_t live = glue_standin_live_handles();
    static const char kText[] = "http://b.test/";
    for (int32_t i = 0; i < kEventQueueSlots - 1; i++)
        BrowserPostEvent(78, 0);
    BrowserEvent e = {kEvOpenUrlAfterShow, 0, ptr_word(kText)};
    EXPECT_EQ(NavHandleEvent(&e), 1); // (0, 5) takes the last slot; 102 is refused
    EXPECT_EQ(glue_standin_live_handles(), live);
    drain();
    clear_log();
    EXPECT_EQ(NavHandleEvent(&e), 1);
    drain();
    EXPECT_NE(log().find("NavTaskStartSynced 18 http://b.test/;"), std::string::npos) << log();
    EXPECT_EQ(glue_standin_live_handles(), live);
    // Waiting at the stop: dropped there.
    GlueMemRetain(url);
    EXPECT_EQ(BrowserPostEvent(kEvOpenUrlTask6, ptr_word(url)), 0);
    BrowserShutdown();
    EXPECT_EQ(NqMidGetRefs(url), 1);
    GlueMemRelease(url);
    BrowserInit(0, 0, ""); // for TearDown
}

struct Row {
    uint16_t type;
    uint32_t code;
    int32_t handled;
    const char* log;
};

TEST_F(Engine, WhatEachEventTypeDoes) {
    static const char kUrl[] = "http://c.test/";
    // The display restart with no card shown: the display stamp taken, windows reset (no
    // popup open), embedded loads freed (none in flight): nothing of the stand-ins runs.
    static const char kRestart[] = "";
    const Row rows[] = {
        {40, 1 | 4 | 8, 1, ""}, // the cache (below), cookies and credentials: below
        // The history is cleared by the glue (nothing logged), the task list started again.
        {40, 64 | 16, 1, "NavTaskStart 34 -;"},
        {40, 128, 1, ""}, // the shown page's loads stop: none runs
        {40, 0, 0, ""},
        {42, 0, 1, "NavTaskStart 25 -;"},
        {42, 3, 1, ""},
        {11, ptr_word(kUrl), 1, "NavTaskStartSynced 31 http://c.test/;"},
        {12, ptr_word(kUrl), 1, "NavTaskStartSynced 33 http://c.test/;"},
        {47, 9, 1, ""}, // no card window: the card operation does nothing
        {7, 0, 1, ""},
        {114, 4, 1, kRestart}, // an empty slot, nothing else pending
        {113, 0, 1, ""},       // a restart is pending and no card shows: nothing more
        // Each message dialog supersedes the one before (the glue closes it first).
        {115, kMessageItemsSkipped, 1, "TVOpenDeviceDialog 10001 Some items were skipped;"},
        {116, 5128, 1, "TVCloseDeviceDialog;TVOpenDeviceDialog 10050 Out of memory;"},
        {117, 5140, 1, "TVCloseDeviceDialog;TVOpenDeviceDialog 71 Not allowed;"},
        {122, 7724, 1, "TVCloseDeviceDialog;TVOpenDeviceDialog 10014 Page too large;"},
        {93, 0, 1, "NavCancelNavigation;NavContextClearRequest;"}, // the cache purged (below)
        {92, 0, 1, "NavCancelNavigation;NavContextClearRequest;"}, // the language table chosen again
        {94, 0, 1,
         "NavCancelNavigation;NavContextClearRequest;"
         "NavTaskStart 20 device:home;"}, // the Retry-After hosts go too
        {1002, 3, 0, ""},                 // no history yet
        {2, 'a', 1, ""},
        {78, 0, 1, ""},
        {66, 0, 1, ""},
        {13, 0, 0, ""},
        {129, 0, 0, ""},
        {0, 0, 1, ""}, // hidden while no card is shown
        {0, 6, 1, ""}, // resumed at once (the display starts): the splash is done
        {0, 4, 1, "NavTaskStartSynced 8 device:status?x=e;"},
    };
    // Bit 5 refreshes every proxy (each reloads), reported as not handled.
    ProxyModuleStart();
    rec_proxy(0, kProxyConnected);
    proxy_log().clear();
    clear_log();
    BrowserEvent refresh = {40, 0, 32};
    EXPECT_EQ(NavHandleEvent(&refresh), 0);
    EXPECT_EQ(proxy_log(), "A reload;");
    EXPECT_EQ(log(), "");
    ProxyModuleStop();
    CacheProbe cache;
    ASSERT_TRUE(cache.running());
    for (const Row& r : rows) {
        clear_log();
        RetryAfterListClear();
        RetryAfterRecord("http://busy.test/", "60");
        ASSERT_TRUE(cache.store("http://page.test/"));
        BrowserEvent e = {r.type, 0, r.code};
        EXPECT_EQ(NavHandleEvent(&e), r.handled) << r.type << "/" << r.code;
        EXPECT_EQ(log(), r.log) << r.type << "/" << r.code;
        // Settings bit 0 clears the cache, the resets purge it.
        bool purged =
            (r.type == 40 && (r.code & 1)) || r.type == 92 || r.type == 93 || r.type == 94;
        EXPECT_EQ(cache.has("http://page.test/"), !purged) << r.type << "/" << r.code;
        EXPECT_EQ(RetryAfterCheck("http://busy.test/"), r.type != 94) << r.type << "/" << r.code;
        if (r.type == kEvFocus) {
            EXPECT_EQ(g()->displayActive, r.code ? 1 : 0) << r.code;
        }
        g()->displayActive = 0;
    }
    main_queue()->count = 0;
}

// The reset with bit 2 deletes the stored cookies, bit 3 the credentials and their mark; the restart of the request road (94) opens a
// new cookie session.
TEST_F(Engine, ResetAndRestartEventsReachTheCookieStore) {
    NqConfigAdminStart();
    CookieModeInit();
    int32_t session = 0;
    ASSERT_TRUE(NqConfigGetInt("cookie:sessionID", &session));
    NqMID* url = NqMidFromCString("http://www.example.com/", 0);
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, 48, "a=1; max-age=600");
    CookieParseSetCookie(url, headers);
    EXPECT_EQ(CookieForEach("www.example.com", nullptr, nullptr), 1);
    BrowserEvent restart = {94, 0, 0};
    NavHandleEvent(&restart);
    int32_t next = 0;
    EXPECT_TRUE(NqConfigGetInt("cookie:sessionID", &next));
    EXPECT_EQ(next, session + 1);
    EXPECT_EQ(CookieForEach("www.example.com", nullptr, nullptr), 1);
    AuthEntryStore("www.example.com", nullptr, "Room", "alice", "s3cret", "B");
    BrowserEvent reset = {40, 0, 4};
    NavHandleEvent(&reset);
    EXPECT_EQ(CookieForEach("www.example.com", nullptr, nullptr), 0);
    EXPECT_EQ(AuthEntryCount(), 1); // bit 2 keeps the credentials
    BrowserEvent forget = {40, 0, 8};
    NavHandleEvent(&forget);
    EXPECT_EQ(AuthEntryCount(), 0);
    EXPECT_EQ(NqConfigGetType("auth:entry.lastentry"), kNqConfigUndefined);
    MimeHeaderFree(headers);
    NqMidUnref(url);
    drain();
    main_queue()->count = 0;
    NqConfigAdminStop();
}

TEST_F(Engine, KeysRunBindingsOrTheEnginesOwnActions) {
    engine_core_standin_set_bindings(1ull << 5 | 1ull << 23 | 1ull << 28);
    NavContextLock(NavContextCurrent())->slave.contentBits = kContentSamePage | kContentFirstCard;
    NavContextUnlock(NavContextCurrent());
    const Row rows[] = {
        {1, 150, 1, "NavRunBinding 5;"},
        {1, 151, 0, ""}, // the card has no binding 6
        {1, 177, 1, "NavRunBinding 28;"},
        {1, 230, 1, "NavRunBinding 23;"},
        {1, 145, 0, ""}, // binding 26 missing, nothing loading
        {1, 180, 1, "NavTaskStartSynced 5 -;"},
        {1, 195, 1, "NavTaskStartSynced 8 device:status;"},
        {1, 200, 1, ""},
        {1, 168, 0, ""}, // only when the command key allows it: no next history entry
        {1, 225, 0, ""}, // nor the same page's first card
        {1, 144, 0, ""},
        {1, 245, 0, ""},
        {1, 209, 1, "NavTaskStartSynced 14 -;"}, // the children removed (no go pending), remote management ended
    };
    for (const Row& r : rows) {
        clear_log();
        BrowserEvent e = {r.type, 0, r.code};
        EXPECT_EQ(NavHandleEvent(&e), r.handled) << r.code;
        EXPECT_EQ(log(), r.log) << r.code;
    }
    NavContextLock(NavContextCurrent())->slave.contentBits = 0; // another page: 225 may go
    NavContextUnlock(NavContextCurrent());
    clear_log();
    BrowserEvent e = {1, 0, 225};
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(log(), "NavTaskStartSynced 13 -;");
    // 230 without its binding: the engine's text page, answered without a task or a request
    // (the built-in decks are not linked here; nq_nav_host_test reads the page back).
    engine_core_standin_set_bindings(0);
    clear_log();
    e.code = 230;
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(log(), "");
    // While the splash screen shows and no card is displayed, keys are not handled.
    ASSERT_EQ(SplashStart(1), 1);
    e.code = 180;
    EXPECT_EQ(NavHandleEvent(&e), 0);
}

NqMID* record(const void* bytes, int32_t size) {
    return GlueMemNewFromBytes(bytes, size);
}

TEST_F(Engine, RecordsOpenChildrenOrTheCurrentContext) {
    // Slot 11 or more: the URL opens in the current context.
    BrowserChildRecord r = {11, 0, ptr_word(text_mid("http://d.test/")), 0, 0};
    BrowserEvent e = {kEvOpenChild, 0, ptr_word(record(&r, sizeof r))};
    int32_t live = glue_standin_live_handles();
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(log(), "NavTaskStartSynced 8 http://d.test/;");
    EXPECT_FALSE(NavChildExists());
    EXPECT_EQ(glue_standin_live_handles(), live - 2); // the record and its URL
    // A slot below 11: a child there, which becomes the active context.
    clear_log();
    r = {3, 0, ptr_word(text_mid("http://e.test/")), 0, 0};
    e.code = ptr_word(record(&r, sizeof r));
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(log(), "NavTaskStart 6 http://e.test/;");
    NqMID* child = NavContextGetChild(3);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(BrowserActiveContext(), child);
    EXPECT_EQ(NqMidGetRefs(child), 2); // its slot and the active context
    // Records of another size are left alone.
    clear_log();
    BrowserTaskRecord t = {1, {}, ptr_word(text_mid("http://f.test/")), 0};
    NqMID* odd = record(&t, 8);
    e = {kEvTaskRecord, 0, ptr_word(odd)};
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(NqMidGetRefs(odd), 1);
    GlueMemRelease(odd);
    e.code = ptr_word(record(&t, sizeof t));
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(log(), "NavTaskStartSynced 8 http://f.test/;");
    // A finished child leaves its slot and the display restarts.
    clear_log();
    e = {kEvChildDone, 0, 3};
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(NavContextGetChild(3), nullptr);
    // The display restarts, and the child's teardown.
    EXPECT_EQ(log(), "NavCancelNavigation;");
    drain();
}

// Going home removes every child of the current context; forced, the current context's own
// pending go is aborted too, and only then.
TEST_F(Engine, RemovingTheChildrenAbortsThePendingGoOnlyWhenForced) {
    for (int32_t force : {0, 1}) {
        SCOPED_TRACE(force);
        NavContextOpenChild(2, nullptr, 0, 0);
        NavContextOpenChild(5, nullptr, 0, 0);
        ASSERT_NE(NavContextGetChild(2), nullptr);
        NavContextLock(current())->nav.goFlags |= kGoPending;
        NavContextUnlock(current());
        clear_log();
        NavRemoveChildrenAndEnd(force);
        EXPECT_EQ(NavContextGetChild(2), nullptr);
        EXPECT_EQ(NavContextGetChild(5), nullptr);
        EXPECT_EQ(log().find("NavGoAbort") != std::string::npos, force == 1) << log();
        bool pending = NavContextLock(current())->nav.goFlags & kGoPending;
        NavContextUnlock(current());
        EXPECT_EQ(pending, force == 0);
        NavContextLock(current())->nav.goFlags &= uint8_t(~kGoPending);
        NavContextUnlock(current());
        // Nothing pending: a forced removal aborts nothing.
        clear_log();
        NavRemoveChildrenAndEnd(1);
        EXPECT_EQ(log().find("NavGoAbort"), std::string::npos) << log();
    }
    drain();
}

TEST_F(Engine, TheLoadGroupWaitsForItsPartsUnlessForced) {
    EXPECT_EQ(BrowserBeginLoad(), 1);
    EXPECT_EQ(BrowserBeginLoad(), 0);
    uint8_t group = BrowserGetLoadGroup();
    EXPECT_NE(group, 0);
    NqMID* child = NavContextOpenChild(2, nullptr, 0, 0);
    NavContextLock(child)->nav.goFlags |= kGoPending;
    NavContextUnlock(child);
    browser_items_skipped = 1;
    clear_log();
    BrowserEndLoad(0);
    EXPECT_EQ(BrowserGetLoadGroup(), group);
    EXPECT_EQ(log(), "");
    int32_t queued = main_queue()->count;
    // The forced end goes through the network glue, which releases the group id.
    static std::vector<int32_t> released;
    released.clear();
    static const TVNetRequestCalls kCalls = {[](const RequestAction*) -> NqMID* { return nullptr; },
                                             [](NqMID*) { return 0; }, [](NqMID*, int32_t) {},
                                             [](uint8_t g) { released.push_back(g); }};
    tv_net_set_request_calls(&kCalls);
    BrowserEndLoad(1);
    tv_net_set_request_calls(nullptr);
    EXPECT_EQ(BrowserGetLoadGroup(), 0);
    EXPECT_EQ(released, std::vector<int32_t>{group});
    ASSERT_EQ(main_queue()->count, queued + 1);
    EXPECT_EQ(main_queue()->events[queued].type, kEvMessage115);
    EXPECT_EQ(main_queue()->events[queued].code, kMessageItemsSkipped);
    EXPECT_EQ(browser_items_skipped, 0);
    // Embedded loads without a status keep the page loading.
    NavContextLock(child)->nav.goFlags = 0;
    NavContextUnlock(child);
    EXPECT_EQ(BrowserLoadHasPendingParts(), 0);
    ShowState* shown = ShowGetState();
    ASSERT_NE(shown, nullptr);
    shown->images[0] = ShowImage{1, 0, ptr_word(GlueMemAlloc(4, 0)), 0, 0, 0, 0, 0};
    shown->numImages = 1;
    EXPECT_EQ(BrowserLoadHasPendingParts(), 1);
    shown->images[0].done = 1; // its reply came
    EXPECT_EQ(BrowserLoadHasPendingParts(), 0);
    drain();
}

TEST_F(Engine, SettingsThroughTheConfigurationStore) {
    NqConfigAdminStart();
    BrowserConfigSet("browser:test.count", "42", 3, 1);
    BrowserConfigSet("tmp:test.flag", "1", 2, 1);
    EXPECT_EQ(log(), ""); // the configuration store keeps what it takes: no commit is logged
    EXPECT_EQ(BrowserConfigGetIntDefault("browser:test.count", 7), 42);
    EXPECT_EQ(BrowserConfigGetIntDefault("browser:test.none", 7), 7);
    EXPECT_EQ(BrowserConfigGetBool("tmp:test.flag"), 1);
    BrowserConfigSetBool("tmp:test.flag", 0, 0);
    EXPECT_EQ(BrowserConfigGetBool("tmp:test.flag"), 0);
    BrowserConfigSet("tmp:test.flag", nullptr, 0, 0); // length 0: deleted
    EXPECT_EQ(BrowserConfigGet("tmp:test.flag"), nullptr);
    EXPECT_EQ(BrowserSecurityPromptEnabled(), 1);
    BrowserConfigSet("browser:ui.SecurityPrompt", "OFF", 4, 0);
    EXPECT_EQ(BrowserSecurityPromptEnabled(), 0);
    EXPECT_EQ(BrowserProvisioningTrusted(), 0);
    BrowserSetProvisioningTrusted(1);
    EXPECT_EQ(BrowserProvisioningTrusted(), 1);
    // Provisioned while trusted: only the go state is reset.
    clear_log();
    BrowserEvent e = {kEvProvisioned, 0, 0};
    EXPECT_EQ(NavHandleEvent(&e), 1);
    EXPECT_EQ(log(), "NavContextClearRequest;");
    for (const char* key :
         {"browser:test.count", "browser:ui.SecurityPrompt", "browser:primprov.trusted"})
        NqConfigDelete(key);
    NqConfigAdminStop();
}

// The page budget is fixed when the interface manager starts, from the engine region: the
// browser application's region when it made one (kept after the engine stops), else one the
// engine makes for its own run and gives back at its stop.
class EngineBudget : public EngineSuite {
  protected:
    void TearDown() override {
        TVDropEngineRegion();
        tv_memory_set_region_request(0);
        EngineSuite::TearDown();
    }
};

TEST_F(EngineBudget, TheStartFixesTheBudgetFromTheEngineRegion) {
    ASSERT_EQ(TVGetFreeMemory(), 0u);
    BrowserInit(0, 0, "");
    EXPECT_EQ(TVGetFreeMemory(), kEngineRegionBytes);
    EXPECT_EQ(UIMemGetRecord()->budget, kEngineRegionBytes - 32768);
    EXPECT_EQ(UIMemGetRecord()->blockLimit, 3500u);
    BrowserShutdown();
    EXPECT_EQ(TVGetFreeMemory(), 0u) << "the engine's own region is given back";
    // The application's region: the budget is its, and it stays the application's.
    tv_memory_set_region_request(32768 + 80000);
    TVCreateEngineRegion();
    BrowserInit(0, 0, "");
    EXPECT_EQ(UIMemGetRecord()->budget, 80000u);
    EXPECT_EQ(UIMemGetRecord()->blockLimit, 1000u);
    BrowserShutdown();
    EXPECT_EQ(TVGetFreeMemory(), 32768u + 80000u);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
