// The browser application over a double of the engine core, launched from the suite's
// application table: the step rules (pump, key burst, quit drain, calls and bare events, the
// timer), service requests and what they hand the engine, the digit keys' long and short
// presses, history notices, the engine timer's kept id, and a start refused for a short region.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/engine/glue/tv_edit.h"
#include "browser/engine/glue/tv_control.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/glue/tv_painter.h"
#include "browser/engine/glue/tv_phone.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/engine/glue/tv_viewmsg.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/glue/tv_push.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/apps/bookmarks/NaBookmarkDataSource.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/browser/apps/apps_fixture.h"
#include "browser/framework/event/nq_event_handler.h"
#include "tests/browser/engine/host/engine_double.h"

namespace {

// A page scheme's double for the hot keys: the URLs it was asked for.
std::vector<std::string> gHot;
bool hot_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqServiceEvent* s = request ? NqServiceEvent::FromEvent(request) : nullptr;
    gHot.push_back(s && s->getURL() ? s->getURL() : "?");
    if (result) *result = 1;
    return true;
}

class BrowserApp : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        engine_.install();
        TVGlueStart();
        tv_app_debug_reset();
        live_ = glue_standin_live_handles();
        engine_standin_reset_log();
    }
    void TearDown() override {
        NqSetCurrAppCtx(0);
        NqAppLauncher::QuitAllForShutdown();
        run();
        TVGlueStop();
        tv_memory_set_region_request(0);
        AppsSuite::TearDown();
    }
    NqTovaroApp* launch() {
        NqAppLauncher::Start();
        run();
        NqAppLauncher::Launch("browser", false, nullptr);
        run();
        return TVCurrentBrowserApp();
    }
    // Sends the event to the application and answers the engine steps its handling ran.
    int32_t send(NqTovaroApp* app, NqEvent* e) {
        int32_t before = engine_.steps;
        NqSetCurrAppCtx(app->getAppCtx());
        e->setSinkID(app->getSinkID());
        NqEvent::Send(e);
        NqSetCurrAppCtx(0);
        return engine_.steps - before;
    }
    // A service request to the browser application with the parameters the setter adds.
    template <typename F> NqEvent* request(NqTovaroApp* app, int32_t action, F add) {
        auto* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, app->getSinkID());
        e->addInt("NqTovaroAction", action);
        add(e);
        return e;
    }
    EngineDouble engine_;
    int32_t live_ = 0;
};

TEST_F(BrowserApp, LaunchStartsTheEngineOnceAndPumpsUntilIdle) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(engine_.inits, 1);
    EXPECT_TRUE(app->started());
    // Three steps with work left: the chain of pump events runs them and one more, one at a time.
    engine_.busySteps = 3;
    int32_t before = engine_.steps;
    TVWakeApplication();
    TVWakeApplication(); // a second wake while one is queued adds none
    EXPECT_TRUE(app->stepPending());
    run();
    EXPECT_EQ(engine_.steps - before, 4);
    EXPECT_FALSE(app->stepPending());
}

// One table of what each kind of event runs of the engine.
TEST_F(BrowserApp, StepRulesPerEvent) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    struct Row {
        const char* what;
        NqEvent* (*make)();
        bool report;       // the engine reports the key on the step that takes it
        bool producing;    // the engine keeps finding work
        int32_t steps;     // steps the handling ran
        uint16_t postType; // an event the handling must post (0xFFFF: none)
        uint32_t postCode;
    };
    const Row rows[] = {
        {"unicode: one step", [] { return static_cast<NqEvent*>(new NqUnicodeEvent('x', 0)); },
         false, false, 1, kEvText, 'x'},
        {"timer: (25, 0) and one step", [] { return new NqEvent(kTimer_NqEvent, 0); }, false, false,
         1, kEvTimersDue, 0},
        {"call: no step", [] { return static_cast<NqEvent*>(new NqRPCEvent(nullptr, 0)); }, false,
         false, 0, 0xFFFF, 0},
        {"type 32: no step", [] { return new NqEvent(32, 0); }, false, false, 0, 0xFFFF, 0},
        {"command: (argument, command) and a step",
         [] { return static_cast<NqEvent*>(new NqCmdEvent(17801, 3, 0)); }, false, false, 1, 3,
         17801},
        {"key reported at once: one burst step and the event's step",
         [] { return static_cast<NqEvent*>(new NqKeyEvent(229, 0)); }, true, false, 2, kEvKey, 229},
        {"key never reported: a burst of 15 and the event's step",
         [] { return static_cast<NqEvent*>(new NqKeyEvent(229, 0)); }, false, false, 16, kEvKey,
         229},
        {"key with the engine busy: the burst stops at the first step with work",
         [] { return static_cast<NqEvent*>(new NqKeyEvent(229, 0)); }, false, true, 2, kEvKey, 229},
        {"key 209: posted, no burst", [] { return static_cast<NqEvent*>(new NqKeyEvent(209, 0)); },
         false, false, 1, kEvKey, 209},
        {"navigation keys go by: no burst",
         [] { return static_cast<NqEvent*>(new NqKeyEvent(212, 0)); }, false, false, 1, 0xFFFF, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        engine_.posted.clear();
        engine_.reportKeys = r.report;
        engine_.producing = r.producing;
        NqEvent* e = r.make();
        EXPECT_EQ(send(app, e), r.steps);
        delete e;
        engine_.producing = false;
        if (r.postType != 0xFFFF)
            EXPECT_TRUE(engine_.wasPosted(r.postType, r.postCode));
        else
            EXPECT_EQ(engine_.countPosted(kEvKey), 0);
        engine_.queue.clear();
        run();
    }
}

