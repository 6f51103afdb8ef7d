// Java identifier classification of 16-bit characters, for checking names in class files.
#pragma once

#include "ruda/port/types.h"

extern const u8 javaid_x[256];
extern const u8 javaid_y[];
extern const u32 javaid_a[];
extern const u32 javaid_y_size;
extern const u32 javaid_a_size;
extern const char javaid_start_rule[];
extern const char javaid_part_rule[];

// Two bits per character: 2 may start an identifier, 1 may be part of one.
inline u32 javaid_class(u16 ch) {
    u32 y = javaid_y[(u32(javaid_x[ch >> 8]) << 4) | ((ch >> 4) & 0xF)];
    return (javaid_a[y] >> ((ch & 0xF) << 1)) & 3;
}
inline bool javaid_is_start(u16 ch) {
    return javaid_class(ch) & 2;
}
inline bool javaid_is_part(u16 ch) {
    return javaid_class(ch) & 1;
}
