// The keypad's special key codes by index: the table that tools and the inputers address keys
// by (index 0 the menu key ... 17), and its inverse.
#include "ruda/port/input/input.h"

namespace {

constexpr u16 kSpecial[18] = {0xE04C, 0x30,   0xE0B3, 0xE0B2, 0x08, 0xE0B4, 0xE0B5, 0x23, 0xFF,
                              0xE043, 0x31,   0x31,   0x2A,   0xE04B, 0xE020, 0x01, 0xE020, 0xE04B};

} // namespace

u32 keycode_by_index(u32 index) {
    return index < 18 ? kSpecial[index] : 0;
}

u32 keycode_index(u32 code) {
    for (u32 i = 0; i < 18; i++)
        if (kSpecial[i] == code) return i;
    return 255;
}