TEST_F(BrowserApp, AKeyNeverReportedIsHandledAndALateReportChangesNothing) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    uint32_t asserts = DevAssertCount();
    NqKeyEvent key(229, app->getSinkID());
    NqSetCurrAppCtx(app->getAppCtx());
    EXPECT_TRUE(app->handleKeyEvent(&key));
    EXPECT_EQ(app->lastBurst(), 15);
    EXPECT_EQ(DevAssertCount() - asserts, 1u);
    EXPECT_STREQ(DevAssertLast().expression, "Looping in NqTovaroApp::handleKeyEvent()");
    // The late report finds no pending key: the next key's verdict starts clean.
    TVReportKeyHandled(229, 1);
    EXPECT_EQ(TVPendingKey(), 0);
    EXPECT_EQ(TVKeyConsumed(), 0);
    // A key the engine reports as not consumed answers not handled.
    engine_.reportKeys = true;
    engine_.keyVerdict = 0;
    EXPECT_FALSE(app->handleKeyEvent(&key));
    engine_.keyVerdict = 1;
    EXPECT_TRUE(app->handleKeyEvent(&key));
    EXPECT_EQ(app->lastBurst(), 1);
    NqSetCurrAppCtx(0);
}

TEST_F(BrowserApp, QuitDrainStopsAfter401StepsOfAnEngineThatKeepsProducing) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    NqSetCurrAppCtx(app->getAppCtx());
    engine_.producing = true;
    engine_.post(kEvNothing, 0);
    uint32_t asserts = DevAssertCount();
    app->drainEngineOnQuit();
    EXPECT_EQ(app->lastDrain(), 401);
    EXPECT_EQ(DevAssertCount() - asserts, 1u);
    EXPECT_STREQ(DevAssertLast().expression, "Infinite loop in handling request quit!");
    // Three queued events drain in three steps.
    engine_.producing = false;
    engine_.queue.clear();
    for (int i = 0; i < 3; i++)
        engine_.post(kEvNothing, 0);
    app->drainEngineOnQuit();
    EXPECT_EQ(app->lastDrain(), 3);
    NqSetCurrAppCtx(0);
}

TEST_F(BrowserApp, TwoOpenRequestsReplaceTheLaunchUrlAndTheShowGoesOn) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    for (const char* url : {"http://a.example/1", "http://a.example/2"}) {
        NqEvent* e = request(app, 1, [&](NqEvent* r) { r->addString("NqTovaroUrl", url); });
        send(app, e);
        delete e;
    }
    EXPECT_STREQ(TVGetLaunchUrl(), "http://a.example/2");
    EXPECT_EQ(engine_.countPosted(kEvOpenUrlTask8), 2);
    EXPECT_FALSE(app->goHomeOnShow());
    engine_.posted.clear();
    NqSetCurrAppCtx(app->getAppCtx());
    app->visibilityChanged(true);
    NqSetCurrAppCtx(0);
    EXPECT_TRUE(engine_.wasPosted(kEvFocus, 7));
    EXPECT_FALSE(engine_.wasPosted(kEvFocus, 2));
    // "device:home" goes to the engine as (0, 2), not as a URL.
    engine_.posted.clear();
    NqEvent* e = request(app, 1, [](NqEvent* r) { r->addString("NqTovaroUrl", "device:home"); });
    send(app, e);
    delete e;
    EXPECT_TRUE(engine_.wasPosted(kEvFocus, 2));
    EXPECT_EQ(engine_.countPosted(kEvOpenUrlTask8), 0);
}

