// The table of on-chip register blocks: one word per block, holding the block's physical address
// until the memory unit is on and its virtual address after the remap. Drivers read their
// block's word at every access.
#pragma once

#include "ruda/port/types.h"

enum DevBlock : u32 {
    DEV_UARTS,      // 0xFFFB0000: the three UARTs
    DEV_MPU_TIMERS, // 0xFFFEC500: timers 1 to 3, 0x100 apart
    DEV_INTC_L1,    // 0xFFFECB00
    DEV_INTC_L2,    // 0xFFFE0000: two banks of 0x100
    DEV_CLOCKS,     // 0xFFFECE00: ARM_CKCTL 0, idle controls 4 and 8, DPLL1 0x100
    DEV_EC000,
    DEV_ED800,
    DEV_MPU_IO,        // 0xFFFB5000: MPU I/O and keypad
    DEV_GPIO,          // 0xFFFBC000: six banks of 0x800
    DEV_SDRAM_CTRL,    // 0xFFFECC00
    DEV_RTC,           // 0xFFFB4800
    DEV_FAT_ZERO_PAGE, // a zeroed kernel page for the FAT code (0 until the remap)
    DEV_FIRST_GROUP_END,
    DEV_SECOND_GROUP = DEV_FIRST_GROUP_END,
    DEV_LED_PULSE = DEV_SECOND_GROUP + 7, // 0xFFFBA800: the LED pulse generator
    DEV_PINCONF = DEV_SECOND_GROUP + 9,   // 0xFFFE1000: pins and configuration registers
    DEV_CONFIG = DEV_PINCONF,
    DEV_CA00 = DEV_SECOND_GROUP + 23,         // 0xFFFECA00
    DEV_D300 = DEV_SECOND_GROUP + 24,         // 0xFFFED300
    DEV_TRAFFIC_CTRL = DEV_SECOND_GROUP + 25, // 0xFFFECC00: the SDRAM (traffic) controller again
    DEV_CLOCK_GAUGE = DEV_SECOND_GROUP + 31,  // 0xFFFE0800: ULPD, with the clock gauge
    DEV_ULPD = DEV_CLOCK_GAUGE,
    DEV_7800 = DEV_SECOND_GROUP + 33, // 0xFFFB7800
    DEV_BLOCKS = DEV_SECOND_GROUP + 36,
};

extern u32 devreg[DEV_BLOCKS];

// One block of the remap list (length 0 marks the zero page).
struct DevBlockRange {
    u32 phys, length;
};
extern const DevBlockRange devreg_ranges[DEV_BLOCKS];

// Maps a physical block anywhere in the kernel space (uncached, read-write) and returns its
// virtual address; allocates one zeroed kernel page.
using DevMapFn = u32 (*)(u32 phys, u32 length);
using DevPageFn = u32 (*)(u32 length);
// The remap, in table order: every block mapped (a block listed twice twice), the zero page
// allocated after the first group; then the board's own hook, when given.
void devregs_remap(DevMapFn map, DevPageFn page, void (*board_hook)());

inline u32 dev_base(DevBlock b) {
    return devreg[b];
}
