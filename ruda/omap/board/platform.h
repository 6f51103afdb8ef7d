// Board support the kernel itself needs: SDRAM sizing, the DPLL and clock dividers, the CPU
// banner and pin multiplexing with the pin tables saved and restored around sleep.
#pragma once

#include "ruda/port/types.h"

// SDRAM size in MB from the controller's configuration word, limited to limit_mb when it is not 0
// (printing what it finds). Records the size for sdram_mb(). When a page-map hook is set, the
// SDRAM range [0x10000000, + size) is handed to it.
u32 sdram_size(u32 limit_mb);
u32 sdram_mb();
// The SDRAM type of a configuration word and the size in MB of a type (0 for unknown types).
u32 sdram_type(u32 config_word);
u32 sdram_type_mb(u32 type);
extern void (*sdram_pagemap_hook)(u32 base, u32 pages);

u32 dpll_freq();
u32 cpu_freq();
// The peripheral clock: the DPLL's rate shifted right by ARM_CKCTL bits 4-5.
u32 clock_peripheral_rate();
u32 dram_freq();
void dpll_set(u32 multiplier, u32 divider);
void cpu_banner();

// A pin code: bits 3:0 pin-multiplex register index, bits 6:4 mode, bits 9:7 field index.
struct PinEntry {
    s16 pin_code;
    u8 gpio_line;
    u8 flags; // bit 1 output, bit 0 output level
};
constexpr u8 PIN_OUTPUT = 2, PIN_HIGH = 1;
constexpr u32 PINMUX_FIRST = 0x70, PINMUX_WORDS = 14;

void pinmux_select(u32 pin_code);
void pin_table_apply(const PinEntry* table, u32 count);
void pins_save_apply(const PinEntry* table, u32 count);
void pins_restore();
