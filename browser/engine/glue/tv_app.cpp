// The browser application: event dispatch, the pump of engine steps, keys and their burst of
// steps, the service requests, the stacks other applications push, history notices, showing,
// hiding and quitting.
#include "browser/engine/glue/tv_app.h"

#include <initializer_list>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/engine/glue/tv_control.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/glue/tv_page_view.h"
#include "browser/engine/glue/tv_painter.h"
#include "browser/engine/glue/tv_viewmsg.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "ruda/arm/cpu.h"

volatile uint8_t gTVBrowserAppExists;

namespace {

constexpr int32_t kKeyBurst = 15;   // steps after a key until the engine reports it
constexpr int32_t kQuitDrain = 401; // steps to drain the engine before quitting
constexpr uint16_t kBareType = 32;  // straight to the base handler, no step
constexpr char kHome[] = "device:home";

const char* const kConfigKeys[] = {"ui:font.text-size", "browser:text.wrap",
                                   "browser:scroll.pixels", "browser:proxy.",
                                   "browser:disable.title"};

const NqKeyRange kDigitKeys[] = {{48, 57, 1, 2, 3}, {0, 0, 0, 0, 0}};

NqTovaroApp* gApp;           // the current browser application
NqCriticalSection gGlueLock; // guards gApp against other applications' threads

struct GlueLock {
    GlueLock() { gGlueLock.enter(); }
    ~GlueLock() { gGlueLock.leave(); }
};

int16_t post(uint16_t type, uint32_t code) {
    return TVGetEngineOps()->post(type, code);
}

// A new engine handle holding the text and its NUL.
NqMID* text_mid(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

// A block of 32-bit words for the engine, filled from words (the first word's low half may be a
// 16-bit value as the record wants it).
NqMID* word_block(const uint32_t* words, int32_t count) {
    NqMID* block = GlueMemAlloc(count * 4, 0);
    auto* p = static_cast<uint32_t*>(GlueMemLock(block));
    if (p)
        for (int32_t i = 0; i < count; i++)
            p[i] = words[i];
    GlueMemUnlock(block);
    return block;
}

// A handle parameter of the request with a reference of the block's own (0 when absent).
NqMID* retained_mid(NqEvent* e, const char* name) {
    NqMID* mid = e->findMid(name);
    if (mid) GlueMemRetain(mid);
    return mid;
}

template <typename T> void push(NqTArray<T>& stack, const T& value) {
    stack.Append(value);
}

template <typename T> T pop(NqTArray<T>& stack) {
    T value = stack.top();
    stack.RemoveAt(stack.count() - 1);
    return value;
}

} // namespace

// The records the application hands to the engine.
struct TVLaunchRecord { // event 98
    uint16_t kind;      // 9
    uint16_t pad;
    uint32_t url, provider, appId;
};
static_assert(sizeof(TVLaunchRecord) == 16);
struct TVPostRecord { // event 130
    uint8_t flags;    // bit 0 spawn, bit 1 multipart
    uint8_t pad[3];
    uint32_t url, variables, postData;
};
static_assert(sizeof(TVPostRecord) == 16);
struct TVGetRecord { // event 131
    uint8_t flags;   // bit 0 spawn
    uint8_t pad[3];
    uint32_t url, variables;
};
static_assert(sizeof(TVGetRecord) == 12);

// --- the current application -----------------------------------------------------------------

namespace {
TVTitleListener gTitleListener;
} // namespace

void TVSetTitleListener(TVTitleListener listener) {
    gTitleListener = listener;
}

// A document's title (null: none) as the layout found it: the running application shows what
// its title setting makes of it.
void TVApplyTitleSetting(const char* title) {
    if (gTitleListener) gTitleListener(title);
    if (NqTovaroApp* app = TVCurrentBrowserApp()) app->applyTitleSetting(title);
}

// The application draws its view again at the next turn of its loop (the engine asks from
// inside its own step, which must not draw).
void TVAppRedraw() {
    if (NqTovaroApp* app = TVCurrentBrowserApp()) app->postInvalidate(nullptr);
}

NqTovaroApp* TVCurrentBrowserApp() {
    GlueLock lock;
    return gApp;
}

bool TVBrowserIsActive() {
    return TVCurrentBrowserApp() != nullptr;
}

const char* TVGetLaunchUrl() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    return app ? app->launchUrl() : nullptr;
}

