// The kit's media-string comparison, and its key-value record.
#pragma once

#include "ruda/port/types.h"

// Case-insensitive comparison of two media strings (keys): 0 when equal, 1 when the shorter is
// a prefix of the longer, -1 otherwise (also when either is null or empty).
s32 kit_mime_compare(const char* a, const char* b);

// The key-value record, 20 bytes: the key text (a word), its length and capacity, and an
// 8-byte value whose first word holds a 32-bit value or a text pointer.
struct PvmiKvp {
    u32 key; // char*
    s32 length;
    s32 capacity;
    u32 value[2];
};
static_assert(sizeof(PvmiKvp) == 20);
