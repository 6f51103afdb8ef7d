// The sector cache: 64 buffers in one static table under one lock word, which is never held
// across a device transfer. Replacement is least recently used among free buffers.
#include "ruda/port/block/block.h"

#include <cstring>

#include "ruda/port/block/storage_system.h"

namespace {

struct SectorBuffer {
    BlockDevice* device; // null: nothing valid (also while being filled)
    u32 sector;
    s32 state; // 0 free, n > 0 shared readers, -1 exclusive
    s32 stamp;
    Semaphore* waiters;
};

SectorBuffer buffers[kBlockBuffers];
alignas(16) u8 areas[kBlockBuffers][kBlockSectorSize];
LockWord table_lock;
s32 use_counter;

// Stamps start at 1, so that a buffer used once is never taken for one that was never used.
void stamp(SectorBuffer* b) {
    b->stamp = ++use_counter;
}

SectorBuffer* find(BlockDevice* device, u32 sector) {
    for (SectorBuffer& b : buffers)
        if (b.device == device && b.sector == sector) return &b;
    return nullptr;
}

// The buffer whose area starts at data, else -1.
s32 index_of(const void* data) {
    uptr at = uptr(data) - uptr(areas[0]);
    if (at >= sizeof areas || at % kBlockSectorSize) return -1;
    return s32(at / kBlockSectorSize);
}

u8* data_of(SectorBuffer* b) {
    return areas[b - buffers];
}

// Waits for a cached sector (lock held) until no exclusive holder (or, for writers, no holder
// at all) has it. 0: the buffer is usable and the lock still held; else the lock is released.
u32 wait_until_usable(SectorBuffer* b, bool for_write) {
    if (for_write ? b->state == 0 : b->state != -1) return 0;
    return storage_wait(&b->waiters, &table_lock);
}

ErrorCode device_read_n(BlockDevice* d, u32 sector, u32 count, u8* out) {
    if (d->read_multi) return d->read_multi(d, sector, count, out);
    for (u32 i = 0; i < count; i++)
        if (ErrorCode e = d->read(d, sector + i, out + i * kBlockSectorSize)) return e;
    return 0;
}

ErrorCode device_write_n(BlockDevice* d, u32 sector, u32 count, const u8* in) {
    if (d->write_multi) return d->write_multi(d, sector, count, in);
    for (u32 i = 0; i < count; i++)
        if (ErrorCode e = d->write(d, sector + i, in + i * kBlockSectorSize)) return e;
    return 0;
}

// Updates the cached copy of one sector before it is written to the device.
ErrorCode update_cached(BlockDevice* device, u32 sector, const void* source) {
    lock_acquire(&table_lock);
    SectorBuffer* b = find(device, sector);
    if (b) {
        if (u32 e = wait_until_usable(b, true)) return e;
        memcpy(data_of(b), source, kBlockSectorSize);
        stamp(b);
    }
    lock_release(&table_lock);
    return 0;
}

u8* get(BlockDevice* device, u32 sector, u8 exclusive, bool blank);

} // namespace

u8* block_get(BlockDevice* device, u32 sector, u8 exclusive) {
    return get(device, sector, exclusive, false);
}

u8* block_get_blank(BlockDevice* device, u32 sector) {
    return get(device, sector, 1, true);
}

namespace {

u8* get(BlockDevice* device, u32 sector, u8 exclusive, bool blank) {
    for (;;) {
        lock_acquire(&table_lock);
        SectorBuffer* b = find(device, sector);
        if (b) {
            if (u32 e = wait_until_usable(b, exclusive)) return word_ptr<u8>(e);
            b->state = exclusive ? -1 : b->state + 1;
            stamp(b);
            lock_release(&table_lock);
            if (blank) memset(data_of(b), 0, kBlockSectorSize);
            return data_of(b);
        }
        for (SectorBuffer& c : buffers)
            if (c.state == 0 && (!b || c.stamp < b->stamp)) b = &c;
        if (!b) {
            lock_release(&table_lock);
            return word_ptr<u8>(kBlockNoBuffer);
        }
        b->device = nullptr;
        b->state = exclusive ? -1 : 1;
        lock_release(&table_lock);
        ErrorCode e = 0;
        if (blank)
            memset(data_of(b), 0, kBlockSectorSize);
        else
            e = device->read(device, sector, data_of(b));
        lock_acquire(&table_lock);
        if (e) {
            b->stamp = s32(0x80000000u);
            b->state = 0;
            lock_release(&table_lock);
            return word_ptr<u8>(e);
        }
        // Another thread filled the same sector meanwhile: this copy is dropped and the lookup
        // runs again, so that one sector never has two buffers that changes could split.
        if (find(device, sector)) {
            b->stamp = s32(0x80000000u);
            b->state = 0;
            lock_release(&table_lock);
            continue;
        }
        b->device = device;
        b->sector = sector;
        stamp(b);
        lock_release(&table_lock);
        return data_of(b);
    }
}

} // namespace