void TVNoteHistoryChange() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app || !gNqTovaroEvent) return;
    NqEvent* e = new NqEvent(gNqTovaroEvent, app->getSinkID());
    e->setFast16(1);
    NqEvent::Post(e);
}

void TVPostBrowserKey(uint16_t key) {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app || (key != 242 && key != 243)) return;
    NqEvent::Post(new NqCmdEvent(key, 1, app->getSinkID()));
}

namespace {
constexpr char kRestartParam[] = "TVRestartEngine";
constexpr char kMenuStatesParam[] = "TVMenuStates";
} // namespace

// Another context (the control verbs) changed what the browser menu shows: the application
// brings its soft keys up to date on its own context.
void TVPostBrowserMenuStates() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app) return;
    auto* e = new NqEvent(kCustom_NqEvent, app->getSinkID());
    e->addBool(kMenuStatesParam, true);
    NqEvent::Post(e);
}

void TVRestartEngine() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app) return;
    auto* e = new NqEvent(kCustom_NqEvent, app->getSinkID());
    e->addBool(kRestartParam, true);
    NqEvent::Post(e);
}

void NqTovaroApp::restartEngine() {
    if (!TVEngineStarted()) return;
    drainEngineOnQuit();
    commitHistory();
    TVBrowserStop();
    TVSetBrowserTarget(getSinkID());
    TVBrowserStart(this);
    if (fShown)
        post(kEvFocus, 2); // home, as on a first showing
    else
        fGoHomeOnShow = true;
    stepAndWake();
}

void TVPopViewMessage() {
    if (NqTovaroApp* app = TVCurrentBrowserApp()) app->popViewMessage();
}

void NqTovaroApp::applyTitleSetting(const char* defaultTitle) {
    NqTovaroApp* app = this;
    char value[4];
    int32_t length = sizeof value;
    if (NqConfigGetStringBuf("browser:disable.title", value, &length) && !nq_strcmp(value, "1")) {
        app->setTitleText(nullptr);
        return;
    }
    const char* top = app->topTitle();
    app->setTitleText(top ? top : defaultTitle ? defaultTitle : " ");
}

int32_t TVPurgeEngine(int32_t wanted) {
    uint32_t before = TVGetHeapFreeBytes();
    uint32_t now = before;
    while (TVGetEngineOps()->purgeStep()) {
        uint32_t after = TVGetHeapFreeBytes();
        if (after <= now || after - before >= uint32_t(wanted)) {
            now = after;
            break;
        }
        now = after;
    }
    return now > before ? int32_t(now - before) : 0;
}

int32_t TVMemoryReclaimer(int32_t wanted, int32_t, void*) {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (app) {
        // On the browser's own context the engine is between steps (the reclaimer runs inside
        // an allocation of the step only when the step itself allocates); elsewhere a step may
        // be running, and its memory must not go under it.
        if (NqGetCurrAppCtx() != app->getAppCtx() || app->inStep()) return 0;
        return TVPurgeEngine(wanted);
    }
    GlueLock lock;
    if (gApp) return 0; // a browser application came up meanwhile
    int32_t freed = TVPurgeEngine(wanted);
    if (freed < wanted) freed += TVDropEngineRegion();
    return freed;
}

// --- the application -------------------------------------------------------------------------

NqTovaroApp::NqTovaroApp() : NqApplication(0) {
    setOpaque(true); // it draws the browser background itself
}

void NqTovaroApp::wake() {
    if (NqTovaroApp* app = TVCurrentBrowserApp()) app->postTovaroEvent();
}

NqApplication* NqTovaroApp::Create() {
    NqTovaroApp* app = new NqTovaroApp();
    if (!app->init()) {
        app->Release();
        return nullptr;
    }
    return app;
}

