// Weak stand-ins for the crash path's neighbours until each is linked in: the keypad driver's
// probe of the hard-wired keys (never pressed), the LCD crash screen (not ready) and the kernel
// image's digest check (intact).
#include "ruda/arm/crash.h"

__attribute__((weak)) u32 keypad_probe_key(u32) {
    return 0;
}
__attribute__((weak)) s32 con_panic_print(const char*, s32) {
    return -1;
}
__attribute__((weak)) u32 md5_check_sections() {
    return 1;
}
