// The MMC/SD host controller's registers (16-bit), status bits, interrupt line and DMA request
// lines, as the host layer programs them and the controller model answers.
#pragma once

#include "ruda/omap/board/board_regs.h"
#include "ruda/port/types.h"

enum : u32 {
    MMC_CMD = 0x00,
    MMC_ARGL = 0x04,
    MMC_ARGH = 0x08,
    MMC_CON = 0x0C,
    MMC_STAT = 0x10,
    MMC_IE = 0x14,
    MMC_CTO = 0x18,
    MMC_DTO = 0x1C,
    MMC_DATA = 0x20,
    MMC_BLEN = 0x24,
    MMC_NBLK = 0x28,
    MMC_BUF = 0x2C,
    MMC_SDIO = 0x34,
    MMC_RSP0 = 0x40,
};
constexpr u32 kMmcPhysBase = regblock::mmc.phys;
constexpr u32 kMmcIrq = 0x37;
constexpr u32 MMC_SIZE = 0x60;
// The slot: its card-detect switch (high: a card is in) and its power.
constexpr u32 MMC_DETECT_GPIO = 134, MMC_POWER_GPIO = 74;

// Status bits (MMC_STAT and MMC_IE).
enum : u16 {
    MMC_ST_EOC = 1 << 0,  // end of command
    MMC_ST_BRS = 1 << 3,  // block received or sent
    MMC_ST_DTO = 1 << 5,  // data time-out
    MMC_ST_DCRC = 1 << 6, // data CRC error
    MMC_ST_CTO = 1 << 7,  // command time-out
    MMC_ST_CCRC = 1 << 8, // command CRC error
    MMC_ST_AF = 1 << 10,  // buffer almost full
    MMC_ST_AE = 1 << 11,  // buffer almost empty
    MMC_ST_BUSY_TO = 1 << 12,
};

// The system DMA requests of the controller's receive and transmit buffer.
constexpr u32 MMC_DMA_RX_REQUEST = 22, MMC_DMA_TX_REQUEST = 21;
