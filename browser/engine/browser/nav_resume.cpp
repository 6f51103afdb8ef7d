// Display resumption (focus events with a code other than 0 and 8): behind the start-up splash
// screen when it may start, else at once by the reason given.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav_event_support.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"

namespace {

constexpr uint16_t kInteractionNoStatus = 1 << 4, kInteractionReload = 1 << 11;

bool stale_entry(NqMID* ctx) {
    NavActivation a;
    return NavCurrentStableActivation(ctx, &a) && (a.rootDoc.document.docFlags & 1);
}

void go_home_from_start(NqMID* target) {
    nav_set_reload(target, true);
    nav_set_restart_mark(target);
    BrowserGoHomeFromStart(target);
}

} // namespace

int32_t NavResumeDisplay(NqMID* target, uint32_t code) {
    BrowserGlobals* g = browser_globals_ptr;
    NqMID* current = NavContextCurrent();
    if (target) {
        nav_set_restart_mark(target);
        NavPageSeen();
    }
    if (!g->resumptionLock && !NavContextGetChild(8) && NavSplashStart(1)) {
        if (code == 5) {
            nav_set_reload(current, true);
            nav_set_restart_mark(current);
            g->resumptionReason = 7;
        } else {
            g->resumptionReason = int32_t(code);
        }
        return 1;
    }
    WmSettle();
    switch (code) {
    case 1:
    case 3:
        if (nav_holds_document(target) && !nav_engine_page(target)) {
            if (NavContextIsLoading(current)) nav_set_reload(current, true);
            uint16_t flags = nav_interaction_flags(target);
            bool reload = (flags & kInteractionReload) ||
                          (!(flags & kInteractionNoStatus) && stale_entry(target));
            nav_task(target, reload ? 24 : 5, nullptr, nullptr);
            break;
        }
        NavRebuildCurrent(current);
        go_home_from_start(target);
        break;
    case 2:
        go_home_from_start(target);
        break;
    case 4:
        nav_task(target, 8, nav_url_from_cstr("device:status?x=e"), nullptr);
        break;
    case 5:
        nav_set_reload(current, true);
        nav_set_restart_mark(current);
        NavContextRemoveAllChildren();
        BrowserCloseLoadGroup(1);
        WmResetWindows(0, 0, 0);
        break;
    case 7:
        if (!nav_holds_document(target) && !nav_engine_busy())
            BrowserGoHomeFromStart(target);
        else if (NavRestartPending())
            NavDisplayReshow();
        break;
    default: // 0, 6 and 8 onwards
        break;
    }
    NavDisplayStart();
    NavRestartDone();
    return 0;
}
