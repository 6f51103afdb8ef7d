// The MMC/SD host controller: commands, short data reads by polling and single blocks by DMA
// through a bounce buffer; the card-detect thread "sd_detect" and the slot device "SD Slot".
#pragma once

#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"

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
constexpr u32 kMmcPhysBase = 0xFFFB7800u;
constexpr u32 kMmcIrq = 0x37;

constexpr ErrorCode kSdError = 0x80520000u;        // "SD/SDIO/MMC error"
constexpr ErrorCode kSdTimeout = 0x80521000u;      // "SD/SDIO/MC timeout"
constexpr ErrorCode kSdCrc = 0x80522000u;          // "SD/SDIO/MMC CRC error"
constexpr ErrorCode kSdStatusError = 0x80528000u;  // "SD/SDIO/MMC card status error"
constexpr ErrorCode kSdWriteProtect = 0x80791000u; // "incorrect permissions for write"

struct KernelTimer;

// Completion limits: a command and each data phase 2 s, a block's DMA 1 s (6.5 MHz ticks).
constexpr u64 kSdCommandTicks = 13000000, kSdDmaTicks = 6500000;

struct SdHost {
    u32 base;
    u32 line;
    Semaphore* command_sem;
    KernelTimer* command_timer; // signals command_sem when the controller stays silent
    u8 ready;
    u8 count; // 16 while released, 0 while ready
    u8 bus4;
    u16 divider;
    u32 rx_channel, tx_channel;
    s32 rx_line, tx_line;
    Semaphore* rx_sem;
    Semaphore* tx_sem;
    KernelTimer* rx_timer;
    KernelTimer* tx_timer;
    u8* bounce;
    u32 bounce_size;
    u32 block_size;
};

ErrorCode sdhost_init(SdHost* host, u32 registers, u32 line);
void sdhost_release(SdHost* host);
u32 sdhost_setclock(SdHost* host, u32 hz); // the clock set, or 0 below 400 kHz
// The response buffer gets 6 bytes (18 for sdhost_cmd_long): the index, the response from its
// most significant byte, 0xFF.
ErrorCode sdhost_cmd_noresp(SdHost* host, u32 index, u32 arg);
ErrorCode sdhost_cmd(SdHost* host, u32 index, u32 arg, u8* response);
ErrorCode sdhost_cmd_busy(SdHost* host, u32 index, u32 arg, u8* response);
ErrorCode sdhost_cmd_r3(SdHost* host, u32 index, u32 arg, u8* response);
ErrorCode sdhost_cmd_r6(SdHost* host, u32 index, u32 arg, u8* response);
ErrorCode sdhost_cmd_long(SdHost* host, u32 index, u32 arg, u8* response);
ErrorCode sdhost_cmd_read(SdHost* host, u32 index, u32 count, u8* buffer);
ErrorCode sdhost_dmabuf(SdHost* host, s32 block_size);
ErrorCode sdhost_read_blocks(SdHost* host, u32 address, void* buffer);
ErrorCode sdhost_write_blocks(SdHost* host, u32 address, const void* buffer);

// The thread group "sd dma" (start-up routine) whose address space holds the bounce buffer;
// sd_dma_group creates it when start-up has not, and returns an ErrorCode when it cannot.
struct ThreadGroup;
void sd_dma_group_init();
ThreadGroup* sd_dma_group();

// Card detect: pins, the slot device and the thread.
void sd_detect_start();
u32 sd_card_absent();
