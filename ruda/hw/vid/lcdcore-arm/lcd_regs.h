// Registers of the LCD controller, its LCD DMA channel and the PWL light.
#pragma once

#include "ruda/omap/3.2/dma-omap/dma_regs.h"
#include "ruda/omap/board/devregs.h"

enum : u32 { LCD_CONTROL = 0x00, LCD_TIMING0 = 0x04, LCD_TIMING1 = 0x08, LCD_TIMING2 = 0x0C,
             LCD_STATUS = 0x10, LCD_SUBPANEL = 0x14, LCD_SIZE = 0x20 };
constexpr u32 LCD_ENABLE = 1, LCD_FRAME_DONE = 1, LCD_ACTIVE_MATRIX = 0x80;

// The LCD channel's 16-bit registers, at 0xBC0 of the system DMA block.
constexpr u32 LCD_DMA_WINDOW = 0xBC0;
enum : u32 {
    LDMA_CSDP = 0x00, LDMA_CCR = 0x02, LDMA_CTRL = 0x04, LDMA_TOP_B1 = 0x08, LDMA_BOT_B1 = 0x0C,
    LDMA_TOP_B2 = 0x10, LDMA_BOT_B2 = 0x14, LDMA_EI_B1 = 0x18, LDMA_FI_B1 = 0x1A,
    LDMA_EI_B2 = 0x1C, LDMA_FI_B2 = 0x1E, LDMA_EN_B1 = 0x20, LDMA_EN_B2 = 0x22,
    LDMA_FN_B1 = 0x24, LDMA_FN_B2 = 0x26, LDMA_LCH_CTRL = 0x2A, LDMA_FI_B1_U = 0x34,
    LDMA_FI_B2_U = 0x36,
    // The upper halves of the 32-bit addresses.
    LDMA_TOP_B1_U = 0x0A, LDMA_BOT_B1_U = 0x0E, LDMA_TOP_B2_U = 0x12, LDMA_BOT_B2_U = 0x16,
    LDMA_SIZE = 0x40,
};
constexpr u16 LDMA_ENABLE = 0x80;
constexpr u16 LDMA_CTRL_INTERNAL_PORT = 0x40; // the frame from the internal memory port

inline u32 lcd_reg(u32 off) {
    return dev_base(DEV_LCD) + off;
}
inline u32 lcd_dma_reg(u32 off) {
    return dev_base(DEV_SYSTEM_DMA) + LCD_DMA_WINDOW + off;
}