// The development host's control verbs: handed over through the mailbox, run by the loop,
// answered once (the configuration store's values read back as they were written); a second
// command while one is under way is refused, an abandoned one frees the mailbox, and without the
// control sink nothing is queued.
TEST_F(BrowserApp, ControlVerbsRunOnTheLoopAndAnswerThroughTheMailbox) {
    char answer[1024];
    EXPECT_EQ(TVControlSubmit("browser state"), kTVControlNoSuite);
    TVControlStart();
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    EXPECT_EQ(gTVBrowserAppExists, 1);
    struct Case {
        const char* line;
        const char* answer; // the answer's start
    } cases[] = {
        {"browser open http://a.example/deck.wml", "ok open http://a.example/deck.wml"},
        {"browser state", "ok started yes steps "},
        {"browser save", "error browser: open URL | state | save NAME"},
        {"browser", "error browser: open URL | state | save NAME"},
        {"browser save peer", "error browser: no page is shown"},
        // The configuration store read back: what was written, in one line; data by its length.
        {"config get tmp:control.text", "ok tmp:control.text string two\\nlines \\\\ end"},
        {"config get tmp:control.number", "ok tmp:control.number int -42"},
        {"config get tmp:control.pin", "ok tmp:control.pin data 4 bytes"},
        // A password or secret kept as text is told by its length only.
        {"config get tmp:control.pxauth-pw", "ok tmp:control.pxauth-pw string 6 bytes hidden"},
        {"config get tmp:control.authsecret", "ok tmp:control.authsecret string 3 bytes hidden"},
        {"config get tmp:control", "ok tmp:control internal"},
        {"config get tmp:control.none", "ok tmp:control.none undefined"},
        {"config get", "error config: get KEY"},
        {"config set tmp:control.number 1", "error config: get KEY"},
    };
    ASSERT_TRUE(NqConfigSetString("tmp:control.text", "two\nlines \\ end"));
    ASSERT_TRUE(NqConfigSetInt("tmp:control.number", -42));
    ASSERT_TRUE(NqConfigSetBinary("tmp:control.pin", "1234", 4));
    ASSERT_TRUE(NqConfigSetString("tmp:control.pxauth-pw", "s3cret"));
    ASSERT_TRUE(NqConfigSetString("tmp:control.authsecret", "abc"));
    for (const Case& c : cases) {
        engine_.posted.clear();
        ASSERT_EQ(TVControlSubmit(c.line), kTVControlQueued) << c.line;
        EXPECT_EQ(TVControlSubmit("browser state"), kTVControlBusy) << c.line;
        EXPECT_FALSE(TVControlTakeAnswer(answer, sizeof answer)) << c.line;
        run();
        ASSERT_TRUE(TVControlTakeAnswer(answer, sizeof answer)) << c.line;
        if (!strncmp(c.line, "config", 6))
            EXPECT_STREQ(answer, c.answer) << c.line;
        else
            EXPECT_EQ(std::string(answer).rfind(c.answer, 0), 0u) << c.line << " -> " << answer;
        EXPECT_FALSE(TVControlTakeAnswer(answer, sizeof answer)) << c.line;
        if (!strcmp(c.line, "browser open http://a.example/deck.wml")) {
            EXPECT_STREQ(TVGetLaunchUrl(), "http://a.example/deck.wml");
            EXPECT_EQ(engine_.countPosted(kEvOpenUrlTask8), 1);
        }
    }
    // The state counts the steps the application ran.
    ASSERT_EQ(TVControlSubmit("browser state"), kTVControlQueued);
    run();
    ASSERT_TRUE(TVControlTakeAnswer(answer, sizeof answer));
    unsigned steps = 0;
    ASSERT_EQ(sscanf(answer, "ok started yes steps %u", &steps), 1) << answer;
    EXPECT_EQ(steps, app->stepsRun());
    EXPECT_GT(steps, 0u);
    // An abandoned command frees the mailbox, and its late run answers nobody.
    ASSERT_EQ(TVControlSubmit("browser state"), kTVControlQueued);
    TVControlAbandon();
    run();
    EXPECT_FALSE(TVControlTakeAnswer(answer, sizeof answer));
    EXPECT_EQ(TVControlSubmit("browser state"), kTVControlQueued);
    run();
    EXPECT_TRUE(TVControlTakeAnswer(answer, sizeof answer));
    TVControlStop();
    EXPECT_EQ(TVControlSubmit("browser state"), kTVControlNoSuite);
}

TEST_F(BrowserApp, UrlRequestsHandTheEngineTheirBlocksOrGiveEverythingBack) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    int32_t live = glue_standin_live_handles();
    auto post_request = [&](bool withData) {
        NqMID* vars = GlueMemNewFromBytes("v=1", 4);
        NqMID* data = withData ? GlueMemNewFromBytes("payload", 7) : nullptr;
        NqEvent* e = request(app, 5, [&](NqEvent* r) {
            r->addString("NqTovaroUrl", "http://a.example/post");
            r->addMid("NqTovaroWMLVars", vars);
            if (data) r->addMid("NqTovaroPostData", data);
            r->addBool("NqTovaroPostMultipart", true);
        });
        GlueMemRelease(vars);
        if (data) GlueMemRelease(data);
        send(app, e);
        delete e;
    };
    // Accepted: the block holds flags, URL, variables (and post data) as the engine reads them.
    post_request(true);
    ASSERT_EQ(engine_.countPosted(kEvRequestRecord), 1);
    uint32_t word = 0;
    for (auto& p : engine_.posted)
        if (p.first == kEvRequestRecord) word = p.second;
    NqMID* block = word_ptr<NqMID>(word);
    if (!engine_.queue.empty()) { // still queued: read it before the double takes it
        ASSERT_EQ(GlueGetMIDSize(block), 16);
        auto* b = static_cast<uint8_t*>(GlueMemLock(block));
        EXPECT_EQ(b[0], 3); // spawn by default, multipart asked
        uint32_t url;
        memcpy(&url, b + 4, 4);
        EXPECT_TRUE(GlueMemEqualsString(word_ptr<NqMID>(url), "http://a.example/post"));
        GlueMemUnlock(block);
    }
    run(); // the double takes the block and gives it back as the engine would
    EXPECT_EQ(glue_standin_live_handles(), live);
    // Refused by a full queue: the block and every handle go back.
    engine_.posted.clear();
    for (bool withData : {true, false}) {
        while (engine_.queue.size() < EngineDouble::kQueue)
            engine_.queue.emplace_back(kEvNothing, 0);
        post_request(withData);
    }
    EXPECT_EQ(engine_.countPosted(kEvRequestRecord) + engine_.countPosted(kEvTaskRecord), 0);
    EXPECT_EQ(glue_standin_live_handles(), live);
    engine_.queue.clear();
    // No URL: answered, nothing posted (the request's answer still comes).
    uint32_t asserts = DevAssertCount();
    auto* answer = new NqEvent(kNotify_NqEvent, 0);
    auto* e = new NqServiceEvent(NqServiceEvent::kRequest, answer, 0, app->getSinkID());
    e->addInt("NqTovaroAction", 5);
    engine_.posted.clear();
    send(app, e);
    delete e;
    EXPECT_EQ(DevAssertCount() - asserts, 1u);
    EXPECT_EQ(engine_.countPosted(kEvTaskRecord) + engine_.countPosted(kEvRequestRecord), 0);
    EXPECT_EQ(glue_standin_live_handles(), live);
}

