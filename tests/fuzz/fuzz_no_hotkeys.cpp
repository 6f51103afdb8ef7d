// The browser application's fuzz target runs without the bookmark store: no hot key opens.
#include "browser/engine/glue/tv_app_neighbours.h"

bool TVOpenHotKeyBookmark(int32_t) {
    return false;
}
