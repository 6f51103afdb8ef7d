// The keypad's registers in the MPU I/O block (16-bit), its interrupt line, the headset's
// detect line, and the keypad's layout: the character printed on the key at each of the
// matrix's 30 positions (row * 5 + column), as the driver reads them and the model presses them.
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    KBR_LATCH = 0x08, // the rows read back (0: pressed) for the driven columns
    KBC_REG = 0x0A,   // columns driven low: bits 0-4 (0 drives a column)
    KBD_INT = 0x10,
    KBD_MASKIT = 0x14, // bit 0: the key interrupt masked
};
constexpr u32 KEYPAD_COLUMNS_MASK = 0x1F;

constexpr u32 IRQ_KEYPAD = 67;
constexpr u32 KEYPAD_HEADSET_GPIO = 82;

constexpr u32 KEYPAD_KEYS = 30;
// 0xFFFF: no key at that position.
constexpr u16 KEYPAD_CAPS[KEYPAD_KEYS] = {
    0xE0B4, 0xE0C1, '3',    '2',    '1',    0xE0B2, 0xE0A6, '6',    '5',    '4',
    0xE0B3, 0xE0C4, '9',    '8',    '7',    0xE0B5, 0xE0A7, '#',    '0',    '*',
    0xE0A5, 0xE0AB, 0xE0A0, 0xE072, 0xE073, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xE0AF,
};
// The headset's key, which also shows on the headset's detect line while held.
constexpr u32 KEYPAD_HEADSET_INDEX = 21;
static_assert(KEYPAD_CAPS[KEYPAD_HEADSET_INDEX] == 0xE0AB);
