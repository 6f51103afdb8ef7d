// Weak stand-in of the display's pseudo-key post (see display.h) until the system input queue is
// built: it only counts.
#include "ruda/omap/display.h"

namespace {
u32 key_posts;
}

__attribute__((weak)) void backlight_post_key(u32) {
    key_posts++;
}