bool NqTovaroApp::init() {
    // The glue mutex guards only the pointer: the engine's start and the region's creation may
    // come back into the glue (a wake-up, the memory reclaimer), which takes it again.
    if (!NQ_CHECK_MSG(!TVCurrentBrowserApp(), "one browser application at a time")) return false;
    TVCreateEngineRegion();
    if (TVGetFreeMemory() < UIMemMinHeapSize()) {
        TVDropEngineRegion();
        return false;
    }
    {
        GlueLock lock;
        gApp = this;
        gTVBrowserAppExists = 1;
    }
    TVSetBrowserTarget(getSinkID());
    TVSetWakeProc(wake);
    fLaunchUrl = nullptr;
    fStepPending = false;
    fNoLeftKeyExit = NqConfigIsTrue("browser:no-left-key-exit");
    char value[4];
    int32_t length = sizeof value;
    fTitleWanted =
        !(NqConfigGetStringBuf("browser:disable.title", value, &length) && !nq_strcmp(value, "1"));
    fBrowserMenu = TVCreateBrowserMenu();
    NQ_ASSERT_MSG(fBrowserMenu, "fBrowserMenu");
    setOpaque(true);
    TVThemeFromSkin(); // the page's link, background and text colours from the skin
    fHistory.init();   // before the engine can show a page
    startEngine();
    NqKeyHandlerHelper::Init(&fKeyTracker, kDigitKeys, KeyAction, getSinkID());
    for (const char* key : kConfigKeys)
        NqConfigAddListener(key, getSinkID());
    return true;
}

void NqTovaroApp::startEngine() {
    if (TVEngineStarted()) {
        fGoHomeOnShow = false;
    } else {
        fGoHomeOnShow = true;
        TVBrowserStart(this);
    }
    if (TVTakeRelayoutPending()) post(kEvReshow, 0);
}

NqTovaroApp::~NqTovaroApp() {
    post(kEvKey, 209);
    drainEngineOnQuit();
    NqConfigRemoveAllListeners(getSinkID());
    {
        GlueLock lock;
        if (gApp == this) {
            gApp = nullptr;
            gTVBrowserAppExists = 0;
        }
    }
    delete fLaunchUrl;
    if (fBrowserMenu) fBrowserMenu->Release();
    while (!fViewMsg.empty())
        delete pop(fViewMsg);
    while (!fTitles.empty())
        delete pop(fTitles);
    while (!fSoftKeys.empty())
        if (NqRefCnt* r = pop(fSoftKeys)) r->Release();
    while (!fShowSoftKeys.empty())
        if (NqRefCnt* r = pop(fShowSoftKeys)) r->Release();
    fSoftKeyOverrideReceiverID.SetCount(0);
    TVSetPendingKey(0);
    TVSetWakeProc(nullptr);
    if (fHistory.fHistory) fHistory.destroy();
}

const char* NqTovaroApp::launchUrl() const {
    return fLaunchUrl ? fLaunchUrl->text() : nullptr;
}

const char* NqTovaroApp::topTitle() const {
    int32_t n = fTitles.count();
    NqString* top = n ? const_cast<NqTArray<NqString*>&>(fTitles)[n - 1] : nullptr;
    return top ? top->text() : nullptr;
}

uint32_t NqTovaroApp::topSoftKeyReceiver() const {
    int32_t n = fSoftKeyOverrideReceiverID.count();
    return n ? const_cast<NqTArray<uint32_t>&>(fSoftKeyOverrideReceiverID)[n - 1] : 0;
}

NqSoftKeys* NqTovaroApp::topPushedSoftKeys() const {
    int32_t n = fSoftKeys.count();
    // The stack holds the soft-key sets of view messages (or nothing for one without).
    return n ? static_cast<NqSoftKeys*>(const_cast<NqTArray<NqRefCnt*>&>(fSoftKeys)[n - 1])
             : nullptr;
}

NqSoftKeys* NqTovaroApp::topShowSoftKeys() const {
    int32_t n = fShowSoftKeys.count();
    return n ? static_cast<NqSoftKeys*>(const_cast<NqTArray<NqRefCnt*>&>(fShowSoftKeys)[n - 1])
             : nullptr;
}