// A message's form goes back to the receiver of the message's soft keys with the page's URL,
// the form's URL and the page variables; without a receiver it is dispatched by the form URL's
// scheme (no service takes "mmsform:" here: nothing is left behind).
class FormReceiver : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (!e->hasBool("MmsPostEvent", true)) return false;
        const char* post = e->findString("NqTovaroUrlPost");
        const char* ref = e->findString("NqTovaroUrlRef");
        const NqMetaData* vars = e->findMetaData("NqTovaroVarsData");
        int32_t n = 0;
        const char* to = vars ? vars->findString("to", &n) : nullptr;
        got.push_back(std::string(post ? post : "-") + " " + (ref ? ref : "-") + " to=" +
                      (to ? to : "-"));
        return true;
    }
    std::vector<std::string> got;
};

NqMID* engine_text(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(strlen(text)) + 1);
}

TEST_F(BrowserApp, AMessageFormGoesBackToItsReceiver) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    NqMID* page = engine_text("thismessage:/");
    NqMID* link = engine_text("mmsform:reply");
    NqMID* vars = VarsSetValueStr(nullptr, "to", "+4912345");
    TVPostMmsRequest(page, link, vars); // no receiver: dispatched, taken by no one
    run();
    FormReceiver receiver;
    NqEvent* e = request(app, 3, [&](NqEvent* r) {
        r->addString("NqTovaroUrl", "mms:1");
        r->addInt("NqTovaroSoftkeyReceiver", int32_t(receiver.getSinkID()));
    });
    send(app, e);
    delete e;
    run();
    EXPECT_EQ(app->topSoftKeyReceiver(), receiver.getSinkID());
    NqSetCurrAppCtx(app->getAppCtx());
    EXPECT_EQ(TVPostMmsRequest(page, link, vars), 1);
    NqSetCurrAppCtx(0);
    run();
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_EQ(receiver.got[0], "mmsform:reply thismessage:/ to=+4912345");
    GlueMemRelease(page);
    GlueMemRelease(link);
    GlueMemRelease(vars);
}

TEST_F(BrowserApp, ViewRequestsPushTheirStacksAndQuitPopsThem) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    NqEvent* e = request(app, 3, [](NqEvent* r) {
        r->addString("NqTovaroTitle", "Message");
        r->addString("NqTovaroUrl", "mms:1");
    });
    send(app, e);
    delete e;
    EXPECT_EQ(app->viewMessageCount(), 1);
    EXPECT_EQ(app->softKeyCount(), 1);
    EXPECT_STREQ(app->topTitle(), "Message");
    ASSERT_NE(app->topViewMessage(), nullptr);
    EXPECT_STREQ(app->topViewMessage()->url(), "mms:1");
    run(); // the custom event shows the top view message, once
    EXPECT_STREQ(app->topViewMessage()->url(), "");
    // With a pushed title the title setting shows it, unless titles are off.
    app->applyTitleSetting("Page");
    EXPECT_STREQ(app->getTitle(), "Message");
    NqConfigSetString("browser:disable.title", "1");
    app->applyTitleSetting("Page");
    EXPECT_STREQ(app->getTitle(), "");
    NqConfigDelete("browser:disable.title");
    NqSetCurrAppCtx(app->getAppCtx());
    app->popViewMessage();
    NqSetCurrAppCtx(0);
    EXPECT_EQ(app->viewMessageCount(), 0);
    EXPECT_EQ(app->softKeyCount(), 0);
    EXPECT_EQ(app->titleCount(), 0);
    app->applyTitleSetting(nullptr);
    EXPECT_STREQ(app->getTitle(), " ");
}

