// The SD/MMC card in the handset's slot as a block device of 512-byte sectors: the card's
// initialisation, transfers of single sectors and of multi-block runs through the host layer,
// and insertion, removal, suspend and resume.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/block/block.h"
#include "ruda/port/board/sd_host.h"

struct Device;

constexpr ErrorCode kSdNotResponding = 0x80526000u; // "SD/SDIO/MMC card not responding"
constexpr ErrorCode kSdAbsent = 0x80524000u;        // "SD/SDIO/MMC card absent"
constexpr ErrorCode kSdBadLba = 0x80513000u;        // "bad logical disk address (LBA)"

enum : u32 { kSdHostPowered = 1, kSdReady = 2, kSdAnnounced = 4, kSdRemoved = 8 };

// CSD fields, one byte each, in register order (C_SIZE as two bytes, low first).
enum : u32 {
    CSD_STRUCTURE,
    CSD_SPEC_VERSION,
    CSD_TAAC,
    CSD_NSAC,
    CSD_TRAN_SPEED,
    CSD_CCC_LOW,
    CSD_CCC_HIGH,
    CSD_READ_BL_LEN,
    CSD_READ_BL_PARTIAL,
    CSD_WRITE_BLK_MISALIGN,
    CSD_READ_BLK_MISALIGN,
    CSD_DSR_IMP,
    CSD_C_SIZE_LOW,
    CSD_C_SIZE_HIGH,
    CSD_VDD_R_CURR_MIN,
    CSD_VDD_R_CURR_MAX,
    CSD_VDD_W_CURR_MIN,
    CSD_VDD_W_CURR_MAX,
    CSD_C_SIZE_MULT,
    CSD_ERASE_GRP_SIZE,
    CSD_ERASE_GRP_MULT,
    CSD_WP_GRP_SIZE,
    CSD_WP_GRP_ENABLE,
    CSD_DEFAULT_ECC,
    CSD_R2W_FACTOR,
    CSD_WRITE_BL_LEN,
    CSD_WRITE_BL_PARTIAL,
    CSD_FILE_FORMAT_GRP,
    CSD_COPY,
    CSD_PERM_WP,
    CSD_TMP_WP,
    CSD_FILE_FORMAT,
    CSD_ECC,
    CSD_FIELDS,
};

struct SdCard {
    BlockDevice block; // the seven slots, the transition semaphore, busy, write-protected
    Device* device;
    u32 registration_flags;
    u32 flags;
    LockWord lock;
    SdHost host;
    // The card's fields, cleared at every initialisation.
    u32 ocr;
    u8 cid[17];
    u16 rca;
    u8 csd[CSD_FIELDS];
    u32 bus_clock;
    u32 sector_count;
    u32 state; // 1 ready, 2 identification, 3 stand-by, 4 transfer, 7 programming
    u32 block_length;
    u8 block_length_set;
    u8 mmc;
    u8 bus4;
    u8 host4;
};

extern SdCard sd_card;

void sd_init();
// The slot's block device while a card with sectors is ready in it, else null.
BlockDevice* sd_block_device();
ErrorCode sd_card_inserted(u32 host_registers, u32 line, u32 registration_flags);
ErrorCode sd_card_removed(SdCard* card);
s32 sd_suspend(SdCard* card);
ErrorCode sd_resume(SdCard* card);
ErrorCode sdcard_statechange(SdCard* card, s32 level);
ErrorCode sd_card_init(SdCard* card);
ErrorCode sd_read(SdCard* card, u32 sector, u32 count, void* buffer);
ErrorCode sd_write(SdCard* card, u32 sector, u32 count, const void* buffer);
// The bus clock for a CSD TRAN_SPEED byte (0 for an unknown speed).
u32 sd_tran_speed_rate(u8 tran_speed);