void NqTovaroApp::setTitleText(const char* text) {
    fTitleWanted = text != nullptr;
    setTitle(text);
}

void NqTovaroApp::pushTitle(const char* text) {
    push(fTitles, text ? new NqString(text) : static_cast<NqString*>(nullptr));
}

bool NqTovaroApp::step() {
    fInStep = true;
    int32_t idle = TVGetEngineOps()->idle();
    fInStep = false;
    fSteps++;
    TVAfterEngineStep();
    return !idle;
}

void NqTovaroApp::stepAndWake() {
    if (step()) TVWakeApplication();
}

bool NqTovaroApp::HandleEvent(NqEvent* e) {
    uint16_t type = e->getType();
    if (type == kBareType) return NqApplication::HandleEvent(e);
    bool handled = false;
    fEventStepped = false;
    switch (type) {
    case kCmd_NqEvent: {
        NqCmdEvent* c = NqCmdEvent::Cast(e);
        post(c->getArgument(), c->getCommand());
        handled = true;
        break;
    }
    case kConfigChange_NqEvent:
        NqConfigChangeEvent::EnumChanges(
            e,
            [](const char* key, int32_t, void* user, int32_t) {
                static_cast<NqTovaroApp*>(user)->configChanged(key);
                return true;
            },
            this);
        handled = true;
        break;
    case kCustom_NqEvent:
        handled = handleCustomEvent(e);
        break;
    case kKey_NqEvent:
        handled = handleKeyEvent(e);
        break;
    case kKeyUp_NqEvent: {
        uint16_t key = NqBaseKeyEvent::GetKey(e);
        if (key >= 48 && key <= 57)
            NqKeyHandlerHelper::HandleEvent(&fKeyTracker, e);
        else
            handled = NqApplication::HandleEvent(e);
        break;
    }
    case kService_NqEvent:
        handled = handleServiceRequest(e);
        break;
    case kTimer_NqEvent:
        post(kEvTimersDue, 0);
        if (!TVGetEngineOps()->queuesEmpty()) TVWakeApplication();
        handled = true;
        break;
    case kUnicode_NqEvent:
        post(kEvText, NqUnicodeEvent::GetChar(e));
        handled = true;
        break;
    default:
        break;
    }
    if (type == kSysNotify_NqEvent) {
        auto* n = static_cast<NqSysNotifyEvent*>(e);
        if ((n->getBits() & NqSysNotifyEvent::kNetworkReset_ChangeBit) &&
            (n->GetNetworkReset() & 2)) {
            post(kEvSettings, 2);
            post(kEvOpenUrlText, ptr_word(kHome));
        }
    }
    if (TVIsTovaroEvent(e)) {
        handleHistoryNotice(e);
        handled = true;
    }
    // One step after each event (the pump event's own step counts), none after a call.
    if (type != kRPC_NqEvent && fStarted && !fEventStepped) {
        stepAndWake();
        NqMidLegacyReleaseAll();
    }
    if (handled) return true;
    return NqApplication::HandleEvent(e);
}

bool NqTovaroApp::onKey(NqEvent* e) {
    fLeftExitBlocked = NqBaseKeyEvent::GetKey(e) == 232 && fNoLeftKeyExit;
    return NqApplication::onKey(e);
}

bool NqTovaroApp::allowQuitKeys() {
    return canQuit();
}

bool NqTovaroApp::moveFocus(bool forward) {
    post(kEvKey, forward ? 211 : 210);
    return true;
}

bool NqTovaroApp::handleBack() {
    post(kEvKey, 145);
    return true;
}

bool NqTovaroApp::handleKeyEvent(NqEvent* e) {
    uint16_t k = NqBaseKeyEvent::GetKey(e);
    if ((k >= 212 && k <= 222) || k == 244 || k == 235 || k == 210 || k == 211) return false;
    if (k >= 48 && k <= 57) return NqKeyHandlerHelper::HandleEvent(&fKeyTracker, e);
    if (!NQ_CHECK_MSG(k != 0, "key != kKeyNone")) return false;
    post(kEvKey, k);
    if (k == 209) return false;
    TVSetPendingKey(k);
    int32_t steps = 0;
    for (;;) {
        bool work = step();
        steps++;
        if (work || TVPendingKey() == 0) break;
        if (steps == kKeyBurst) {
            NqAssertFailed("Looping in NqTovaroApp::handleKeyEvent()", __FILE__, __LINE__);
            TVSetPendingKey(0); // a late report of this key changes nothing
            fLastBurst = steps;
            return true;
        }
    }
    fLastBurst = steps;
    TVSetPendingKey(0);
    return TVKeyConsumed() != 0;
}