ErrorCode block_put(const void* data) {
    lock_acquire(&table_lock);
    s32 i = index_of(data);
    if (i < 0) {
        lock_release(&table_lock);
        storage_fatal("ruda/port/block", __LINE__, "unable to find sector buffer to free");
    }
    SectorBuffer* b = &buffers[i];
    ErrorCode rc = 0;
    if (b->state > 0) {
        b->state--;
    } else {
        BlockDevice* d = b->device;
        u32 sector = b->sector;
        lock_release(&table_lock);
        if (d) rc = d->write(d, sector, data);
        lock_acquire(&table_lock);
        b->state = 0;
    }
    storage_wake_all(&b->waiters);
    lock_release(&table_lock);
    return rc;
}

ErrorCode block_read(BlockDevice* device, u32 sector, void* destination) {
    lock_acquire(&table_lock);
    SectorBuffer* b = find(device, sector);
    if (b) {
        if (u32 e = wait_until_usable(b, false)) return e;
        memcpy(destination, data_of(b), kBlockSectorSize);
        stamp(b);
        lock_release(&table_lock);
        return 0;
    }
    lock_release(&table_lock);
    return device->read(device, sector, destination);
}

ErrorCode block_read_n(BlockDevice* device, u32 sector, u32 count, void* destination) {
    u8* out = static_cast<u8*>(destination);
    for (u32 i = 0; i < count; i++) {
        lock_acquire(&table_lock);
        SectorBuffer* b = find(device, sector + i);
        if (!b) {
            lock_release(&table_lock);
            return device_read_n(device, sector + i, count - i, out + i * kBlockSectorSize);
        }
        if (u32 e = wait_until_usable(b, false)) return e;
        memcpy(out + i * kBlockSectorSize, data_of(b), kBlockSectorSize);
        stamp(b);
        lock_release(&table_lock);
    }
    return 1;
}

ErrorCode block_write(BlockDevice* device, u32 sector, const void* source) {
    if (ErrorCode e = update_cached(device, sector, source)) return e;
    return device->write(device, sector, source);
}

ErrorCode block_write_n(BlockDevice* device, u32 sector, u32 count, const void* source) {
    const u8* in = static_cast<const u8*>(source);
    for (u32 i = 0; i < count; i++)
        if (ErrorCode e = update_cached(device, sector + i, in + i * kBlockSectorSize)) return e;
    return device_write_n(device, sector, count, in);
}

void block_device_gone(BlockDevice* device) {
    u32 outstanding = 0;
    lock_acquire(&table_lock);
    for (SectorBuffer& b : buffers) {
        if (b.device != device) continue;
        b.device = nullptr;
        b.stamp = 0;
        if (b.state == -1) outstanding++;
    }
    lock_release(&table_lock);
    while (outstanding--)
        storage_warn("WARNING: Outstanding writes against removed disk\n");
}

BlockBufferInfo block_buffer_info(u32 index) {
    const SectorBuffer& b = buffers[index];
    return {b.device, b.sector, b.state, b.stamp};
}

void block_cache_reset() {
    lock_acquire(&table_lock);
    for (SectorBuffer& b : buffers)
        b = SectorBuffer{};
    use_counter = 0;
    lock_release(&table_lock);
}

void bitmap_init(u32* map, u32 bytes) {
    memset(map, 0xFF, bytes);
}

void bitmap_free(u32* map, u32 slot) {
    map[slot / 32] |= 0x80000000u >> (slot % 32);
}

s32 bitmap_alloc(u32* map, u32 words) {
    // Position of a nibble's highest set bit, counted from the top; -1 for zero.
    static const s8 kTop[16] = {-1, 3, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (u32 w = 0; w < words; w++) {
        u32 v = map[w];
        if (!v) continue;
        for (u32 n = 0; n < 8; n++) {
            s32 top = kTop[(v >> (28 - 4 * n)) & 0xF];
            if (top < 0) continue;
            u32 bit = 4 * n + u32(top);
            map[w] &= ~(0x80000000u >> bit);
            return s32(w * 32 + bit);
        }
    }
    return -1;
}
