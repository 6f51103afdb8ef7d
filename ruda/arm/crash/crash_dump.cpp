// The crash report's register dump, memory figures and backtrace.
//
// The backtrace follows the chain of frame records from the saved frame pointer (r11): the kernel
// is built with frame pointers, and the processor interface reads each record (the caller's frame
// pointer, stack pointer and return address), refusing one that is not mapped memory.
#include <cstdarg>
#include <cstring>

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/print/print.h"

extern "C" char __executable_start[], etext[];

namespace {

constexpr u32 kBacktraceRoom = 34;

bool in_kernel_text(uptr pc) {
    return pc >= uptr(__executable_start) && pc < uptr(etext);
}

void* p(u32 v) {
    return word_ptr(v);
}

// Appends to buffer at *at, never past size - 1.
void put(char* buffer, u32 size, u32* at, const char* format, ...) {
    if (*at + 1 >= size) return;
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(buffer + *at, int(size - *at), format, ap);
    va_end(ap);
    if (n > 0) *at += u32(n) < size - *at ? u32(n) : size - 1 - *at;
}

} // namespace

u32 backtrace(char* buffer, u32 size, bool compact) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    u32 at = 0;
    const u32* r = crash_regs.r;
    put(buffer, size, &at, "\nBacktrace:\n ");
    if (!compact) {
        put(buffer, size, &at, "   pc         sp         fp\n");
        put(buffer, size, &at, " %p %p %p\n", p(r[15]), p(r[13]), p(r[11]));
    }
    uptr pc = r[15], fp = r[11], previous = 0;
    u32 frames = 0;
    uptr next, ret, caller_sp;
    while (pc && fp && pc != previous && arm_frame_record(fp, &next, &ret, &caller_sp)) {
        if (size - at < kBacktraceRoom) {
            put(buffer, size, &at, " ...\n");
            break;
        }
        if (!in_kernel_text(ret)) break;
        if (compact) {
            put(buffer, size, &at, "%08uX,", u32(ret));
            if (++frames % 2 == 0) put(buffer, size, &at, "\n");
        } else {
            put(buffer, size, &at, " %p %p %p\n", p(u32(ret)), p(u32(caller_sp)), p(u32(next)));
        }
        previous = pc;
        pc = ret;
        fp = next;
    }
    return at;
}

void crash_append_register_dump() {
    const CrashRegs& c = crash_regs;
    const u32* r = c.r;
    crash_append("\n r0   %p  r1   %p\n r2   %p  r3   %p", p(r[0]), p(r[1]), p(r[2]), p(r[3]));
    crash_append("\n r4   %p  r5   %p\n r6   %p  r7   %p", p(r[4]), p(r[5]), p(r[6]), p(r[7]));
    crash_append("\n r8   %p  r9   %p\n r10  %p  r11  %p", p(r[8]), p(r[9]), p(r[10]), p(r[11]));
    crash_append("\n r12  %p  sp   %p\n lr   %p  pc   %p", p(r[12]), p(r[13]), p(r[14]), p(r[15]));
    crash_append("\n cpsr %p  ctrl %p\n dacr %p  pid  %p\n", p(c.cpsr), p(c.control & 0x33FF),
                 p(c.dacr), p(c.pid & 0x7E000000u));
    crash_append("\n    vm:  heap %5d rsvd %5d", vm_stats.heap_bytes / 4096,
                 s32(vm_stats.reserved_pages));
    crash_append("\n         free %5d tot. %5d\n", s32(vm_stats.free_pages),
                 s32(vm_stats.total_pages));
    crash_append("\n    build: %d\n", s32(rtc_build_seconds));
    u32 at = u32(strnlen(crash_report, CRASH_REPORT_SIZE));
    backtrace(crash_report + at, CRASH_REPORT_SIZE - at, false);
}