bool NqTovaroApp::KeyAction(uint16_t key, uint16_t action, int32_t kind, uint32_t) {
    NqTovaroApp* app = TVCurrentBrowserApp();
    NQ_ASSERT_MSG(key >= 48 && key <= 57, "kFirstBookmarkHotkey <= key && key <= kKey9");
    NQ_ASSERT_MSG(action == uint16_t(kind + 1), "action type");
    if (!app) return true;
    if (kind == NqKeyHandlerHelper::kShort) {
        post(kEvKey, key);
    } else if (kind == NqKeyHandlerHelper::kLong) {
        int32_t index = key == 48 ? 9 : key - 49;
        if (!TVOpenHotKeyBookmark(index)) TVBrowserMenuBookmarksAfterHotKey(app->fBrowserMenu);
    }
    return true;
}

bool NqTovaroApp::handleServiceRequest(NqEvent* e) {
    NqServiceEvent* s = NqServiceEvent::FromEvent(e);
    uint16_t m = s ? s->getMessage() : 0;
    if (m != NqServiceEvent::kRequest && m != NqServiceEvent::kRequestPreview) {
        NqAssertFailed("cannot handle this service!", __FILE__, __LINE__);
        return true;
    }
    int32_t action = 0;
    e->findInt("NqTovaroAction", &action);
    const char* url = e->findString("NqTovaroUrl");
    switch (action) {
    case 1: {
        bool reset = false;
        if (e->findBool("NqTovaroResetState", &reset) && reset) post(kEvSettings, 2);
        if (url) {
            setLaunchUrl(url);
            if (!nq_strcmp(url, kHome)) {
                post(kEvFocus, 2);
            } else {
                NqMID* mid = text_mid(url);
                if (post(kEvOpenUrlTask8, ptr_word(mid)) != 0) GlueMemRelease(mid);
            }
            fGoHomeOnShow = false;
        }
        break;
    }
    case 2: {
        setLaunchUrl(url);
        NqMID* mid = url ? text_mid(url) : nullptr;
        NqMID* provider = retained_mid(e, "NqTovaroProviderIdMID");
        NqMID* appId = retained_mid(e, "NqTovaroAppIdMID");
        TVLaunchRecord r{9, 0, ptr_word(mid), ptr_word(provider), ptr_word(appId)};
        NqMID* block = word_block(reinterpret_cast<const uint32_t*>(&r), 4);
        pushTitle(e->findString("NqTovaroTitle"));
        NqRefCnt* keys = e->findRefCnt("NqTovaroShowSoftkeys");
        if (keys) keys->AddRef();
        push(fShowSoftKeys, keys);
        if (post(kEvOpenChild, ptr_word(block)) != 0) {
            for (NqMID* h : {mid, provider, appId, block})
                if (h) GlueMemRelease(h);
        }
        fGoHomeOnShow = false;
        break;
    }
    case 3:
    case 4: {
        if (action == 3) {
            pushTitle(e->findString("NqTovaroTitle"));
            NqRefCnt* keys = e->findRefCnt("NqTovaroSoftkey");
            if (keys) keys->AddRef();
            push(fSoftKeys, keys);
            int32_t receiver = 0;
            e->findInt("NqTovaroSoftkeyReceiver", &receiver);
            push(fSoftKeyOverrideReceiverID, uint32_t(receiver));
        }
        push(fViewMsg, TVViewMessageCreate(e));
        NqEvent* show = new NqEvent(kCustom_NqEvent, getSinkID());
        show->addBool("viewMessage", true);
        NqEvent::Post(show);
        fGoHomeOnShow = false;
        break;
    }
    case 5: {
        fGoHomeOnShow = false;
        if (!url) {
            NqAssertFailed("uri.getMid() != NqNoMID", __FILE__, __LINE__);
            break; // answered, nothing posted
        }
        NqMID* mid = text_mid(url);
        NqMID* vars = retained_mid(e, "NqTovaroWMLVars");
        NqMID* data = retained_mid(e, "NqTovaroPostData");
        bool spawn = true, multipart = false;
        e->findBool("NqTovaroSpawn", &spawn);
        e->findBool("NqTovaroPostMultipart", &multipart);
        NqMID* block;
        int16_t refused;
        if (data) {
            TVPostRecord r{uint8_t((spawn ? 1 : 0) | (multipart ? 2 : 0)),
                           {},
                           ptr_word(mid),
                           ptr_word(vars),
                           ptr_word(data)};
            block = word_block(reinterpret_cast<const uint32_t*>(&r), 4);
            refused = post(kEvRequestRecord, ptr_word(block));
        } else {
            TVGetRecord r{uint8_t(spawn ? 1 : 0), {}, ptr_word(mid), ptr_word(vars)};
            block = word_block(reinterpret_cast<const uint32_t*>(&r), 3);
            refused = post(kEvTaskRecord, ptr_word(block));
        }
        if (refused) // the engine did not take the block: it and its handles go
            for (NqMID* h : {mid, vars, data, block})
                if (h) GlueMemRelease(h);
        break;
    }
    default:
        break;
    }
    if (NqEvent* response = s->getResponse()) {
        NqServiceEvent::SetResult(response, 1);
        NqEvent::Post(response);
    }
    return true;
}

