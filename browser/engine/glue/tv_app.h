// The browser application: the suite application that owns the engine and runs its steps on
// the event-loop thread (one per pump event, a burst after a key, a drain before quitting),
// turns suite events into engine events, serves the browser's service requests and keeps the
// stacks other applications push onto the browser. Beside it the engine binding: start and stop
// of the engine, its one suite timer, the wake-up of the pump and the "tovaro-event" type.
#pragma once

#include <cstdint>

#include "browser/apps/history/NaHistory.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_key_helper.h"
#include "browser/framework/view/NqApplication.h"

class NqMetaData;
class NqRefCnt;
class NqString;
class NqServiceEvent;
class NqSoftKeys;
class NqCanvas;
class TVViewMessage;
struct NqMID;

// What the application uses of the engine core. The engine's own entry points unless a test
// gives a table of its own (TVSetEngineOps).
struct TVEngineOps {
    void (*init)(int32_t first, int32_t second, const char* text);
    void (*shutdown)();
    int32_t (*idle)();                          // one step: 1 when idle afterwards
    int16_t (*post)(uint16_t type, uint32_t code); // 0 when queued
    int32_t (*queuesEmpty)();
    int32_t (*purgeStep)(); // frees what it can of the engine's caches: 1 when it freed some
};
void TVSetEngineOps(const TVEngineOps* ops); // null: the engine's own
const TVEngineOps* TVGetEngineOps();
const TVEngineOps* TVEngineOwnOps(); // tv_engine_ops.cpp

class NqTovaroApp : public NqApplication {
  public:
    static NqApplication* Create(); // null when the engine cannot start
    ~NqTovaroApp() override;

    bool HandleEvent(NqEvent* event) override;
    bool onKey(NqEvent* keyEvent) override;
    bool handleAppEvent(uint16_t message, NqEvent* event) override;
    bool handleException(int32_t value) override;
    bool setSize(int32_t width, int32_t height) override; // the page view takes the same size
    void onDraw(NqCanvas* canvas) override; // the browser background below the page
    bool allowQuitKeys() override;
    bool moveFocus(bool forward) override;
    bool handleBack() override;
    void onVisibleInTreeChanged(bool shown) override;
    void visibilityChanged(bool shown);

    bool handleKeyEvent(NqEvent* event);
    bool handleServiceRequest(NqEvent* event);
    void postTovaroEvent();
    bool handleTovaroEvent(NqEvent* event);
    void drainEngineOnQuit();
    void popViewMessage();
    void popShowSoftKeys();
    bool canQuit() const { return !fLeftExitBlocked; }
    // Sets the title text (null: none) and whether a title is wanted.
    void setTitleText(const char* text);
    // The title a document's title (or null) gives: none while titles are off, else the top
    // pushed title, else the default, else " ".
    void applyTitleSetting(const char* defaultTitle);
    const char* topTitle() const;
    const char* launchUrl() const;
    bool inStep() const { return fInStep; }
    uint32_t topSoftKeyReceiver() const;
    // The soft keys of the view message on top (the menu of the card's soft keys), or null.
    NqSoftKeys* topPushedSoftKeys() const;
    // The soft keys the request that opened the current page asked to show (its
    // "NqTovaroShowSoftkeys" set), or null.
    NqSoftKeys* topShowSoftKeys() const;
    NqRefCnt* browserMenu() const { return fBrowserMenu; } // the NaBrowserMenu, or null

    // What the application's state shows (for the host tool and the control verb).
    bool started() const { return fStarted; }
    uint32_t stepsRun() const { return fSteps; }
    bool goHomeOnShow() const { return fGoHomeOnShow; }
    bool stepPending() const { return fStepPending; }
    int32_t titleCount() const { return fTitles.count(); }
    int32_t viewMessageCount() const { return fViewMsg.count(); }
    // The receiver of the soft keys the newest view message pushed (0 none).
    uint32_t topSoftKeyReceiver() {
        return fSoftKeyOverrideReceiverID.empty() ? 0 : fSoftKeyOverrideReceiverID.top();
    }
    const TVViewMessage* topViewMessage() { return fViewMsg.empty() ? nullptr : fViewMsg.top(); }
    int32_t softKeyCount() const { return fSoftKeys.count(); }
    int32_t showSoftKeyCount() const { return fShowSoftKeys.count(); }
    uint8_t historyCounter() const { return fHistoryCount; }
    uint32_t historyCommits() const { return fHistoryCommits; }
    int32_t lastBurst() const { return fLastBurst; } // steps of the last key's burst
    int32_t lastDrain() const { return fLastDrain; } // steps of the last drain

  private:
    NqTovaroApp();
    bool init();
    void startEngine();
    bool step(); // one engine step: true when it leaves work
    void stepAndWake();
    bool handleCustomEvent(NqEvent* event);
    void restartEngine();
    void handleHistoryNotice(NqEvent* event);
    void configChanged(const char* key);
    static bool KeyAction(uint16_t key, uint16_t action, int32_t kind, uint32_t context);
    void pushTitle(const char* text);
    void setLaunchUrl(const char* url);
    static void wake();
    void commitHistory();

