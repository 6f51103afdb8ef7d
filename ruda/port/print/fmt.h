// The kernel's print engine: conversions are looked up by their verb character in a table, so
// other layers add their own (%T, %R, %r, ...) with fmt_install_verb.
#pragma once

#include <cstdarg>

#include "ruda/port/types.h"

constexpr s32 FMT_NOT_GIVEN = -1000;

// Flags of a conversion.
enum : u32 {
    FMT_PLUS = 0x1,
    FMT_LEFT = 0x2,
    FMT_ALT = 0x4,
    FMT_LONG = 0x8,
    FMT_SHORT = 0x10,
    FMT_UNSIGNED = 0x20,
    FMT_LONGLONG = 0x40,
    FMT_ZERO = 0x80,
    FMT_WIDE = 0x100,
};

// The state handed to a verb function.
struct FmtState {
    char* cursor;  // where the next character goes
    char* end;     // the byte kept for the terminating zero: nothing is written at or past it
    s32 width;     // FMT_NOT_GIVEN when absent
    s32 precision; // FMT_NOT_GIVEN when absent
    u32 flags;
    u32 verb;
};

constexpr u32 FMT_VERBS = 512;
constexpr u32 FMT_ENTRIES = 40;
constexpr u32 FMT_BUILTIN_ENTRIES = 6;

struct FmtTable;

// A conversion: takes its arguments from *args, writes through state->cursor (never at or past
// state->end). Returns 0 or more when the conversion is finished, or minus a flag value to add
// that flag and go on reading the same conversion.
using FmtVerbFn = int (*)(va_list* args, FmtState* state, u32 entry, const FmtTable* table);

struct FmtTable {
    u8 index[FMT_VERBS];       // entry of each verb; 0 = unknown
    FmtVerbFn fn[FMT_ENTRIES]; // 0 unknown, 1-5 built in, then installed verbs in order
    u32 used;
};

// Install a conversion for verb; 0, or -1 when verb is 512 or more or every entry is taken.
int fmt_install_verb(u32 verb, FmtVerbFn fn);

// Write an 8-bit string (UTF-16 with FMT_WIDE: each unit's low byte) with the state's width,
// precision and flags. A null string prints "<null>".
void fmt_string(const void* string, FmtState* state);

// Write one character if there is room.
void fmt_putc(FmtState* state, char c);
