// The browser's long 0-9: the bookmark of that hot key opened through the bookmark store, else
// the browser menu's "Bookmarks" when the root holds anything; the browser menu itself.
#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/engine/glue/tv_app_neighbours.h"

bool TVOpenHotKeyBookmark(int32_t index) {
    return NaBookmarkService::OpenHotkey(index);
}

NqRefCnt* TVCreateBrowserMenu() {
    return new NaBrowserMenu;
}

void TVBrowserMenuBookmarksAfterHotKey(NqRefCnt* menu) {
    NaBookmarkDbStore store;
    NaBookmarkItem root, first;
    if (menu && store.getItem(0, &root) == 0 && store.getChild(&root, 0, &first) == 0)
        static_cast<NaBrowserMenu*>(menu)->RunCommand(NaBrowserMenu::kBookmarks);
}
