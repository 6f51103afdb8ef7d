// panic and failed assertions: the message on the kernel debug channel, then a reset.
// (The crash dump and the crash file page are not part of this yet.)
#include "ruda/arm/panic.h"

#include <cstdarg>
#include <cstring>

#include "ruda/arm/swi.h"
#include "ruda/omap/dbgchan.h"
#include "ruda/port/board.h"
#include "ruda/port/print.h"

namespace {

char panic_text[1024];

const char* strip_parents(const char* file) {
    while (!strncmp(file, "../", 3)) file += 3;
    return file;
}

void emit(const char* s) {
    for (; *s; s++) {
        if (*s == '\n') dbgchan_putc('\r');
        dbgchan_putc(*s);
    }
}

[[noreturn]] void stop_with_text() {
    dbgchan_init(-1);
    emit(panic_text);
    board_reboot();
    for (;;) arm_wfi();
}

// Slots 2 and 3: continue a panic or assertion raised in user mode in system mode.
u64 panic_swi(u32, u32, u32, u32) {
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    stop_with_text();
}

// From user mode through slot 2 (panic) or 3 (failed assertion), which do not return.
[[noreturn]] void stop(u32 slot) {
    if ((arm_cpsr_read() & PSR_MODE_MASK) == PSR_USR) arm_swi(slot, 0, 0, 0, 0);
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    stop_with_text();
}

}  // namespace

void panic(const char* file, int line, const char* format, ...) {
    int n = ksnprintf(panic_text, sizeof panic_text, "\nAt: %s:%d:\n SYSTEM MALFUNCTION:\n  => ",
                      strip_parents(file), line);
    va_list ap;
    va_start(ap, format);
    if (n > 0 && size_t(n) < sizeof panic_text)
        n += kvsnprintf(panic_text + n, int(sizeof panic_text) - n, format, ap);
    va_end(ap);
    if (n > 0 && size_t(n) < sizeof panic_text - 1) strcat(panic_text, "\n");
    stop(2);
}

void assert_failed(const char* file, int line, const char* expression) {
    ksnprintf(panic_text, sizeof panic_text, "\n%s:%d: Assertion \"%s\" failed\n",
              strip_parents(file), line, expression);
    stop(3);
}

void panic_swi_register() {
    swi_register(2, panic_swi);
    swi_register(3, panic_swi);
}
