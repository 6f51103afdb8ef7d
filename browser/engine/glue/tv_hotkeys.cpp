// The browser's long 0-9: the bookmark of that hot key opened through the bookmark store.
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/engine/glue/tv_app_neighbours.h"

bool TVOpenHotKeyBookmark(int32_t index) {
    return NaBookmarkService::OpenHotkey(index);
}
