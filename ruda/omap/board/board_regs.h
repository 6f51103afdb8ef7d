// The handset's register blocks, each declared once here: its physical address and length.
//
// The policy for every register of the board: a block's address comes from this table only; the
// offsets of its registers come from the block's own map beside its driver (uart_regs.h,
// usb_regs.h, clock_regs.h, eac_regs.h, camif_regs.h, lcd_regs.h, ...), which the block's model
// includes too; a driver reaches the block at the virtual address where it is mapped (the word of
// the remap table in devregs.h for the blocks the remap lists, or the driver's own window for the
// others), and reads and writes its registers through ruda/arm/regs.h. The device models of the
// host build use the same table.
#pragma once

#include "ruda/port/types.h"

struct RegBlock {
    u32 phys, length;
};

namespace regblock {

// The first group of the remap list.
inline constexpr RegBlock uarts{0xFFFB0000u, 0x1800};     // UARTs 1 and 2, 0x800 apart
inline constexpr RegBlock mpu_timers{0xFFFEC500u, 0x400}; // timers 1 to 3, 0x100 apart
inline constexpr RegBlock intc_l1{0xFFFECB00u, 0xA4};
inline constexpr RegBlock intc_l2{0xFFFE0000u, 0x200}; // two banks of 0x100
inline constexpr RegBlock clocks{0xFFFECE00u, 0x104};  // ARM_CKCTL, idle controls, DPLL1
inline constexpr RegBlock lcd{0xFFFEC000u, 0x20};
inline constexpr RegBlock dma{0xFFFED800u, 0xBF8};
inline constexpr RegBlock mpu_io{0xFFFB5000u, 0x1C}; // MPU I/O and the keypad
inline constexpr RegBlock gpio{0xFFFBC000u, 0x3000}; // six banks of 0x800
inline constexpr RegBlock sdram_ctrl{0xFFFECC00u, 0x60};
inline constexpr RegBlock rtc{0xFFFB4800u, 0x18};

// The second group of the remap list (blocks no driver of this tree names are known by their
// address).
inline constexpr RegBlock at_fffe2800{0xFFFE2800u, 8};
inline constexpr RegBlock at_fffb9000{0xFFFB9000u, 0x44};
inline constexpr RegBlock at_fffbb000{0xFFFBB000u, 0x64};
inline constexpr RegBlock at_fffe1800{0xFFFE1800u, 0x38};
inline constexpr RegBlock at_fffb7000{0xFFFB7000u, 0x10};
inline constexpr RegBlock at_fffbb800{0xFFFBB800u, 0x580};
inline constexpr RegBlock at_fffc0000{0xFFFC0000u, 0x18};
inline constexpr RegBlock led_pulse{0xFFFBA800u, 4};
inline constexpr RegBlock uart3{0xFFFB1000u, 0x1000};
inline constexpr RegBlock pinconf{0xFFFE1000u, 0x110}; // pins and configuration registers
inline constexpr RegBlock ext_08000000{0x08000000u, 0x1C};
inline constexpr RegBlock at_fffed200{0xFFFED200u, 0x54};
inline constexpr RegBlock pwl{0xFFFB5800u, 4}; // backlight level and control
inline constexpr RegBlock at_fffb9000_short{0xFFFB9000u, 0xC};
inline constexpr RegBlock usb_conf{0xFFFB0400u, 0x100}; // the transceiver's control words
inline constexpr RegBlock at_fffba000{0xFFFBA000u, 0x134};
inline constexpr RegBlock usb{0xFFFB4000u, 0x100}; // the USB function controller
inline constexpr RegBlock at_fffea800{0xFFFEA800u, 0x4C};
inline constexpr RegBlock at_fffec800{0xFFFEC800u, 0xC};
inline constexpr RegBlock conf_4800{0xFFFE4800u, 0x68}; // holds the board bit at 0x60
inline constexpr RegBlock conf_4000{0xFFFE4000u, 0x38}; // holds the board bit at 0x30
inline constexpr RegBlock conf_5000{0xFFFE5000u, 0x48}; // holds the board bit at 0x40
inline constexpr RegBlock power_ca00{0xFFFECA00u, 0x24};
inline constexpr RegBlock power_d300{0xFFFED300u, 0x24};
inline constexpr RegBlock at_fffc0800{0xFFFC0800u, 0x1800};
inline constexpr RegBlock at_fffb8800{0xFFFB8800u, 0x28};
inline constexpr RegBlock ext_30002000{0x30002000u, 0x108};
inline constexpr RegBlock at_fffb3800{0xFFFB3800u, 0x20};
inline constexpr RegBlock ulpd{0xFFFE0800u, 0x12C}; // with the clock gauge
inline constexpr RegBlock uwire{0xFFFB3000u, 0x10};
inline constexpr RegBlock mmc{0xFFFB7800u, 0x38};
inline constexpr RegBlock at_fffb2800{0xFFFB2800u, 0x7C};

// Blocks that their drivers map themselves.
inline constexpr RegBlock board{0xFFFB6800u, 0x1C};
inline constexpr RegBlock debug_port{0xFFFDF000u, 8};
inline constexpr RegBlock engineering_port{0xFFFDE000u, 0x10}; // the host's command lines
inline constexpr RegBlock hash_engine{0xFFFE3000u, 0x100};
inline constexpr RegBlock des_engine{0xFFFE3400u, 0x100};
inline constexpr RegBlock rng{0xFFFE3800u, 0x100};
inline constexpr RegBlock eac{0xFFFE6000u, 0x40};
inline constexpr RegBlock camif{0xFFFE6800u, 0x20};
inline constexpr RegBlock i2c{0xFFFE7000u, 0x20};
inline constexpr RegBlock modem_mailbox{0xFFFD8000u, 0x800};
inline constexpr RegBlock modem_mmu{0xFFFD9000u, 0x40};
inline constexpr RegBlock doc_window{0x0C000000u, 0x10000}; // the DiskOnChip (doc_regs.h)

// UART blocks one by one (the first group maps 1 and 2 as one block).
inline constexpr u32 uart_phys[3] = {0xFFFB0000u, 0xFFFB0800u, 0xFFFB1000u};

} // namespace regblock
