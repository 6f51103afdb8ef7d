// Formatted output of the kernel (its own engine and conversions, not the C library's).
#pragma once

#include <cstdarg>

#include "ruda/port/types.h"

int ksnprintf(char* buf, int size, const char* format, ...);
int kvsnprintf(char* buf, int size, const char* format, va_list ap);
// To the kernel debug channel.
int kprintf(const char* format, ...);
int kvprintf(const char* format, va_list ap);

// Conversion verbs. The engine hands a verb function the state of the conversion in progress.
struct FmtState {
    char* out;        // where the next character goes
    char* end;        // the last byte that may be written
    s32 width;        // -1000 when not given
    s32 precision;    // -1000 when not given
    u32 flags;        // 0x1 '+', 0x2 '-', 0x4 '#', 0x8 'l', 0x40 'll', 0x10 'h', 0x20 'u',
                      // 0x80 zero padding, 0x100 UTF-16 string argument
    u32 verb;
};
// Answers 0 or more when the conversion is done, or minus a flag value to add that flag and go
// on reading the same conversion; takes its arguments from the cursor.
using FmtVerbFunction = int (*)(va_list* args, FmtState* state, int index, const void* table);
// Installs a verb: 0, or -1 when verb is 512 or more or all 40 entries are used.
int fmt_install_verb(u32 verb, FmtVerbFunction function);