TEST_F(BrowserApp, DigitZeroLongOpensHotKeyNineShortPostsTheKey) {
    // Hot keys 9 ('0') and 0 ('1') name bookmarks of a scheme of the test's; '5' is free, so
    // its long press runs the browser menu's "Bookmarks": the bookmark picker over the root.
    if (!NqService::IsRegistered("x-hot")) {
        ASSERT_TRUE(NqService::RegisterProc("x-hot", &hot_proc));
    }
    while (NqEventHandler::Unregister("picker-bookmarks", NqEventHandler::kGlobal_Search)) {
    }
    ASSERT_TRUE(NqService::RegisterProc("picker-bookmarks", &hot_proc));
    NaBookmarkScheme_Register();
    NqDB::CloseIdle(false);
    NqDB::Delete("NqBookmarkDB");
    auto* store = new NaBookmarkDbStore;
    uint32_t ids[2];
    const char* urls[2] = {"x-hot:nine", "x-hot:one"};
    for (int i = 0; i < 2; i++) {
        NaBookmarkItem item;
        item.setTitle(urls[i] + 6);
        item.setUrl(urls[i]);
        ASSERT_EQ(store->addItem(&item), 0);
        ids[i] = item.getId();
    }
    NaBookmarkHotkeys keys;
    keys.set(9, ids[0]);
    keys.set(0, ids[1]);
    ASSERT_EQ(store->setHotkeys(&keys), 0);
    gHot.clear();
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    // Short: down then up.
    NqKeyEvent down(48, 0);
    send(app, &down);
    EXPECT_EQ(engine_.countPosted(kEvKey), 0);
    NqKeyUpEvent up(48, 0);
    send(app, &up);
    EXPECT_TRUE(engine_.wasPosted(kEvKey, 48));
    EXPECT_TRUE(gHot.empty());
    // Long: down, the long-press repeat, up.
    const struct {
        uint16_t key;
        std::vector<std::string> opened;
    } longs[] = {{48, {"x-hot:nine"}}, {49, {"x-hot:one"}}, {53, {"bookmark:#0"}}};
    for (const auto& l : longs) {
        engine_.posted.clear();
        gHot.clear();
        NqKeyEvent d(l.key, 0), repeat(l.key, 0, NqKeyEvent::kLongPress, 0, 1);
        NqKeyUpEvent u(l.key, 0);
        send(app, &d);
        send(app, &repeat);
        send(app, &u);
        run();
        EXPECT_EQ(engine_.countPosted(kEvKey), 0) << l.key;
        EXPECT_EQ(gHot, l.opened) << l.key;
    }
    store->Release();
    NqDB::CloseIdle(false);
    NqDB::Delete("NqBookmarkDB");
}

TEST_F(BrowserApp, HistoryNoticesCommitOnTheTenthAndTwentieth) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    ASSERT_NE(gNqTovaroEvent, 0);
    uint32_t commits[21] = {};
    uint32_t base = app->historyCommits();
    for (int32_t i = 1; i <= 20; i++) {
        TVNoteHistoryChange();
        run();
        commits[i] = app->historyCommits() - base;
    }
    EXPECT_EQ(commits[9], 0u);
    EXPECT_EQ(commits[10], 1u);
    EXPECT_EQ(commits[11], 1u);
    EXPECT_EQ(commits[19], 1u);
    EXPECT_EQ(commits[20], 2u);
}

TEST_F(BrowserApp, TheEngineTimerKeepsTheNewestIdAndReachesTheEngineAs25) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    TVTimerSchedule(500);
    uint32_t first = tv_app_debug()->timerId;
    TVTimerSchedule(20);
    uint32_t second = tv_app_debug()->timerId;
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    // Only the newest is cancelled; the first still fires.
    TVTimerUnschedule();
    EXPECT_EQ(NqEvent::GetRemainingDelay(second), 0u);
    EXPECT_FALSE(NqEvent::CancelDelayed(second));
    EXPECT_TRUE(NqEvent::CancelDelayed(first));
}

TEST_F(BrowserApp, ARegionUnder48KiBRefusesTheApplication) {
    tv_memory_set_region_request(48 * 1024 - 1);
    NqAppLauncher::Start();
    run();
    NqAppLauncher::Launch("browser", false, nullptr);
    run();
    EXPECT_EQ(TVCurrentBrowserApp(), nullptr);
    EXPECT_EQ(TVGetFreeMemory(), 0u); // given back
    EXPECT_EQ(engine_.inits, 0);
    // At 48 KiB it starts.
    tv_memory_set_region_request(48 * 1024);
    NqAppLauncher::Launch("browser", false, nullptr);
    run();
    EXPECT_NE(TVCurrentBrowserApp(), nullptr);
    EXPECT_EQ(TVGetFreeMemory(), 48u * 1024);
}

TEST_F(BrowserApp, SystemNotificationsReachTheEngineWhileItRuns) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    run();
    engine_.posted.clear();
    NqSysNotifyEvent n(4, 0);
    NqSysEvents_Broadcast(&n);
    run();
    EXPECT_FALSE(engine_.wasPosted(8, 0)); // bit 4 alone: a relayout for the next start
    NqSysNotifyEvent both(1 | 4, 0);
    NqSysEvents_Broadcast(&both);
    run();
    EXPECT_TRUE(engine_.wasPosted(8, 0));
}

// The application's start takes the page's background, link and text colours from the skin.
TEST_F(BrowserApp, TheStartTakesThePageColoursFromTheSkin) {
    uint32_t want = 0;
    {
        TVSkinRef skin;
        if (!skin) GTEST_SKIP() << "no skin in this suite";
        want = skin->getColor(NqUISkin::kBrowserBG_Color) & 0xFFFFFF;
    }
    TVThemeSetColor(9, want ^ 0x123456);
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(TVThemeColor(9), want);
    TVThemeReset();
}

} // namespace

