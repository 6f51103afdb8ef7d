// The system DMA controller's registers (16-bit): sixteen logical channels 0x40 apart, then the
// global registers, as the drivers program them and the model answers.
#pragma once

#include "ruda/port/types.h"

constexpr u32 DMA_CHANNELS = 16, DMA_CHANNEL_STRIDE = 0x40;

// Channel registers, 16 bits each, 0x40 apart from the DMA block's base.
enum : u32 {
    DMA_CSDP = 0x00,
    DMA_CCR = 0x02,
    DMA_CICR = 0x04,
    DMA_CSR = 0x06,
    DMA_CSSA_L = 0x08,
    DMA_CSSA_U = 0x0A,
    DMA_CDSA_L = 0x0C,
    DMA_CDSA_U = 0x0E,
    DMA_CEN = 0x10,
    DMA_CFN = 0x12,
    DMA_CSFI = 0x14,
    DMA_CSEI = 0x16,
    DMA_CSAC = 0x18,
    DMA_CDAC = 0x1A,
    DMA_CDEI = 0x1C,
    DMA_CDFI = 0x1E,
    DMA_CLNK_CTRL = 0x28,
    DMA_LCH_CTRL = 0x2A,
    DMA_CCDEN = 0x2C,
    DMA_GCR = 0x400, // global control
    DMA_GSCR = 0x404,
};
constexpr u16 DMA_CCR_ENABLE = 0x80, DMA_CCR_HIGH_PRIORITY = 0x40, DMA_CCR_FRAME_SYNC = 0x20;
constexpr u16 DMA_CSR_BLOCK = 0x20;
enum : u32 { DMA_DATA_8 = 0, DMA_DATA_16 = 1, DMA_DATA_32 = 2 };
constexpr u16 DMA_CLNK_ENABLE = 0x8000, DMA_CLNK_STOP = 0x4000;
constexpr u16 DMA_CSR_TIMEOUT = 0x01; // in CSR and CICR: a time-out error
constexpr u16 DMA_GSCR_OMAP_MAPPING = 0x08;
