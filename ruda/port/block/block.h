// The block layer: the record through which every sector device is reached, and one
// system-wide cache of 64 sector buffers of 512 bytes, handed out by reference (get and put)
// or copied (read and write, write-through).
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"

struct BlockDevice;

using BlockReadFn = ErrorCode (*)(BlockDevice* device, u32 sector, void* data);
using BlockWriteFn = ErrorCode (*)(BlockDevice* device, u32 sector, const void* data);
using BlockReadMultiFn = ErrorCode (*)(BlockDevice* device, u32 sector, u32 count, void* data);
using BlockWriteMultiFn = ErrorCode (*)(BlockDevice* device, u32 sector, u32 count,
                                        const void* data);
using BlockCountFn = u32 (*)(BlockDevice* device);

// Filled by a sector driver; the driver's own state follows in the same record.
struct BlockDevice {
    BlockReadFn read;
    BlockWriteFn write;
    BlockReadMultiFn read_multi;   // may be null
    BlockWriteMultiFn write_multi; // may be null
    BlockCountFn sector_count;
    BlockCountFn sector_size;
    BlockCountFn media_id; // never 0
    Semaphore* transition; // held from the start of a medium's transition to the scan's end
    u8 busy;
    u8 write_protected;
};

constexpr u32 kBlockSectorSize = 512;
constexpr u32 kBlockBuffers = 64;
constexpr ErrorCode kBlockNoBuffer = 0x80700000u;    // "Generic filesystem errors"
constexpr ErrorCode kBlockInterrupted = 0x80800000u; // "operation interrupted"
constexpr ErrorCode kBlockWriteProtected = 0x80791000u;

// The sector's 512 bytes in the cache (loaded when absent), or an ErrorCode. Shared use when
// exclusive is 0; an exclusive buffer is written back at its put.
u8* block_get(BlockDevice* device, u32 sector, u8 exclusive);
// An exclusive buffer for a sector whose old contents do not matter: zeros, never read from the
// device (the caller writes what the sector holds, and its put writes it); errors as block_get.
u8* block_get_blank(BlockDevice* device, u32 sector);
ErrorCode block_put(const void* data);
ErrorCode block_read(BlockDevice* device, u32 sector, void* destination);
// 1 when every sector came from the cache, else 0 or the device's error.
ErrorCode block_read_n(BlockDevice* device, u32 sector, u32 count, void* destination);
ErrorCode block_write(BlockDevice* device, u32 sector, const void* source);
ErrorCode block_write_n(BlockDevice* device, u32 sector, u32 count, const void* source);
// The medium is gone (removed, or lent to a USB host): its buffers are detached.
void block_device_gone(BlockDevice* device);

// Free-slot bitmaps: bit 31 of word 0 is slot 0; a set bit is a free slot.
void bitmap_init(u32* map, u32 bytes);
void bitmap_free(u32* map, u32 slot);
s32 bitmap_alloc(u32* map, u32 words);

// For tests: the cache's state.
struct BlockBufferInfo {
    BlockDevice* device;
    u32 sector;
    s32 state;
    s32 stamp;
};
BlockBufferInfo block_buffer_info(u32 index);
// Drops every buffer (tests only: nothing may be held).
void block_cache_reset();