    NqCriticalSection fStepLock;
    NqKeyHandlerHelper fKeyTracker{};
    NqString* fLaunchUrl = nullptr;
    NqTArray<NqString*> fTitles;
    NqTArray<NqRefCnt*> fSoftKeys;
    NqTArray<uint32_t> fSoftKeyOverrideReceiverID;
    NqTArray<TVViewMessage*> fViewMsg; // the view messages, the newest on top
    NqTArray<NqRefCnt*> fShowSoftKeys;
    NqView* fPageView = nullptr; // the page view (the last child), made at the start
    NqRefCnt* fBrowserMenu = nullptr;
    // Keeps the shared history (and the visits queued with it) while the application lives.
    NaHistoryHolder fHistory;
    uint32_t fSteps = 0;
    uint32_t fHistoryCommits = 0;
    int32_t fLastBurst = 0;
    int32_t fLastDrain = 0;
    bool fInStep = false;
    bool fEventStepped = false; // the event ran its step already (a pump event)
    bool fNoLeftKeyExit = false;
    bool fLeftExitBlocked = false;
    bool fGoHomeOnShow = false;
    bool fRelayoutDue = false;
    bool fTitleWanted = false;
    bool fStepPending = false;
    bool fStarted = false;
    bool fQuitting = false;
    bool fShown = false;
    uint8_t fHistoryCount = 0;
};

// The current browser application (null when none), read under the glue mutex.
NqTovaroApp* TVCurrentBrowserApp();
// Told of each title the layout hands to TVApplyTitleSetting (null: none), for the tests.
using TVTitleListener = void (*)(const char* title);
void TVSetTitleListener(TVTitleListener listener);
bool TVBrowserIsActive();
const char* TVGetLaunchUrl();
void TVNoteHistoryChange();
void TVPostBrowserKey(uint16_t key); // keys 242 and 243 of the browser menu
// The engine stops and starts again on the browser application's loop (never inside an engine
// step), then goes to the home page as on a first start (the browser menu's Restart Browser).
// Nothing without a browser application.
void TVRestartEngine();
// The browser menu's soft keys, refreshed (null without a browser application or menu), its
// sink, and the menu opened as a soft-key popup.
NqSoftKeys* TVGetBrowserMenuSoftKeys();
uint32_t TVGetBrowserMenuSink();
void TVShowBrowserMenu();
void TVRefreshBrowserMenuStates(); // on the application's own context
void TVPostBrowserMenuStates();    // from another context
void TVShowBrowserMenuFromDialog(); // TVShowBrowserMenu when a browser application runs
void TVPopViewMessage();
// A message's form (its "mmsform:" link) handed back with the page's URL and variables: to the
// receiver of the message's soft keys when there is one, else to the service of the link's
// scheme (tv_mms.cpp). 1.
int32_t TVPostMmsRequest(NqMID* pageUrl, NqMID* linkUrl, NqMID* variables);
// The page variables as the parameter list "varsData" (one string per name), the caller's.
NqMetaData* TVMakeVarsData(NqMID* variables);
// The engine's memory back to the suite: what the engine's purge steps freed (bytes).
int32_t TVPurgeEngine(int32_t wanted);
int32_t TVMemoryReclaimer(int32_t wanted, int32_t level, void* user);

// The engine binding.
extern uint16_t gNqTovaroEvent; // the type number of "tovaro-event", 0 before registration
void TVRegisterTovaroEvent();
bool TVIsTovaroEvent(const NqEvent* event);
void TVSetBrowserTarget(uint32_t sink);
uint32_t TVGetBrowserTarget();
void TVBrowserStart(NqTovaroApp* app);
void TVBrowserStop();
bool TVEngineStarted();
void TVRequestBrowserQuit();
void TVBrowserExit();

// The glue's start and stop (the init object's Init and Terminate; the tests call them).
void TVGlueStart();
void TVGlueStop();

// Debug counters the tests read: wake requests, key reports (key * 2 + handled, oldest first),
// the engine timer's delay while scheduled (-1 while not) and how often it was scheduled, the
// steps that ended with a handle locked by the engine.
struct TVAppDebug {
    int32_t wakes;
    int32_t keyReportCount;
    uint32_t keyReports[64];
    int32_t timerDelay;
    int32_t timerSchedules;
    uint32_t timerId;
};
const TVAppDebug* tv_app_debug();
void tv_app_debug_reset();

// The pump's share that the engine reaches (tv_pump.cpp): the key the application waits on
// (setting one clears the verdict), the engine's verdict, and what a wake-up runs.
void TVSetPendingKey(uint16_t key);
uint16_t TVPendingKey();
int32_t TVKeyConsumed();
void TVSetWakeProc(void (*wake)());