namespace {

// Pushed WML content: acknowledged 0 when the engine's dispatch took it (an indication with a
// message), 3 when it did not (one without, or content of no handler).
TEST_F(BrowserApp, WmlPushesAreAcknowledgedByTheDispatchsAnswer) {
    struct Row {
        const char* type;
        const char* content;
        int32_t ack;
    };
    for (const Row& r : {Row{"text/vnd.wap.si", "<si><indication>news</indication></si>", 0},
                         Row{"text/vnd.wap.si", "<si><indication/></si>", 3},
                         Row{"text/vnd.wap.wml", "<wml/>", 3}}) {
        SCOPED_TRACE(r.content);
        MimeHeaderList* headers = MimeHeaderNew();
        MimeHeaderAdd(headers, "X-Wap-Application-Id", "x-wap-application:wml.ua");
        MimeHeaderAdd(headers, "Content-Type", r.type);
        uint32_t asserts = DevAssertCount();
        NqNetPush::Dispatch(nullptr, 7, headers,
                            GlueMemNewFromBytes(r.content, int32_t(strlen(r.content))), true,
                            nullptr);
        run();
        EXPECT_EQ(tv_push_last_ack(), r.ack);
        EXPECT_EQ(DevAssertCount() - asserts, 0u) << DevAssertLast().expression;
    }
}

} // namespace

namespace {

// The labels of the layer's soft keys in order: a card's entry as LABEL=ARGUMENT/EVENT, "|" for
// the divider after the first key, "||" for the menu's divider, after it the menu's labels.
std::string layer_keys(NqTovaroApp* app) {
    std::string s;
    bool menu = false;
    NqSoftKeys* keys = app->NqViewLayer::getSoftKeys();
    for (NqSKItem* i = keys ? keys->first() : nullptr; i; i = i->fNext) {
        if (!s.empty()) s += " ";
        if (i->isMarker()) {
            menu = menu || i->getMarkerType() == NqSKItem::kAccel_MarkerType;
            s += i->getMarkerType() == NqSKItem::kAccel_MarkerType ? "||" : "|";
        } else if (menu) {
            s += i->getLabel() ? i->getLabel() : "";
        } else {
            s += std::string(i->getLabel() ? i->getLabel() : "") + "=" +
                 std::to_string(i->getValue()) + "/" + std::to_string(i->getCommand());
        }
    }
    return s;
}

// A card's soft keys reach the application's layer: a command per labelled entry (its choice the
// engine event (argument, slot)), the empty positions left out, a marker after the first key,
// then the browser menu's divider and entries; an equal list keeps the layer's set, no entries
// still give the menu, and a call from outside the application changes nothing.
TEST_F(BrowserApp, TheCardsSoftKeysBecomeTheLayersSoftKeys) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    const std::string menu = "|| Bookmarks Add To Bookmarks Open Page Home History Save/View Items "
                             "Save this Page Saved Pages More Exit";
    NqMID* next = GlueMemNewFromBytes("Next", 5);
    NqMID* help = GlueMemNewFromBytes("Help", 5);
    const TVSoftKey keys[] = {{ptr_word(next), 0, 1, 4, 0, 0},
                              {0, 0, 2, 4, 0, 0}, // slot 2 not shown: an empty position
                              {ptr_word(help), 0, 3, 4, 0, 0}};
    NqSetCurrAppCtx(app->getAppCtx());
    TVSetSoftKeys(keys, 3);
    EXPECT_EQ(layer_keys(app), "Next=4/1 | Help=4/3 " + menu);
    NqSoftKeys* installed = app->NqViewLayer::getSoftKeys();
    TVSetSoftKeys(keys, 3);
    EXPECT_EQ(app->NqViewLayer::getSoftKeys(), installed); // equal entries: the set stays
    TVSetSoftKeys(keys, 1);
    EXPECT_EQ(layer_keys(app), "Next=4/1 " + menu);
    NqSetCurrAppCtx(0);
    TVSetSoftKeys(keys, 3); // not in the application's context: nothing
    EXPECT_EQ(layer_keys(app), "Next=4/1 " + menu);
    NqSetCurrAppCtx(app->getAppCtx());
    TVSetSoftKeys(nullptr, 0); // no entries: the divider and the menu
    EXPECT_EQ(layer_keys(app), menu);
    NqSetCurrAppCtx(0);
    GlueMemRelease(next);
    GlueMemRelease(help);
}

