// The debug console: formatted kernel output on the debug channel, each line after a newline
// indented by the current indentation, and the channel's character device.
#include "ruda/omap/dbgcon.h"

#include "ruda/arm/group.h"

#include "ruda/arm/swi.h"
#include "ruda/omap/dbgchan.h"
#include "ruda/port/errors.h"
#include "ruda/port/print.h"

namespace {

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

s32 dbgcon_transfer(CharDevice*, u32, IoVector* output, IoVector* input) {
    s32 moved = 0;
    if (output && output->buffer) {
        const u8* s = word_ptr<const u8>(output->buffer);
        for (u32 i = 0; i < output->length; i++, moved++) {
            if (s[i] == '\n') dbgchan_putc('\r');
            dbgchan_putc(s[i]);
        }
    }
    if (input && input->buffer) {
        u8* d = word_ptr<u8>(input->buffer);
        for (u32 i = 0; i < input->length; i++, moved++)
            d[i] = u8(dbgchan_getc());
    }
    return moved;
}

} // namespace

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

void kprintf_indent(int delta) {
    s64 v = s64(indentation) + delta;
    indentation = v < 0 ? 0 : v > 0x7FFFFFFF ? 0x7FFFFFFF : int(v);
}

void con_debug_init() {
    dbgcon_device.transfer = fn_word(dbgcon_transfer);
    swi_register(SWI_DEBUG_PRINT, dbgcon_print);
    fmt_errcode_install();
}

void dbgcon_std_init() {
    dbgcon_device.transfer = fn_word(dbgcon_transfer);
    for (int which = 0; which < 3; which++)
        group_set_std_device(&group_init_record, which, ptr_word(&dbgcon_device));
}
