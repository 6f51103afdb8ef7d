#include "ruda/omap/board/devregs.h"

extern constexpr DevBlockRange devreg_ranges[DEV_BLOCKS] = {
    // First group.
    {0xFFFB0000u, 0x1800},
    {0xFFFEC500u, 0x400},
    {0xFFFECB00u, 0xA4},
    {0xFFFE0000u, 0x200},
    {0xFFFECE00u, 0x104},
    {0xFFFEC000u, 0x20},
    {0xFFFED800u, 0xBF8},
    {0xFFFB5000u, 0x1C},
    {0xFFFBC000u, 0x3000},
    {0xFFFECC00u, 0x60},
    {0xFFFB4800u, 0x18},
    {0, 0},
    // Second group.
    {0xFFFE2800u, 8},
    {0xFFFB9000u, 0x44},
    {0xFFFBB000u, 0x64},
    {0xFFFE1800u, 0x38},
    {0xFFFB7000u, 0x10},
    {0xFFFBB800u, 0x580},
    {0xFFFC0000u, 0x18},
    {0xFFFBA800u, 4},
    {0xFFFB1000u, 0x1000},
    {0xFFFE1000u, 0x110},
    {0x08000000u, 0x1C},
    {0xFFFED200u, 0x54},
    {0xFFFB5800u, 4},
    {0xFFFB5800u, 4},
    {0xFFFB9000u, 0xC},
    {0xFFFB0400u, 0x100},
    {0xFFFBA000u, 0x134},
    {0xFFFB4000u, 0x100},
    {0xFFFEA800u, 0x4C},
    {0xFFFEC800u, 0xC},
    {0xFFFE4800u, 0x68},
    {0xFFFE4000u, 0x38},
    {0xFFFE5000u, 0x48},
    {0xFFFECA00u, 0x24},
    {0xFFFED300u, 0x24},
    {0xFFFECC00u, 0x60},
    {0xFFFC0800u, 0x1800},
    {0xFFFEA800u, 0x4C},
    {0xFFFB8800u, 0x28},
    {0x30002000u, 0x108},
    {0xFFFB3800u, 0x20},
    {0xFFFE0800u, 0x12C},
    {0xFFFB3000u, 0x10},
    {0xFFFB7800u, 0x38},
    {0xFFFB2800u, 0x7C},
    {0xFFFE2800u, 8},
};

namespace {
constexpr u32 initial_word(u32 i) {
    return devreg_ranges[i].phys;
}
} // namespace

u32 devreg[DEV_BLOCKS] = {
#define W(i) initial_word(i)
    W(0),  W(1),  W(2),  W(3),  W(4),  W(5),  W(6),  W(7),  W(8),  W(9),  W(10), W(11),
    W(12), W(13), W(14), W(15), W(16), W(17), W(18), W(19), W(20), W(21), W(22), W(23),
    W(24), W(25), W(26), W(27), W(28), W(29), W(30), W(31), W(32), W(33), W(34), W(35),
    W(36), W(37), W(38), W(39), W(40), W(41), W(42), W(43), W(44), W(45), W(46), W(47),
#undef W
};

void devregs_remap(DevMapFn map, DevPageFn page, void (*board_hook)()) {
    for (u32 i = 0; i < DEV_BLOCKS; i++) {
        const DevBlockRange& r = devreg_ranges[i];
        devreg[i] = r.length ? map(r.phys, r.length) : page(4096);
    }
    if (board_hook) board_hook();
}