// The soft keys a page's opener hands over with the page join the card's and the menu's: a new
// entry at the end, a submenu of the same label merged into the menu's own, without changing
// the browser menu itself; each install starts from the menu again, so nothing doubles.
TEST_F(BrowserApp, TheOpenersSoftKeysMergeIntoTheCardsAndTheMenus) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    auto* more = new NqSoftKeys;
    more->addCommand(901, 0, 0, "Archive", nullptr, 4);
    auto* opener = new NqSoftKeys;
    opener->addCommand(900, 0, 0, "Reply", nullptr, 4);
    opener->addSubmenu(more, "More", nullptr, 4);
    more->Release();
    NqEvent* e = request(app, 2, [&](NqEvent* r) {
        r->addString("NqTovaroUrl", "http://example.test/child");
        r->addRefCnt("NqTovaroShowSoftkeys", opener);
    });
    opener->Release();
    send(app, e);
    run();
    NqMID* next = GlueMemNewFromBytes("Next", 5);
    const TVSoftKey keys[] = {{ptr_word(next), 0, 1, 4, 0, 0}};
    auto labels = [](const NqSoftKeys* set) {
        std::string s;
        for (const NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext)
            if (!i->isMarker())
                s += std::string(s.empty() ? "" : " ") + (i->getLabel() ? i->getLabel() : "");
        return s;
    };
    auto submenu = [](const NqSoftKeys* set, const char* label) -> const NqSoftKeys* {
        for (const NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext)
            if (i->dataIsSoftKeys() && i->getLabel() && !strcmp(i->getLabel(), label))
                return i->getSoftKeys();
        return nullptr;
    };
    NqSetCurrAppCtx(app->getAppCtx());
    std::string menuMore = labels(submenu(TVGetBrowserMenuSoftKeys(), "More"));
    ASSERT_FALSE(menuMore.empty());
    for (int round = 0; round < 2; round++) {
        TVSetSoftKeys(keys, 1);
        NqSoftKeys* layer = app->NqViewLayer::getSoftKeys();
        std::string top = labels(layer);
        EXPECT_EQ(top.substr(0, 5), "Next ");
        EXPECT_EQ(top.substr(top.size() - 11), " Exit Reply") << top;
        EXPECT_EQ(labels(submenu(layer, "More")), menuMore + " Archive");
        EXPECT_EQ(labels(submenu(TVGetBrowserMenuSoftKeys(), "More")), menuMore);
    }
    NqSetCurrAppCtx(0);
    GlueMemRelease(next);
}

} // namespace

namespace {

// The device dialogs on the application: one at a time (a second one is refused with
// "gDevDialogID == 0" while one shows), shown as a suite dialog, and gone once closed.
TEST_F(BrowserApp, OneDeviceDialogAtATime) {
    TVSetDeviceDialogHost(nullptr, nullptr);
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    NqSetCurrAppCtx(app->getAppCtx());
    uint32_t asserts = DevAssertCount();
    EXPECT_EQ(TVOpenDeviceDialog(0x20017, "Leave the secure page?"), 1);
    EXPECT_EQ(TVDeviceDialogShown(), 1);
    EXPECT_EQ(DevAssertCount(), asserts);
    EXPECT_EQ(TVOpenDeviceDialog(0x10050, "Out of memory"), 0);
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_STREQ(DevAssertLast().expression, "gDevDialogID == 0");
    TVCloseDeviceDialog();
    EXPECT_EQ(TVDeviceDialogShown(), 0);
    EXPECT_EQ(TVOpenDeviceDialog(0x10050, "Out of memory"), 1);
    TVCloseDeviceDialog();
    EXPECT_EQ(TVOpenDeviceDialog(0x50000, "no such type"), 0); // types 0 to 4 only
    EXPECT_EQ(TVDeviceDialogShown(), 0);
    NqSetCurrAppCtx(0);
    run();
}

// The phone brings the browser to the front for kind 2 only; another application stays in
// front for any other kind.
TEST_F(BrowserApp, ThePhoneRaisesTheBrowserForKindTwoOnly) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    const uint32_t browser = NqAppLauncher::GetFrontACID();
    ASSERT_NE(browser, 0u);
    NqAppLauncher::Launch("about", false, nullptr);
    run();
    const uint32_t other = NqAppLauncher::GetFrontACID();
    if (other == browser) GTEST_SKIP() << "no second application to put in front";
    for (int32_t kind : {0, 1, 3}) {
        TVPhoneRaiseBrowser(kind);
        run();
        EXPECT_EQ(NqAppLauncher::GetFrontACID(), other) << kind;
    }
    TVPhoneRaiseBrowser(2);
    run();
    EXPECT_EQ(NqAppLauncher::GetFrontACID(), browser);
}

// A URL the phone's download cannot resolve within the limit (or none) starts no download: no
// download sink listens afterwards.
TEST_F(BrowserApp, ThePhoneStartsNoDownloadOfAnUnresolvedUrl) {
    NqDownloadService_Start();
    EXPECT_EQ(TVPhoneStartDownload(nullptr, "http://host.invalid/"), 0);
    EXPECT_EQ(TVPhoneStartDownload(std::string(1100, 'a').c_str(), "http://host.invalid/d/"), 0);
    EXPECT_EQ(TVPhoneStartDownload(std::string(1100, 'a').c_str(), nullptr), 0);
    EXPECT_EQ(NqDownloadService_ListenerCount(), 0);
    NqDownloadService_Stop();
}

