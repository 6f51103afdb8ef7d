// The debug console: formatted kernel output on the debug channel, each line after a newline
// indented by the current indentation, and the channel's character device.
#include "ruda/omap/debug/dbgcon.h"

#include "ruda/arm/sched/group.h"

#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/debug/dbgchan.h"
#include "ruda/omap/usb/serial/usbcons.h"
#include "ruda/port/board/debug_print.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kPollTicks = 4550000; // 700 ms

char print_buffer[1024];
int indentation;
bool at_line_start;

void emit(char c) {
    if (at_line_start) {
        for (int i = 0; i < indentation; i++)
            dbgchan_putc(' ');
        at_line_start = false;
    }
    if (c == '\n') {
        dbgchan_putc('\r');
        at_line_start = true;
    }
    dbgchan_putc(c);
}

} // namespace

// The lists are (buffer, length) word pairs ended by a null buffer. Output goes to the USB
// console when the host has it open, else to the debug channel with "\n" sent as "\r\n";
// input comes from the USB console when it is open, else byte by byte from the debug channel,
// polled every 700 ms (a blocking read before the scheduler runs). Each buffer goes out whole,
// between kernel prints, never inside one.
s32 dbgcon_io(CharDevice*, u32 op, IoVector* output, IoVector* input) {
    if (op != CHARDEV_TRANSFER) return -1;
    s32 moved = 0;
    if (output) {
        for (const u32* pair = &output->buffer; pair[0]; pair += 2) {
            const char* s = word_ptr<const char>(pair[0]);
            if (!usbcons_putstr(s, pair[1])) {
                // With interrupts masked, as a kernel print is: no other thread's line lands
                // inside this one.
                u32 psr = arm_irq_save();
                for (u32 i = 0; i < pair[1]; i++) {
                    if (s[i] == '\n') dbgchan_putc('\r');
                    dbgchan_putc(s[i]);
                }
                arm_irq_restore(psr);
            }
            moved += s32(pair[1]);
        }
    }
    if (input) {
        for (const u32* pair = &input->buffer; pair[0]; pair += 2) {
            u8* d = word_ptr<u8>(pair[0]);
            if (!usbcons_read(d, pair[1])) {
                for (u32 i = 0; i < pair[1]; i++) {
                    int c = thr_current() ? dbgchan_poll() : dbgchan_getc();
                    while (c < 0) {
                        if (sleep_ticks(kPollTicks) != 0) return s32(ERR_INTERRUPTED);
                        c = dbgchan_poll();
                    }
                    d[i] = u8(c);
                }
            }
            moved += s32(pair[1]);
        }
    }
    return moved;
}

// Its transfer routine is set when the console starts: the images clear the zero-initialised
// data at entry, and a function address does not make a constant initialiser here.
CharDevice dbgcon_device;

u64 dbgcon_print(u32 format, u32 args, u32, u32) {
    int n = kvsnprintf(print_buffer, sizeof print_buffer, word_ptr<const char>(format),
                       *word_ptr<va_list>(args));
    for (const char* s = print_buffer; *s; s++)
        emit(*s);
    return swi_result(u32(n));
}

int dbg_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvprintf(format, ap);
    va_end(ap);
    return n;
}

void dbg_indent(int delta) {
    kprintf_indent(delta);
}

void kprintf_indent(int delta) {
    s64 v = s64(indentation) + delta;
    indentation = v < 0 ? 0 : v > 0x7FFFFFFF ? 0x7FFFFFFF : int(v);
}

void con_debug_init() {
    dbgcon_device.transfer = fn_word(dbgcon_io);
    at_line_start = true;
    swi_register(SWI_DEBUG_PRINT, dbgcon_print);
    fmt_errcode_install();
}

void dbgcon_std_init() {
    dbgcon_device.transfer = fn_word(dbgcon_io);
    for (int which = 0; which < 3; which++)
        group_set_std_device(&group_init_record, which, ptr_word(&dbgcon_device));
}
