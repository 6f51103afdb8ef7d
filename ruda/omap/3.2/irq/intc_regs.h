// The interrupt controllers (32-bit registers): the level-1 bank and the two level-2 banks
// behind its cascade line, each with status, mask, an end-of-interrupt control and one level
// register per line.
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    INTC_STATUS = 0x00,  // pending lines; writing clears the bits written 0
    INTC_MASK = 0x04,    // 1 masks a line
    INTC_CONTROL = 0x18, // bit 0: end of the current interrupt
    INTC_LEVEL = 0x1C,   // one word per line, 0x1C + 4 * line
    INTC_WORD_9C = 0x9C, // cleared at start
    INTC_WORD_A0 = 0xA0,
    INTC_L1_SIZE = 0xA4,
    INTC_L2_BANK_STRIDE = 0x100,
    INTC_L2_SIZE = 0x200,
};
constexpr u32 INTC_LINES_PER_BANK = 32;

// A line's level register: bit 0 routes it to FIQ, bit 1 makes it level-sensitive.
constexpr u32 INTC_LEVEL_FIQ = 1u << 0, INTC_LEVEL_SENSITIVE = 1u << 1;

// The level-1 line that carries the level-2 banks.
constexpr u32 INTC_CASCADE_LINE = 1;
