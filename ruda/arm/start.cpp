// The kernel's main routine.
#include "ruda/arm/cpu.h"
#include "ruda/arm/vmipaging.h"
#include "ruda/omap/dbgchan.h"

// Boot argument word: the first argument register of whoever started the image.
u32 boot_argument;

namespace {
void debug_print(const char* s) {
    for (; *s; s++) {
        if (*s == '\n') dbgchan_putc('\r');
        dbgchan_putc(*s);
    }
}
}  // namespace

extern "C" [[noreturn]] void __start(u32 r0, u32) {
    boot_argument = r0;
    vmiFlashDirAddress = r0;
    dbgchan_init(0);
    debug_print("Veltra OS: kernel entered\n");
    for (;;) arm_wfi();
}
