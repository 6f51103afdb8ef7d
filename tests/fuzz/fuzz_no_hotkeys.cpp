// The browser application's fuzz target runs without the bookmark store and the browser menu:
// no hot key opens, and the menu offers nothing.
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/framework/core/nq_refcnt.h"

bool TVOpenHotKeyBookmark(int32_t) {
    return false;
}

NqRefCnt* TVCreateBrowserMenu() {
    return new NqRefCnt(); // a menu that offers nothing
}

void TVBrowserMenuBookmarksAfterHotKey(NqRefCnt*) {}
