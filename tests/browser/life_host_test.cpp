// The initialisation levels and the life cycle: objects started and stopped by level, the four
// groups' sequences with their checks, exceptions during a group's start, the revision check,
// the deferred start-up records, and the download entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/engine/framework/push/push.h"
#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/core/nq_download.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_life.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "tests/browser/net/recording_proxy.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/dev_revisions.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

// An object of a level that logs its Init ("+name") and Terminate ("-name"); Init throws the
// armed code once.
class Logged : public NqInitObject {
  public:
    Logged(int32_t level, const char* name) : NqInitObject(level), fName(name) {}
    void Init() override {
        calls().push_back(std::string("+") + fName);
        if (fThrow) {
            int32_t code = fThrow;
            fThrow = 0;
            NqThrow(fType, code);
        }
    }
    void Terminate() override { calls().push_back(std::string("-") + fName); }
    int32_t fThrow = 0;
    const char* fType = kNqExceptionType;

  private:
    const char* fName;
};

// Constructed before anything starts, as the suite's statics are; two of level 2004 (kService)
// in this order.
Logged gFile(NqInitObject::kFile, "file");
Logged gServiceA(NqInitObject::kService, "serviceA");
Logged gServiceB(NqInitObject::kService, "serviceB");
Logged gBookmark(NqInitObject::kBookmark, "bookmark");
Logged gApp(4500, "app");

// The host file layer keeps its files in the suite's heap, which does not outlive a test: the
// alert list's database (opened when the toolkit starts) goes before the core stops.
class DropAlerts : public NqInitObject {
  public:
    DropAlerts() : NqInitObject(1500) {}
    void Terminate() override { NqDB::Delete("alerts"); }
} gDropAlerts;

// Deferred start-up records made before the first InitToLevel.
std::vector<int>& deferred_runs() {
    static std::vector<int> runs;
    return runs;
}
void record_run(void* argument) {
    deferred_runs().push_back(int(reinterpret_cast<intptr_t>(argument)));
}
NqInitDeferred gFirstRecord, gSecondRecord;
struct DeferBeforeStart {
    DeferBeforeStart() {
        NqInitObject::DeferUntilInit(&gFirstRecord, record_run, reinterpret_cast<void*>(1));
        NqInitObject::DeferUntilInit(&gSecondRecord, record_run, reinterpret_cast<void*>(2));
    }
} gDeferBeforeStart;

std::string joined() {
    std::string s;
    for (const std::string& c : calls())
        s += (s.empty() ? "" : " ") + c;
    calls().clear();
    return s;
}

class Life : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(NqInitObject::IsIdle());
        calls().clear();
        asserts_ = DevAssertCount();
    }
    void TearDown() override {
        EXPECT_TRUE(NqInitObject::IsIdle()) << "a test left the suite started";
        EXPECT_EQ(DevMemTotal, 0u) << "device memory not given back";
    }
    uint32_t new_asserts() {
        uint32_t n = DevAssertCount() - asserts_;
        asserts_ = DevAssertCount();
        return n;
    }
    void start_all() {
        for (int32_t g = 0; g <= 3; g++)
            ASSERT_EQ(nqi_life_Start(g), 0) << "group " << g;
    }
    uint32_t asserts_ = 0;
};

