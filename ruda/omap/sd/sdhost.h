// The MMC/SD host controller: commands, short data reads by polling and blocks and runs of
// blocks by DMA through a bounce buffer; the card-detect thread "sd_detect" and the slot device
// "SD Slot".
#pragma once

#include "ruda/arm/sync/sem.h"
#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/sd/mmc_regs.h"
#include "ruda/port/board/sd_host.h"
#include "ruda/port/errors/errors.h"


// Completion limits: a command and each data phase 2 s, a block's DMA 1 s (6.5 MHz ticks).
constexpr u64 kSdCommandTicks = 13000000, kSdDmaTicks = 6500000;

// The thread group "sd dma" (start-up routine) whose address space holds the bounce buffer;
// sd_dma_group creates it when start-up has not, and returns an ErrorCode when it cannot.
struct ThreadGroup;
void sd_dma_group_init();
ThreadGroup* sd_dma_group();

// Card detect: pins, the slot device and the thread.
void sd_detect_start();
u32 sd_card_absent();