// An entry with a picture and no label is a soft key of its own, the picture decoded from the
// handle; one whose data is no picture and that has no label is an empty position.
TEST_F(BrowserApp, SoftKeysWithPicturesCarryThem) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    static const char kPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
        "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63"
        "\xf8\xcf\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49"
        "\x45\x4e\x44\xae\x42\x60\x82";
    NqMID* picture = GlueMemNewFromBytes(kPng, int32_t(sizeof kPng - 1));
    NqMID* junk = GlueMemNewFromBytes("not a picture", 13);
    NqMID* next = GlueMemNewFromBytes("Next", 5);
    const TVSoftKey keys[] = {{0, ptr_word(picture), 1, 4, 0, 0},
                              {0, ptr_word(junk), 2, 4, 0, 0},
                              {ptr_word(next), 0, 3, 4, 0, 0}};
    NqSetCurrAppCtx(app->getAppCtx());
    TVSetSoftKeys(keys, 3);
    NqSoftKeys* set = app->NqViewLayer::getSoftKeys();
    ASSERT_NE(set, nullptr);
    NqSKItem* first = set->first();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getLabel(), nullptr);
    ASSERT_NE(first->getImage(), nullptr);
    EXPECT_EQ(first->getCommand(), 1u);
    NqImageSize size{0, 0};
    EXPECT_TRUE(first->getImage()->getSize(&size));
    EXPECT_EQ(size.width, 2 << 16); // 16.16
    EXPECT_EQ(size.height, 2 << 16);
    EXPECT_EQ(layer_keys(app).substr(0, 17), "=4/1 | Next=4/3 |");
    NqSetCurrAppCtx(0);
    for (NqMID* m : {picture, junk, next})
        GlueMemRelease(m);
}

// The labels of the soft keys of the layer on top of the application (a dialog's once shown).
std::string top_keys(NqTovaroApp* app) {
    NqAppContainer* ac = app->getRootAC();
    NqViewLayer* top = ac ? ac->getTopLayer(nullptr) : nullptr;
    NqSoftKeys* keys = top ? top->getSoftKeys() : nullptr;
    std::string s;
    for (NqSKItem* i = keys ? keys->first() : nullptr; i; i = i->fNext)
        if (!i->isMarker() && !i->isSeparator() && i->getLabel())
            s += std::string(i->getLabel()) + ",";
    return s;
}

// A notice (type 1) and a question the page stays behind (type 3) carry the browser menu's
// entries after their actions; the other types carry their actions only.
TEST_F(BrowserApp, NoticesAndQuestionsOverThePageCarryTheBrowserMenu) {
    TVSetDeviceDialogHost(nullptr, nullptr);
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    struct Row {
        uint32_t kind;
        bool menu;
    };
    for (const Row& r :
         {Row{0x10050, true}, Row{0x30001, true}, Row{0x20017, false}, Row{0x00001, false}}) {
        SCOPED_TRACE(r.kind);
        NqSetCurrAppCtx(app->getAppCtx());
        ASSERT_EQ(TVOpenDeviceDialog(r.kind, "Over the page"), 1);
        NqSetCurrAppCtx(0);
        run();
        std::string keys = top_keys(app);
        EXPECT_NE(keys, "");
        EXPECT_EQ(keys.find("Bookmarks,") != std::string::npos, r.menu) << keys;
        EXPECT_EQ(keys.find("Exit,") != std::string::npos, r.menu) << keys;
        NqSetCurrAppCtx(app->getAppCtx());
        TVCloseDeviceDialog();
        NqSetCurrAppCtx(0);
        run();
    }
}

// Restart Browser: the input fields' remembered entries of the browser go (those of other
// contexts stay); the engine, its queue drained first, is stopped and started once on the
// application's loop, not inside the menu's call, and goes home as on a first showing.
TEST_F(BrowserApp, RestartDrainsStopsAndStartsTheEngineAndForgetsTheBrowsersEntries) {
    NqTovaroApp* app = launch();
    ASSERT_NE(app, nullptr);
    app->visibilityChanged(true);
    run();
    auto* browser = new NqEntryHistory("name", kInputAutofillStore, 0);
    auto* other = new NqEntryHistory("name", "te_other", 0);
    ASSERT_TRUE(browser->Add("Alice") && other->Add("Bob"));
    browser->Release();
    other->Release();
    engine_.post(kEvNothing, 0);
    engine_.post(kEvNothing, 0);
    NaBrowserMenu::GluePage()->act(NaBrowserMenuPage::kRestart);
    EXPECT_EQ(engine_.shutdowns, 0); // not inside the call
    size_t posted = engine_.posted.size();
    run();
    EXPECT_EQ(engine_.shutdowns, 1);
    EXPECT_EQ(engine_.inits, 2);
    EXPECT_EQ(engine_.queuedAtShutdown, 0u);
    bool home = false;
    for (size_t i = posted; i < engine_.posted.size(); i++)
        home |= engine_.posted[i] == std::make_pair(uint16_t(kEvFocus), uint32_t(2));
    EXPECT_TRUE(home);
    EXPECT_TRUE(TVEngineStarted());
    NqEntryHistory again("name", kInputAutofillStore, 0), kept("name", "te_other", 0);
    EXPECT_EQ(again.Entries().count(), 0);
    EXPECT_EQ(kept.Entries().count(), 1);
    // Without a browser application nothing is restarted.
    NqAppLauncher::QuitAllForShutdown();
    run();
    TVRestartEngine();
    run();
    EXPECT_EQ(engine_.inits, 2);
}

} // namespace
