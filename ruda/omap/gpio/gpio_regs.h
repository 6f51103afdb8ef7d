// The GPIO banks' register blocks (32-bit registers, six banks 0x800 apart) and the interrupt
// line of each bank, as the driver programs them and the model answers.
#pragma once

#include "ruda/port/types.h"

constexpr u32 GPIO_BANKS = 6;
constexpr u32 GPIO_BANK_STRIDE = 0x800;
enum : u32 {
    GPIO_DATA_IN = 0x0,
    GPIO_DATA_OUT = 0x4,
    GPIO_DIRECTION = 0x8, // 1 = input
    GPIO_IRQ_EDGE = 0xC,  // 1 = rising
    GPIO_IRQ_MASK = 0x10, // 1 = masked
    GPIO_IRQ_STATUS = 0x14,
};

// The controller line that carries each bank's interrupt, by bank.
constexpr u32 GPIO_BANK_IRQ[GPIO_BANKS] = {6, 7, 8, 42, 17, 18};
