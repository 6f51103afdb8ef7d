// Weak stand-ins for the crash path's neighbours until each is linked in: the keypad driver's
// probe of the hard-wired keys (never pressed) and the LCD crash screen (not ready).
#include "ruda/arm/crash.h"

__attribute__((weak)) u32 keypad_probe_key(u32) {
    return 0;
}
__attribute__((weak)) s32 con_panic_print(const char*, s32) {
    return -1;
}