void NqTovaroApp::setLaunchUrl(const char* url) {
    delete fLaunchUrl;
    fLaunchUrl = url ? new NqString(url) : nullptr;
}

bool NqTovaroApp::handleCustomEvent(NqEvent* e) {
    bool result;
    if (e->findBool(kRestartParam, &result)) {
        restartEngine();
        return true;
    }
    if (e->findBool(kMenuStatesParam, &result)) {
        TVRefreshBrowserMenuStates();
        return true;
    }
    if (e->findBool("DownloadResult", &result)) post(kEvFocus, 8);
    return handleTovaroEvent(e);
}

void NqTovaroApp::postTovaroEvent() {
    if (!fStarted) return;
    fStepLock.enter();
    bool queue = !fStepPending;
    fStepPending = true;
    fStepLock.leave();
    if (queue) NqEvent::Post(new NqEvent(kCustom_NqEvent, getSinkID()));
}

bool NqTovaroApp::handleTovaroEvent(NqEvent* e) {
    fStepLock.enter();
    fStepPending = false;
    fStepLock.leave();
    bool viewMessage;
    if (e->findBool("viewMessage", &viewMessage)) {
        if (!viewMessage) return false;
        if (NQ_CHECK_MSG(!fViewMsg.empty(), "!fViewMsg.empty()")) TVViewMessageShow(fViewMsg.top());
    } else {
        int32_t type, data;
        bool user;
        if (e->findInt("type", &type) && e->findInt("data", &data) && e->findBool("user", &user)) {
            post(uint16_t(int16_t(type)), uint32_t(data));
            return true;
        }
    }
    fEventStepped = true;
    if (!fStarted) return true;
    if (step()) postTovaroEvent();
    return true;
}

void NqTovaroApp::drainEngineOnQuit() {
    for (int32_t i = 0; i < kQuitDrain; i++) {
        if (TVGetEngineOps()->queuesEmpty()) {
            fLastDrain = i;
            return;
        }
        step();
    }
    fLastDrain = kQuitDrain;
    if (!TVGetEngineOps()->queuesEmpty())
        NqAssertFailed("Infinite loop in handling request quit!", __FILE__, __LINE__);
}

void NqTovaroApp::handleHistoryNotice(NqEvent* e) {
    if (!NQ_CHECK_MSG(e->getFast16() == 1, "history notice")) return;
    fHistoryCount++;
    if (fHistoryCount % 10 == 0) commitHistory();
}

