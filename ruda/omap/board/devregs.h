// The remap table of on-chip register blocks: one word per block, holding the block's physical
// address until the memory unit is on and its virtual address after the remap. Drivers read their
// block's word at every access. The blocks themselves are declared in board_regs.h.
#pragma once

#include "ruda/omap/board/board_regs.h"
#include "ruda/port/types.h"

enum DevBlock : u32 {
    DEV_UARTS, // the three UARTs
    DEV_MPU_TIMERS,
    DEV_INTC_L1,
    DEV_INTC_L2,
    DEV_CLOCKS,
    DEV_EC000,
    DEV_LCD = DEV_EC000,
    DEV_ED800,
    DEV_SYSTEM_DMA = DEV_ED800,
    DEV_MPU_IO, // MPU I/O and keypad
    DEV_GPIO,
    DEV_SDRAM_CTRL,
    DEV_RTC,
    DEV_FAT_ZERO_PAGE, // a zeroed kernel page for the FAT code (0 until the remap)
    DEV_FIRST_GROUP_END,
    DEV_SECOND_GROUP = DEV_FIRST_GROUP_END,
    DEV_LED_PULSE = DEV_SECOND_GROUP + 7,
    DEV_UART3 = DEV_SECOND_GROUP + 8,   // UART 3, with the IrDA registers (irda_regs.h)
    DEV_PINCONF = DEV_SECOND_GROUP + 9, // pins and configuration registers
    DEV_CONFIG = DEV_PINCONF,
    DEV_PWL = DEV_SECOND_GROUP + 12,      // the backlight (mapped twice: + 13 again)
    DEV_USB_CONF = DEV_SECOND_GROUP + 15, // the transceiver's control words
    DEV_USB = DEV_SECOND_GROUP + 17,      // the USB function controller
    DEV_CA00 = DEV_SECOND_GROUP + 23,
    DEV_D300 = DEV_SECOND_GROUP + 24,
    DEV_TRAFFIC_CTRL = DEV_SECOND_GROUP + 25, // the SDRAM (traffic) controller again
    DEV_CLOCK_GAUGE = DEV_SECOND_GROUP + 31,  // ULPD, with the clock gauge
    DEV_ULPD = DEV_CLOCK_GAUGE,
    DEV_UWIRE = DEV_SECOND_GROUP + 32,
    DEV_7800 = DEV_SECOND_GROUP + 33, // the MMC/SD host
    DEV_BLOCKS = DEV_SECOND_GROUP + 36,
};

extern u32 devreg[DEV_BLOCKS];

// One block of the remap list (length 0 marks the zero page).
using DevBlockRange = RegBlock;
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
