// The browser application's fuzz target runs without the bookmark store, the browser menu and
// the history: no hot key opens, the menu offers nothing, and no visit is kept.
#include "browser/apps/history/NaHistory.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/framework/core/nq_refcnt.h"

bool TVOpenHotKeyBookmark(int32_t) {
    return false;
}

NqRefCnt* TVCreateBrowserMenu() {
    return new NqRefCnt(); // a menu that offers nothing
}

void TVBrowserMenuBookmarksAfterHotKey(NqRefCnt*) {}

void TVRefreshBrowserMenuStates() {}

void NaHistoryHolder::init() {}

void NaHistoryHolder::destroy() {}
