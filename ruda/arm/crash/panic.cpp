// panic and failed assertions: the caller's registers saved, the message as the start of the
// crash report, then the crash path in system mode (from user mode through system call 2 or 3,
// which continue on the caller's stack and never return).
#include "ruda/arm/crash/panic.h"

#include <cstdarg>
#include <cstring>

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/port/print/print.h"

namespace {

const char* strip_parents(const char* file) {
    while (!strncmp(file, "../", 3))
        file += 3;
    return file;
}

u64 panic_swi(u32, u32, u32, u32) {
    crash_continue();
}

[[noreturn]] void enter(u32 slot) {
    if ((arm_cpsr_read() & PSR_MODE_MASK) == PSR_USR) arm_swi(slot, 0, 0, 0, 0);
    crash_continue();
}

// The caller's frame pointer, stack pointer and return address, from our frame's record.
#define SAVE_CALLER(r0, r1, r2, r3)                                                                \
    do {                                                                                           \
        uptr caller_fp = 0, caller_pc = 0, caller_sp = 0;                                          \
        arm_frame_record(uptr(__builtin_frame_address(0)), &caller_fp, &caller_pc, &caller_sp);    \
        crash_save_call(u32(r0), u32(r1), u32(r2), u32(r3), caller_fp, caller_sp, caller_pc);      \
    } while (0)

} // namespace

void panic(const char* file, int line, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    SAVE_CALLER(ptr_word(file), u32(line), ptr_word(format), 0);
    u32 at = crash_report_start();
    char* text = crash_report + at;
    int room = int(CRASH_REPORT_SIZE - at);
    int n = ksnprintf(text, room, "\nAt: %s:%d:\n SYSTEM MALFUNCTION:\n  => ", strip_parents(file),
                      line);
    if (n >= 0 && n < room - 1) n += kvsnprintf(text + n, room - n, format, ap);
    if (n >= 0 && n < room - 1) strcat(text, "\n");
    va_end(ap);
    enter(2);
}

void assert_failed(const char* file, int line, const char* expression) {
    SAVE_CALLER(ptr_word(file), u32(line), ptr_word(expression), 0);
    u32 at = crash_report_start();
    ksnprintf(crash_report + at, int(CRASH_REPORT_SIZE - at), "\n%s:%d: Assertion \"%s\" failed\n",
              strip_parents(file), line, expression);
    enter(3);
}

void panic_swi_register() {
    swi_register(2, panic_swi);
    swi_register(3, panic_swi);
}