// Runs first: the records queued by static constructors run at the first InitToLevel.
TEST_F(Life, DeferredStartupRunsAtTheFirstLevelNewestFirstAndAtOnceAfterwards) {
    EXPECT_TRUE(deferred_runs().empty());
    ASSERT_EQ(nqi_life_Start(0), 0);
    EXPECT_EQ(deferred_runs(), (std::vector<int>{2, 1}));
    NqInitDeferred late;
    NqInitObject::DeferUntilInit(&late, record_run, reinterpret_cast<void*>(3));
    EXPECT_EQ(deferred_runs(), (std::vector<int>{2, 1, 3})); // at once while running
    nqi_life_Stop(0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Life, GroupsStartUpwardsAndStopDownwardsWithEveryCheckHolding) {
    ASSERT_EQ(nqi_life_Start(0), 0);
    EXPECT_TRUE(NqConfigSetInt("tmp:started", 1)); // the configuration service runs
    EXPECT_TRUE(NqConfigSetInt("browser:started", 1));
    EXPECT_TRUE(NqEvent_Started());
    EXPECT_TRUE(NqMemoryManager_Running());
    EXPECT_EQ(NqInitObject::LastLevel(), NqInitObject::kLastCore);
    for (int32_t g = 1; g <= 3; g++)
        ASSERT_EQ(nqi_life_Start(g), 0);
    EXPECT_EQ(joined(), "+file +serviceA +serviceB +bookmark +app");
    EXPECT_EQ(NqInitObject::GetState(), NqInitObject::kShutdown_state);
    // The applications' start launched the root and the magic containers; their stop quits
    // every application and gives every context back.
    EXPECT_NE(NqAppLauncher::GetFrontACID(), 0u);
    EXPECT_EQ(NqAppLauncher::GetFrontACID(), NqAppLauncher::GetRootACID());
    EXPECT_NE(NqAppLauncher::GetMagicACID(), 0u);
    EXPECT_EQ(NqAppCtx_IdMap(), 7u);
    nqi_life_Stop(3);
    EXPECT_TRUE(NqAppContainerList::IsEmpty());
    EXPECT_EQ(NqAppCtx_IdMap(), 1u);
    for (int32_t g = 2; g >= 0; g--)
        nqi_life_Stop(g);
    EXPECT_EQ(joined(), "-app -bookmark -serviceB -serviceA -file");
    EXPECT_FALSE(NqEvent_Started());
    EXPECT_FALSE(NqMemoryManager_Running());
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// The last step of the applications' start is the common dialogs' start: their event type is
// registered before any application waits for a dialog's answer. The toolkit's stop releases
// the current skin and reports one that something still holds.
TEST_F(Life, TheCommonDialogsStartLastAndTheSkinsStopReleasesTheCurrentSkin) {
    for (int32_t g = 0; g <= 2; g++)
        ASSERT_EQ(nqi_life_Start(g), 0);
    uint16_t type = 0;
    EXPECT_FALSE(NqEvent::LookupType("common-dialog", &type));
    ASSERT_EQ(nqi_life_Start(3), 0);
    ASSERT_TRUE(NqEvent::LookupType("common-dialog", &type));
    EXPECT_EQ(NqCommonDialog::EventType(), type);
    NqUISkin* held = NqUISkin::GetCurrent();
    ASSERT_NE(held, nullptr);
    for (int32_t g = 3; g >= 1; g--)
        nqi_life_Stop(g);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "gCurrSkin == nil || gCurrSkin->refcnt() == 1");
    NqUISkin::Release(held); // the last reference
    nqi_life_Stop(0);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

TEST_F(Life, StopOfGroupThreeThenTwoResumesWhereTheLastStopEnded) {
    start_all();
    calls().clear();
    nqi_life_Stop(3);
    EXPECT_EQ(joined(), "-app");
    nqi_life_Stop(2);
    EXPECT_EQ(joined(), "-bookmark");
    // Starting the toolkit again after the partial stop starts only what stopped.
    ASSERT_EQ(nqi_life_Start(2), 0);
    EXPECT_EQ(joined(), "+bookmark");
    nqi_life_Stop(2);
    nqi_life_Stop(1);
    nqi_life_Stop(0);
    EXPECT_EQ(joined(), "-bookmark -serviceB -serviceA -file");
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// Group 1 first starts everything up to its end; group 0 then finds the levels passed.
TEST_F(Life, GroupOneBeforeGroupZeroStartsTheCoreObjectsAndReportsTheLevels) {
    NqExceptions_Init();
    ASSERT_EQ(nqi_life_Start(1), 0);
    EXPECT_EQ(joined(), "+file +serviceA +serviceB");
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression << " " << DevAssertLast().file;
    ASSERT_EQ(nqi_life_Start(0), 0);
    EXPECT_GT(new_asserts(), 0u);
    EXPECT_STREQ(DevAssertLast().expression, "end > gLastLevel");
    EXPECT_EQ(joined(), ""); // nothing started twice
    nqi_life_Stop(1);
    nqi_life_Stop(0);
    EXPECT_EQ(joined(), "-serviceB -serviceA -file");
}

// An object whose Init never ran is passed over by a stop from the running state.
TEST_F(Life, StopFromTheRunningStateTerminatesOnlyStartedObjects) {
    ASSERT_EQ(nqi_life_Start(0), 0);
    ASSERT_EQ(nqi_life_Start(1), 0);
    EXPECT_EQ(joined(), "+file +serviceA +serviceB");
    nqi_life_Stop(1);
    nqi_life_Stop(0);
    EXPECT_EQ(joined(), "-serviceB -serviceA -file");
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

TEST_F(Life, ExceptionsDuringAStartMapToCodesAndKeepWhatStarted) {
    struct Case {
        const char* type;
        int32_t code;
        int32_t result;
    } cases[] = {{"S32", 1, -2}, {"S32", 4, -3},    {"S32", 7, -4}, {"S32", 8, -5},
                 {"S32", 9, -6}, {"S32", 5000, -1}, {"XYZ", 1, 0}};
    for (const Case& c : cases) {
        gServiceB.fThrow = c.code;
        gServiceB.fType = c.type;
        ASSERT_EQ(nqi_life_Start(0), 0);
        EXPECT_EQ(nqi_life_Start(1), c.result) << c.type << " " << c.code;
        EXPECT_EQ(NqExceptions_GetTopFrame(), 0u); // the group's frame is gone
        EXPECT_EQ(joined(), "+file +serviceA +serviceB");
        nqi_life_Stop(1);
        nqi_life_Stop(0);
        EXPECT_EQ(joined(), "-serviceB -serviceA -file");
    }
    gServiceB.fType = kNqExceptionType;
    // Out of memory while the core group starts.
    gFile.fThrow = kNqErrOutOfMemory;
    EXPECT_EQ(nqi_life_Start(0), -2);
    nqi_life_Stop(0);
    EXPECT_EQ(joined(), "+file -file");
    // A group outside 0-3.
    ASSERT_EQ(nqi_life_Start(0), 0);
    EXPECT_EQ(nqi_life_Start(4), -1);
    nqi_life_Stop(4); // does nothing
    nqi_life_Stop(0);
    EXPECT_EQ(joined(), "+file -file");
}

TEST_F(Life, RevisionMismatchIsPrintedPairByPairAndTheGroupStartsAnyway) {
    DevPrintClear();
    ASSERT_EQ(nqi_life_CheckAndStart(0, DEV_INTERFACE_REVISIONS, ""), 0);
    EXPECT_STREQ(DevPrintCaptured(), "");
    nqi_life_Stop(0);
    EXPECT_EQ(new_asserts(), 0u);

    std::string device = DEV_INTERFACE_REVISIONS;
    size_t at = device.find("ievent$Revision: #1 $");
    ASSERT_NE(at, std::string::npos);
    device.replace(at, strlen("ievent$Revision: #1 $"), "ievent$Revision: #7 $");
    gDevResetPending = 1;
    ASSERT_EQ(nqi_life_CheckAndStart(0, device.c_str(), "DEBUG"), 0);
    EXPECT_STREQ(DevPrintCaptured(), "\nHeader version mismatch.\n  Device   !=   Client\n"
                                     "  \"ievent.h#7\" != \"ievent.h#1\"\n");
    EXPECT_EQ(new_asserts(), 2u);
    EXPECT_STREQ(DevAssertLast().expression, "Mismatched build defines");
    EXPECT_EQ(gDevResetPending, 0); // the debug stop dropped the pending reset
    EXPECT_TRUE(NqEvent_Started()); // started all the same
    nqi_life_Stop(0);

    // A shorter device list: the missing entries are printed against nothing.
    DevPrintClear();
    ASSERT_EQ(nqi_life_CheckAndStart(0, "devlayer$Revision: #1 $", ""), 0);
    EXPECT_NE(strstr(DevPrintCaptured(), "  \"\" != \"devloop.h#1\"\n"), nullptr);
    EXPECT_EQ(strstr(DevPrintCaptured(), "devlayer.h"), nullptr); // equal entries are not
    nqi_life_Stop(0);
    new_asserts();
}

// --- download entry points ----------------------------------------------------------------

class QuitSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        messages.push_back(NqAppEvent::GetMessage(e));
        return true;
    }
    std::vector<int32_t> messages;
};

std::vector<std::pair<int32_t, intptr_t>>& listened() {
    static std::vector<std::pair<int32_t, intptr_t>> log;
    return log;
}
void listener(int32_t code, void* user) {
    listened().push_back({code, reinterpret_cast<intptr_t>(user)});
}

TEST_F(Life, DownloadsStartThroughASinkThatIsNeverLeaked) {
    ASSERT_EQ(nqi_life_Start(0), 0);
    ASSERT_EQ(nqi_life_Start(1), 0);
    NqDownloadService_Start();
    EXPECT_FALSE(NqStartDownloadCString(nullptr, nullptr, 10));
    // A download sink enters the listener list while it lives: none is left after a start
    // that could not run (a local file, a scheme other than http).
    for (const char* url : {"file:///sys/secret", "ftp://host/b", "/sys/x"}) {
        NqMID* mid = NqMidFromCString(url, kNqMemSeverityFatal);
        EXPECT_FALSE(NqStartDownload(mid, nullptr, 42)) << url;
        EXPECT_EQ(NqMidGetRefs(mid), 1) << url;
        NqMidUnref(mid);
        EXPECT_EQ(NqDownloadService_ListenerCount(), 0) << url;
    }
    // An http download runs as a transfer; stopping all downloads cancels it and the sink goes
    // with its transfer, its URL reference with it.
    NqMID* mid = NqMidFromCString("http://host.invalid/a.jar", kNqMemSeverityFatal);
    EXPECT_TRUE(NqStartDownload(mid, nullptr, 42));
    EXPECT_EQ(NqDownloadService_ListenerCount(), 1);
    EXPECT_EQ(NqMidGetRefs(mid), 2);
    NqDownloadServiceBroadcast();
    while (NqEvent_DispatchOne()) {
    }
    EXPECT_EQ(NqDownloadService_ListenerCount(), 0);
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    NqMidUnref(mid);
    NqDownloadService_Stop();
    nqi_life_Stop(1);
    nqi_life_Stop(0);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

TEST_F(Life, BroadcastCallsListenersThenAsksEverySinkToQuit) {
    ASSERT_EQ(nqi_life_Start(0), 0);
    ASSERT_EQ(nqi_life_Start(1), 0);
    while (NqEvent_DispatchOne()) { // the start events of the modules that registered procedures
    }
    listened().clear();
    NqDownloadServiceBroadcast(); // nothing registered: nothing happens
    EXPECT_TRUE(listened().empty());
    EXPECT_EQ(gMsgCount, 0);

    QuitSink* a = new QuitSink;
    QuitSink* b = new QuitSink;
    NqDownloadService_AddListener(listener, reinterpret_cast<void*>(11));
    NqDownloadService_AddListener(listener, reinterpret_cast<void*>(22));
    NqDownloadService_AddSinkID(a->getSinkID());
    NqDownloadService_AddSinkID(b->getSinkID());
    NqDownloadServiceBroadcast();
    EXPECT_EQ(listened(), (std::vector<std::pair<int32_t, intptr_t>>{{2, 11}, {2, 22}}));
    EXPECT_EQ(gMsgCount, 2);
    while (NqEvent_DispatchOne()) {
    }
    EXPECT_EQ(a->messages, std::vector<int32_t>{NqAppEvent::kRequestQuit});
    EXPECT_EQ(b->messages, std::vector<int32_t>{NqAppEvent::kRequestQuit});
    a->Release();
    b->Release();
    nqi_life_Stop(1);
    nqi_life_Stop(0);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// The push service's levels: the session-initiation listener exists from level 2012 to its stop
// and hands a whole push to the session-initiation application, acknowledged with result 0.
std::string g_push_seen;
void push_seen(const char* line) {
    g_push_seen += std::string(line) + ";";
}

TEST_F(Life, TheSessionInitiationListenerRunsWithThePushService) {
    PushSetObserver(push_seen);
    EXPECT_EQ(NqNetPushSessionInitListener(), nullptr);
    ASSERT_EQ(nqi_life_Start(0), 0);
    ASSERT_EQ(nqi_life_Start(1), 0);
    ASSERT_NE(NqNetPushSessionInitListener(), nullptr);
    EXPECT_EQ(NqNetPush::ListenerCount(), 1);
    engine_standin_reset_log();
    NqNetProxyInstance* proxy = recording_proxy_new(0); // the proxy the pushes come through
    ASSERT_NE(proxy, nullptr);
    for (const char* appId : {"x-wap-application:push.sia", "1", "0x1"}) {
        MimeHeaderList* headers = MimeHeaderNew();
        MimeHeaderAdd(headers, "X-Wap-Application-Id", appId);
        NqMID* data = NqMidNew(5);
        EXPECT_EQ(NqNetPush::Dispatch(proxy, 7, headers, data, true, nullptr),
                  NqNetPush::kAckPending)
            << appId;
        while (NqEvent_DispatchOne()) {
        }
        // Five bytes without a content type are no session initiation: nothing starts.
        EXPECT_EQ(g_push_seen, "sia refused: not application/vnd.wap.sia;") << appId;
        g_push_seen.clear();
        EXPECT_STREQ(recording_proxy_log(proxy), "push 7 0;") << appId;
        recording_proxy_clear_log(proxy);
        engine_standin_reset_log();
    }
    ProxyRelease(proxy);
    PushSetObserver(nullptr);
    nqi_life_Stop(1);
    EXPECT_EQ(NqNetPushSessionInitListener(), nullptr);
    EXPECT_EQ(NqNetPush::ListenerCount(), 0);
    nqi_life_Stop(0);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// The loop's step: idle before events start, busy while the system queue holds events.
TEST_F(Life, LoopStepIsIdleUntilEventsStartAndBusyWhileEventsWait) {
    EXPECT_EQ(NqEvent_Step(), 1);
    ASSERT_EQ(nqi_life_Start(0), 0);
    QuitSink* s = new QuitSink;
    NqEvent::Post(new NqAppEvent(NqAppEvent::kResume, s->getSinkID()));
    NqEvent::Post(new NqAppEvent(NqAppEvent::kRequestQuit, s->getSinkID()));
    EXPECT_EQ(NqEvent_Step(), 0);
    EXPECT_EQ(NqEvent_Step(), 0);
    EXPECT_EQ(NqEvent_Step(), 1);
    EXPECT_EQ(s->messages, (std::vector<int32_t>{NqAppEvent::kResume, NqAppEvent::kRequestQuit}));
    s->Release();
    nqi_life_Stop(0);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// The views' stop frees the handset's widget command list, so a restarted suite reads the
// handset description into an empty list instead of keeping the commands of the last run.
TEST_F(Life, TheViewsStopFreesTheHandsetsWidgetCommands) {
    start_all();
    int32_t handset = NqWidget::GetDefaultSoftKeyCmds()->count();
    const char* markup = "<softkey-cmds><cmd command='select' intent='18'/></softkey-cmds>";
    {
        NqRODom dom(markup, int32_t(strlen(markup)), nullptr, true);
        NqWidget::ParseSoftkeyCmds(nullptr, &dom, dom.getRootNode());
    }
    EXPECT_EQ(NqWidget::GetDefaultSoftKeyCmds()->count(), handset + 1);
    for (int32_t g = 3; g >= 0; g--)
        nqi_life_Stop(g);
    EXPECT_EQ(NqWidget::GetDefaultSoftKeyCmds()->count(), 0);
    start_all();
    EXPECT_EQ(NqWidget::GetDefaultSoftKeyCmds()->count(), handset);
    for (int32_t g = 3; g >= 0; g--)
        nqi_life_Stop(g);
    joined();
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// The applications' pack stays open between texts, and goes before the resources stop: a
// stop with it still open would be reported ("resources still open at shutdown").
TEST_F(Life, TheApplicationsPackIsKeptWhileRunningAndLetGoByTheStop) {
    for (int round = 0; round < 2; round++) {
        start_all();
        {
            NqString back; // gone before its heap ends
            NqAppText(17015, &back);
            EXPECT_STREQ(back.text(), "Back");
        }
        NqResources* a = NqAppResourcesOpen();
        NqResources* b = NqAppResourcesOpen();
        EXPECT_EQ(a, b) << "one pack while running";
        if (a) a->Release();
        if (b) b->Release();
        for (int32_t g = 3; g >= 0; g--)
            nqi_life_Stop(g);
        joined();
        EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
    }
}

} // namespace
