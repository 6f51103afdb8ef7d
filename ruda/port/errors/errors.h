// Kernel error codes: a call returns its result or an ErrorCode in its place (also in place of a
// pointer). A value is an error when, read as a signed number, it is below -0x7F000000.
//
// Texts come from one table of rows {code, mask, text}: a code matches a row when (code & mask)
// equals the row's code. The table lists each family before its refinements, so the last matching
// row is the most specific one.
#pragma once

#include "ruda/port/types.h"

using ErrorCode = u32;

constexpr bool is_error(u32 v) {
    return s32(v) < -0x7F000000;
}
inline bool is_error_ptr(const void* p) {
    return is_error(u32(reinterpret_cast<uptr>(p)));
}

struct ErrorRow {
    u32 code;
    u32 mask;
    const char* text;
};

constexpr u32 ERROR_TABLE_ROWS = 125;
extern const ErrorRow error_table[ERROR_TABLE_ROWS];

// The most specific row that matches code, or 0 when none does.
const ErrorRow* error_row(u32 code);

// Installs the %R (an ErrorCode argument) and %r (the thread's last raised error) conversions.
void fmt_errcode_install();

// The error code of the running thread's last raised exception.
u32 err_last_raised();
