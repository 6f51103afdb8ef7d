// Weak stand-ins of the display driver's calls (see display.h) until the driver is built: no
// brightness operation, and LCD and key calls that only count.
#include "ruda/omap/display.h"

__attribute__((weak)) DisplayBrightnessOps* display_brightness_ops;

namespace {
u32 lcd_suspends, lcd_resumes, key_posts;
}

__attribute__((weak)) void lcd_suspend() {
    lcd_suspends++;
}
__attribute__((weak)) void lcd_resume() {
    lcd_resumes++;
}
__attribute__((weak)) void backlight_post_key(u32) {
    key_posts++;
}
