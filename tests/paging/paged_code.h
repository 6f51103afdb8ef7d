// Functions and a table spread over the pages of the paged region, one page each.
#pragma once

#include "ruda/port/types.h"

constexpr u32 kPagedFunctions = 24;
// Calls paged function i with x (through a table, so that nothing is folded).
u32 call_paged(u32 i, u32 x);
// The value paged function i returns for x.
constexpr u32 expected_paged(u32 i, u32 x) {
    return x * (i + 3) ^ (0x5A5A0000u + i);
}
// A word of the read-only table in the region, and its expected value.
u32 paged_table_word(u32 i);
constexpr u32 kPagedTableWords = 2048;
constexpr u32 expected_table_word(u32 i) {
    return i * 2654435761u;
}
