// The page-load group: the request group of the page load in progress, closed when the page
// and its parts have loaded (or by force), with the message for images left out.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "ruda/arm/cpu.h"

int16_t browser_items_skipped;

namespace {

bool has_pending(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return false;
    bool pending = (c->nav.goFlags2 & kGoReload) || c->nav.pendingTask;
    NavContextUnlock(ctx);
    return pending;
}

} // namespace

int32_t BrowserOthersPending(NqMID* except) {
    NqMID* current = NavContextCurrent();
    if (!current) return 0;
    if (current != except && has_pending(current)) return 1;
    for (int32_t slot = 0; slot < kMaxChildrenIMID; slot++) {
        NqMID* child = NavContextGetChild(slot);
        if (child && child != except && has_pending(child)) return 1;
    }
    return 0;
}

int32_t BrowserBeginLoad() {
    BrowserGlobals* g = browser_globals_ptr;
    browser_items_skipped = 0;
    if (!g || g->loadGroup) return 0;
    g->loadGroup = RequestGroupNew();
    g->loadGroupDone = 0;
    return 1;
}

uint8_t BrowserGetLoadGroup() {
    return browser_globals_ptr ? browser_globals_ptr->loadGroup : 0;
}

int32_t BrowserLoadHasPendingParts() {
    NqMID* current = NavContextCurrent();
    if (!current) return 0;
    if (NavContextIsLoading(current)) return 1;
    for (int32_t slot = 0; slot < kMaxChildrenIMID; slot++) {
        NqMID* child = NavContextGetChild(slot);
        if (child && NavContextIsLoading(child)) return 1;
    }
    return NavEmbeddedLoadsPending() > 0 ? 1 : 0;
}

void BrowserEndLoad(int32_t force) {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g) return;
    if (!force && BrowserLoadHasPendingParts()) return;
    NqMID* displayed = word_ptr<NqMID>(g->displayedContext);
    NavContext* c = NavContextLock(displayed);
    if (c) {
        c->flags &= uint8_t(~kCtxLoadShown);
        NavContextUnlock(displayed);
    }
    BrowserCloseLoadGroup(force);
}

void BrowserCloseLoadGroup(int32_t force) {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g) return;
    if (g->loadGroup) {
        uint8_t group = g->loadGroup;
        g->loadGroup = 0;
        if (force)
            TVNetCloseGroup(group, 1);
        else
            RequestGroupRelease(group);
    }
    if (browser_items_skipped) {
        BrowserPostEvent(kEvMessage115, kMessageItemsSkipped);
        browser_items_skipped = 0;
    }
}

void BrowserLoadGroupDone(uint8_t group) {
    BrowserGlobals* g = browser_globals_ptr;
    if (g && g->loadGroup && group == g->loadGroup) g->loadGroupDone = 1;
}
