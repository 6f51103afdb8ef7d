// Error codes as text: the most specific matching row of the error table, and the %R and %r
// conversions built on it.
#include "ruda/port/errors/errors.h"

#include "ruda/port/print/print.h"

const ErrorRow* error_row(u32 code) {
    for (u32 i = ERROR_TABLE_ROWS; i-- > 0;) {
        const ErrorRow& row = error_table[i];
        if ((code & row.mask) == row.code) return &row;
    }
    return nullptr;
}

namespace {

// Appends " (0x...)" for bits that the row's text does not name.
void print_code_bits(FmtState* st, u32 bits) {
    char text[14];
    ksnprintf(text, sizeof text, " (%#ux)", bits);
    for (const char* s = text; *s; s++)
        fmt_putc(st, *s);
}

void print_code(FmtState* st, u32 code) {
    if (code == 0) {
        fmt_string("no error", st);
        return;
    }
    const ErrorRow* row = error_row(code);
    if (!row) {
        fmt_string("unknown error", st);
        print_code_bits(st, code);
        return;
    }
    fmt_string(row->text, st);
    if (code & ~row->mask) print_code_bits(st, code & ~row->mask);
}

int verb_error_code(va_list* args, FmtState* st, u32, const FmtTable*) {
    print_code(st, va_arg(*args, u32));
    return 0;
}

int verb_last_error(va_list*, FmtState* st, u32, const FmtTable*) {
    print_code(st, err_last_raised());
    return 0;
}

} // namespace

void fmt_errcode_install() {
    fmt_install_verb('R', verb_error_code);
    fmt_install_verb('r', verb_last_error);
}
