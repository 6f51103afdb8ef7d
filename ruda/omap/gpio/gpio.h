// GPIO lines by number: line n is bit n % 32 of bank n / 32 (six banks, lines 0-191). Every
// read-modify-write of the bank registers is serialised by one lock word.
#pragma once

#include "ruda/omap/board/devregs.h"
#include "ruda/omap/gpio/gpio_regs.h"

constexpr u32 GPIO_LINES = GPIO_BANKS * 32;

// The register block of a bank (0-5).
inline u32 gpio_bank(u32 bank) {
    return dev_base(DEV_GPIO) + bank * GPIO_BANK_STRIDE;
}

// Lines 192 and above name no bank: writes to them change nothing and reads return 0.

void gpio_write(u32 line, u32 value);
void gpio_write_field(u32 high, u32 low, u32 value);
u32 gpio_read(u32 line);
u32 gpio_read_field(u32 high, u32 low);
void gpio_set_output(u32 line);
void gpio_set_input(u32 line);
void gpio_set_field_output(u32 high, u32 low);
void gpio_set_field_input(u32 high, u32 low);
u32 gpio_field_mask(u32 high, u32 low);
