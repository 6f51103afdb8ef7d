// Keys: the current card's bindings, stops, and the engine's own keys. A key is not handled
// while the start-up splash screen shows and no card is displayed.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav_event_support.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint16_t kInteractionNoStatus = 1 << 4;

// Keys 145 and 229: a loading target stops its task; else the page's parts stop loading; else
// the card's binding 26.
int32_t stop_key(NqMID* target) {
    if (NavContextIsLoading(target)) {
        nav_task(target, 19, nullptr, nullptr);
        return 1;
    }
    if (BrowserLoadHasPendingParts()) {
        nav_stop_all_loads();
        return 1;
    }
    return NavRunBinding(target, 26);
}

int32_t home_key(NqMID* target) {
    BrowserGlobals* g = browser_globals_ptr;
    (void)target;
    if (g->displayActive) NavLeaveMode(0);
    MmcAbort();
    if (NavSplashShown()) {
        g->resumptionReason = 0;
        g->deferredUrlFlag = 0;
        if (g->deferredUrl) GlueMemRelease(word_ptr<NqMID>(g->deferredUrl));
        g->deferredUrl = 0;
    }
    NavRemoveChildrenAndEnd(1);
    nav_task(NavContextCurrent(), 14, nullptr, nullptr);
    return 1;
}

} // namespace

int32_t NavHandleKey(NqMID* target, uint32_t key) {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g->displayActive && NavSplashShown()) return 0;
    bool allowed = BrowserHandleCommandKey(key) != 0;
    if (key < 145 || key > 244) return 0;
    if (key >= 146 && key <= 167) return NavRunBinding(target, int32_t(key - 145));
    if (key >= 196 && key <= 204) return 1;
    switch (key) {
    case 145:
    case 229:
        return stop_key(target);
    case 168:
    case 238:
        if (!allowed) return 0;
        if (NavContextIsLoading(target)) NavContextAbortGo(target);
        return NavRunBinding(target, 27);
    case 177:
    case 178:
    case 179:
        return NavRunBinding(target, int32_t(key - 177 + 28));
    case 180:
        nav_task(target, 5, nullptr, nullptr);
        return 1;
    case 181:
    case 244:
        return NavRunBinding(target, 33);
    case 195:
        if (!(nav_interaction_flags(target) & kInteractionNoStatus))
            nav_task(target, 8, nav_url_from_cstr("device:status"), nullptr);
        return 1;
    case 208:
        return NavRunBinding(target, 24);
    case 209:
        return home_key(target);
    case 224:
        if (nav_holds_document(target) && !NavContextIsLoading(target) &&
            !BrowserLoadHasPendingParts())
            return NavRunBinding(target, 25);
        return stop_key(target);
    case 225:
        if (!allowed) return 0;
        nav_task(target, 13, nullptr, nullptr);
        return 1;
    case 230:
        if (NavRunBinding(target, 23)) return 1;
        NavShowInternalText(target, 5125, "internal:error-text");
        return 1;
    default:
        return 0;
    }
}
