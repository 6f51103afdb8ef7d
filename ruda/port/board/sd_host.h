// The MMC/SD host controller as the card driver sees it: the host record, commands with their
// responses, single blocks and runs of blocks in and out, and the host's error codes. The
// board's host layer implements it (ruda/omap/sd).
#pragma once

#include "ruda/port/errors/errors.h"

struct Semaphore;
struct KernelTimer;

constexpr ErrorCode kSdError = 0x80520000u;        // "SD/SDIO/MMC error"
constexpr ErrorCode kSdTimeout = 0x80521000u;      // "SD/SDIO/MC timeout"
constexpr ErrorCode kSdCrc = 0x80522000u;          // "SD/SDIO/MMC CRC error"
constexpr ErrorCode kSdStatusError = 0x80528000u;  // "SD/SDIO/MMC card status error"
constexpr ErrorCode kSdWriteProtect = 0x80791000u; // "incorrect permissions for write"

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

// Runs of blocks: one multi-block command (CMD18 or CMD25) and one DMA transfer for up to
// kSdHostRunBlocks blocks of the current block size, ended by CMD12 (also after a failed data
// phase, so the card is back in the transfer state). The bounce buffer must hold the run:
// sdhost_dmabuf_run grows it after sdhost_dmabuf, and sdhost_run_limit says how many blocks
// one run may move now (0 before sdhost_dmabuf).
constexpr u32 kSdHostRunBlocks = 64;
ErrorCode sdhost_dmabuf_run(SdHost* host, u32 count);
u32 sdhost_run_limit(const SdHost* host);
ErrorCode sdhost_read_run(SdHost* host, u32 address, u32 count, void* buffer);
ErrorCode sdhost_write_run(SdHost* host, u32 address, u32 count, const void* buffer);
