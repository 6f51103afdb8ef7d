// The engine's start and stop, in the order its neighbours need: the global record and the
// event queues first, the modules, then the navigation layer with the current context.
#include "browser/engine/taxi/taxi.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/wmlsvm/wmlsvm.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/engine/store/store.h"
#include "browser/engine/browser/timers/timers.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

BrowserGlobals* browser_globals_ptr;

namespace {
// The engine memory region the engine made itself: an engine started without the browser
// application (host tools and tests) has none, and its page budget would be the least one.
bool gOwnRegion;
} // namespace

namespace {

uint32_t new_queue(uint32_t* handle) {
    NqMID* mid = GlueMemAlloc(int32_t(sizeof(EventQueue)), 0);
    *handle = ptr_word(mid);
    return ptr_word(GlueMemFixPtr(mid));
}

// Events whose code is a handle hold a reference on it while they wait.
bool carries_handle(uint16_t type) {
    switch (type) {
    case kEvOpenUrlTask8:
    case kEvOpenUrlTask6:
    case kEvOpenChild:
    case kEvOpenUrlTask18:
    case kEvContentDone:
    case kEvRequestRecord:
    case kEvTaskRecord:
        return true;
    default:
        return false;
    }
}

void free_queue(uint32_t queueWord, uint32_t handle) {
    EventQueue* queue = word_ptr<EventQueue>(queueWord);
    for (int32_t i = 0; queue && i < queue->count; i++)
        if (carries_handle(queue->events[i].type) && queue->events[i].code)
            GlueMemRelease(word_ptr<NqMID>(queue->events[i].code));
    if (handle) GlueMemFree(word_ptr<NqMID>(handle));
}

} // namespace

void BrowserInit(int32_t, int32_t, const char* text) {
    if (!NQ_CHECK_MSG(browser_globals_ptr == nullptr, "browser_globals_ptr == NULL")) return;
    BrowserGlobalsCreate();
    BrowserGlobals* g = browser_globals_ptr;
    if (TVGetFreeMemory() == 0) {
        TVCreateEngineRegion();
        gOwnRegion = TVGetFreeMemory() != 0;
    }
    if (!text || *text) DevDebugStop(0, 0, __LINE__);
    LayoutResetState();
    g->mainQueue = new_queue(&g->mainQueueMID);
    g->keyQueue = new_queue(&g->keyQueueMID);
    TimerTableCreate();
    g->wmContext = ptr_word(WmCreateContext());
    VMHeapInit();
    StoreOpen();
    word_ptr<EventQueue>(g->mainQueue)->count = 0;
    word_ptr<EventQueue>(g->keyQueue)->count = 0;
    g->inStep = g->refresh = g->repaint = 0;
    g->navIdlePending = g->navIdleNotPostedYet = g->timerDue = 0;
    CacheRegisterRevalListener(NavCacheRevalidated);
    TimerStateReset();
    NavResetResourceSet();
    WmInit();
    TaxiInit(); // the WAX rewrite of the pages the interface manager shows
    ShowInit();
    DialogStateReset();
    NavRestartDone();
    NavChildOrderReset();
    NavResetCounters();
    NavContextCreateCurrent();
    NavModulesInit();
    BrowserStateResetSecond();
}

void BrowserShutdown() {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g) return;
    NavDisplayShutdown();
    DialogCloseActive();
    WmShutdown();
    TaxiShutdown();
    ShowShutdown();
    VMHeapShutdown();
    TimerStopAll();
    CacheUnregisterRevalListener(NavCacheRevalidated);
    // The request manager has one group at a time: a page load still open gives its group back,
    // or no load after a restart would get one.
    BrowserCloseLoadGroup(0);
    free_queue(g->mainQueue, g->mainQueueMID);
    free_queue(g->keyQueue, g->keyQueueMID);
    g->mainQueue = g->keyQueue = g->mainQueueMID = g->keyQueueMID = 0;
    NavPluginForgetAll(); // the contexts' plug-in documents end with them
    NqMID* current = word_ptr<NqMID>(g->currentContext);
    NavContextRelease(current);
    g->currentContext = 0;
    StoreClose();
    if (g->deferredUrl) GlueMemRelease(word_ptr<NqMID>(g->deferredUrl));
    BrowserGlobalsFree();
    if (gOwnRegion) TVDropEngineRegion();
    gOwnRegion = false;
}