void NqTovaroApp::commitHistory() {
    fHistoryCommits++;
    TVHistoryCommit();
}

void NqTovaroApp::onVisibleInTreeChanged(bool shown) {
    NqApplication::onVisibleInTreeChanged(shown);
    visibilityChanged(shown);
}

void NqTovaroApp::visibilityChanged(bool shown) {
    if (fQuitting) {
        fQuitting = false;
        return;
    }
    fShown = shown;
    if (shown) {
        TVRefreshBrowserMenuStates();
        post(kEvFocus, fGoHomeOnShow ? 2 : 7);
        fGoHomeOnShow = false;
        if (fRelayoutDue) {
            post(kEvReshow, 0);
            fRelayoutDue = false;
        }
    } else {
        post(kEvFocus, 0);
    }
    if (fStarted) stepAndWake();
}

bool NqTovaroApp::handleAppEvent(uint16_t message, NqEvent* e) {
    switch (message) {
    case 0: // start
        fStarted = true;
        fPageView = TVPageViewStart(this);
        TVSetSoftKeys(nullptr, 0); // no card yet
        postTovaroEvent();
        break;
    case NqAppEvent::kRequestQuit:
        post(kEvFocus, 0);
        drainEngineOnQuit();
        if (!fViewMsg.empty()) popViewMessage();
        if (!fShowSoftKeys.empty()) popShowSoftKeys();
        commitHistory();
        fQuitting = true;
        break;
    case NqAppEvent::kResume:
        if (fStepPending) {
            fStepPending = false;
            postTovaroEvent();
        }
        break;
    default:
        break;
    }
    return NqApplication::handleAppEvent(message, e);
}

void NqTovaroApp::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, 0xFF000000u | TVThemeColor(9)); // the theme's browser background
    NqApplication::onDraw(canvas);
}

bool NqTovaroApp::setSize(int32_t width, int32_t height) {
    bool changed = NqApplication::setSize(width, height);
    if (fPageView) fPageView->setSize(width, height);
    return changed;
}

bool NqTovaroApp::handleException(int32_t) {
    NqAssertFailed("Exception in the browser!  This ASSERT is not ignorable!  Please file bugs "
                   "about what caused this ASSERT, not ones that happen after this one is "
                   "ignored.",
                   __FILE__, __LINE__);
    return false;
}

void NqTovaroApp::popViewMessage() {
    if (!NQ_CHECK_MSG(!fViewMsg.empty(), "!fViewMsg.empty()")) return;
    if (!fTitles.empty()) delete pop(fTitles);
    if (!fSoftKeys.empty()) {
        NQ_ASSERT_MSG(!fSoftKeyOverrideReceiverID.empty(), "!fSoftKeyOverrideReceiverID.empty()");
        if (NqRefCnt* r = pop(fSoftKeys)) r->Release();
    }
    if (!fSoftKeyOverrideReceiverID.empty()) {
        uint32_t id = pop(fSoftKeyOverrideReceiverID);
        if (id) {
            NqEvent n(kNotify_NqEvent, id);
            n.addString("NaBrowserXHTMLViewEventSink", "unref");
            NqEvent::Send(&n);
        }
    }
    delete pop(fViewMsg);
}

void NqTovaroApp::popShowSoftKeys() {
    if (!NQ_CHECK_MSG(!fShowSoftKeys.empty(), "!fShowSoftKeys.empty()")) return;
    if (!fTitles.empty()) delete pop(fTitles);
    if (NqRefCnt* r = pop(fShowSoftKeys)) r->Release();
}

void NqTovaroApp::configChanged(const char* key) {
    if (!nq_strcmp(key, "ui:font.text-size")) {
        TVDrawForgetFonts(); // the engine's fonts at the new size
        if (fShown) {
            post(kEvReshow, 0);
            stepAndWake();
        } else {
            fRelayoutDue = true;
        }
    } else if (!nq_strcmp(key, "browser:disable.title")) {
        post(kEvReshow, 0);
        stepAndWake();
    } else if (!nq_strcmp(key, "browser:text.wrap")) {
        TVReadTextWrapSetting();
    }
}
