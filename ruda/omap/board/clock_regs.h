// The MPU's clock-control block (16-bit registers at regblock::clocks, 32-bit reset control): the
// clock dividers, the idle controls, the peripheral clock enables, the reset control and DPLL1,
// as the board's drivers program them and the model answers.
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    CLK_ARM_CKCTL = 0x00, // divider exponents: the ARM's in bits 5-4, the traffic controller's 9-8
    CLK_IDLECT1 = 0x04,   // idle controls
    CLK_IDLECT2 = 0x08,
    CLK_RESET_CONTROL = 0x10,
    CLK_PERIPHERAL_ENABLE = 0x24, // bit 0: the USB function's clock
    CLK_UART3_ENABLE = 0x34,      // bit 11: the IrDA UART's clock
    CLK_UART3_IDLE = 0x68,        // bit 9: the IrDA UART's clock stops when idle
    CLK_DPLL1 = 0x100,            // multiplier bits 11-7, divider - 1 bits 6-5, enable, lock
};

constexpr u32 CLK_ARM_DIVIDER_SHIFT = 4, CLK_TC_DIVIDER_SHIFT = 8;
constexpr u32 CLK_SOFTWARE_RESET = 1u << 3; // of the reset control: resets the handset
constexpr u16 CLK_USB_ENABLE = 1u << 0;     // of the peripheral enables
constexpr u16 CLK_UART3_ON = 1u << 11, CLK_UART3_IDLE_STOP = 1u << 9;

constexpr u32 CLK_DPLL_MULTIPLIER_SHIFT = 7, CLK_DPLL_DIVIDER_SHIFT = 5;
constexpr u16 CLK_DPLL_ENABLE = 1u << 4, CLK_DPLL_LOCKED = 1u << 0; // the lock follows the enable
constexpr u32 CLK_REFERENCE_HZ = 13000000;

// The DPLL1 word for a multiplier and divider, enabled.
constexpr u16 clk_dpll_word(u32 multiplier, u32 divider) {
    return u16(((multiplier << CLK_DPLL_MULTIPLIER_SHIFT) & 0xF80) |
               (((divider - 1) << CLK_DPLL_DIVIDER_SHIFT) & 0x60) | CLK_DPLL_ENABLE);
}
