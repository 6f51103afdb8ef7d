// The fuzz targets over the application table run without the bookmark form: its factory
// makes nothing.
#include "browser/apps/bookmarks/NaBookmarkApp.h"

NqApplication* bookmarks() {
    return nullptr;
}
