// Weak stand-in for the crash path's LCD crash screen (not ready) until the LCD console is
// linked in.
#include "ruda/arm/crash.h"

__attribute__((weak)) s32 con_panic_print(const char*, s32) {
    return -1;
}