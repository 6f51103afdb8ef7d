// The writers on top of the print engine: kprintf to the kernel debug channel (formatted inside
// the debug-print system call, which serialises its callers) and stdio_printf to the running
// thread group's standard output device.
#include "ruda/port/print/print.h"

#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/group.h"
#include "ruda/port/board/debug_print.h"
#include "ruda/port/dev/chardev.h"

int kvprintf(const char* format, va_list ap) {
    va_list args;
    va_copy(args, ap);
    u64 r = swi_call(SWI_DEBUG_PRINT, dbgcon_print, ptr_word(format), ptr_word(&args));
    va_end(args);
    return int(swi_result_low(r));
}

int kprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvprintf(format, ap);
    va_end(ap);
    return n;
}

int stdio_printf(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    auto* device = word_ptr<CharDevice>(group_std_device(1));
    if (!device) return -1;
    IoVector out = {ptr_word(text), u32(n), 0};
    return chardev_transfer(device, &out, nullptr) == n ? n : -1;
}
