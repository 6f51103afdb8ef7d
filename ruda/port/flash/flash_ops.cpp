// Reading, writing, erasing and locking erase blocks of a NOR flash device.
#include "ruda/arm/regs.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/flash/flash_map.h"

namespace {

bool range_inside(const FlashPartition* b, u32 offset, u32 length) {
    return u64(offset) + length <= b->size;
}

u32 buffer_shift(u32 organisation) {
    switch (organisation) {
    case kFlashOne16:
    case kFlashTwo16:
        return 1;
    case kFlashOne32:
        return 2;
    default:
        return 0;
    }
}

// One bus word from up to `count` data bytes placed from lane `first` on; other lanes 0xff, which
// programming leaves unchanged.
u32 lane_word(const u8* data, u32 first, u32 count, u32 width) {
    u32 value = 0;
    for (u32 lane = 0; lane < width; lane++) {
        u32 byte = 0xFF;
        if (lane >= first && lane - first < count) byte = data[lane - first];
        value |= byte << (8 * lane);
    }
    return value;
}

} // namespace

s32 flash_read(FlashPartition* block, u32 offset, void* buffer, u32 length) {
    if (!range_inside(block, offset, length)) return -1;
    FlashDevice* d = block->device;
    if (rw_read_lock(&d->lock) != 0) return -1;
    u8* out = static_cast<u8*>(buffer);
    u32 base = d->uncached + block->offset + offset;
    for (u32 i = 0; i < length; i++)
        out[i] = reg_read8(base + i);
    rw_read_unlock(&d->lock);
    return 0;
}

s32 flash_write(FlashPartition* block, u32 offset, const void* data, u32 length) {
    if ((block->state & 1) || !range_inside(block, offset, length)) return -1;
    FlashDevice* d = block->device;
    if (rw_write_lock(&d->lock) != 0) return -1;
    const u8* bytes = static_cast<const u8*>(data);
    u32 width = flash_bus_bytes(d);
    u32 addr = block->offset + offset;
    s32 rc = 0;
    u32 lane = addr % width;
    if (length && lane) {
        u32 count = width - lane < length ? width - lane : length;
        rc = s32(d->ops->program_word(d, addr / width, lane_word(bytes, lane, count, width)));
        bytes += count;
        addr += count;
        length -= count;
    }
    u32 tail = length % width;
    if (!rc && tail) {
        u32 last = addr + length - tail;
        rc = s32(d->ops->program_word(d, last / width,
                                      lane_word(bytes + length - tail, 0, tail, width)));
        length -= tail;
    }
    u32 index = addr / width, words = length / width;
    if (!rc && d->buffer_write_us && d->geometry) {
        u32 group = d->geometry->max_buffer_bytes >> buffer_shift(d->organisation);
        while (!rc && group && words >= group) {
            rc = flash_buffer_write(d, index, bytes, group);
            bytes += group * width;
            index += group;
            words -= group;
        }
    }
    for (; !rc && words; words--, index++, bytes += width)
        rc = s32(d->ops->program_word(d, index, lane_word(bytes, 0, width, width)));
    flash_cache_sync();
    rw_write_unlock(&d->lock);
    return rc;
}

s32 flash_erase_partition(FlashPartition* block) {
    if (block->state & 1) return -1;
    FlashDevice* d = block->device;
    bool erased = true;
    u32 width = flash_bus_bytes(d);
    u32 all_ones = width == 4 ? 0xFFFFFFFFu : 0xFFFFu;
    for (u32 i = 0; i < block->size && erased; i += width)
        erased = flash_read_word(d, (block->offset + i) / width) == all_ones;
    if (erased) return 0;
    if (rw_write_lock(&d->lock) != 0) return -1;
    s32 rc = s32(d->ops->erase_block(block));
    flash_cache_sync();
    rw_write_unlock(&d->lock);
    return rc;
}

void flash_set_partition_lock(FlashPartition* block, u32 state) {
    block->state = state;
    if (state > 1) return;
    FlashDevice* d = block->device;
    if (rw_write_lock(&d->lock) != 0) return;
    if ((d->ops->lock_status(block) & 1) != state) d->ops->set_block_lock(block, state);
    rw_write_unlock(&d->lock);
}

u32 flash_device_map(FlashDevice* device) {
    if (rw_read_lock(&device->lock) != 0) return kRwInterrupted;
    return device->cached;
}

u32 flash_device_unmap(FlashDevice* device) {
    rw_read_unlock(&device->lock);
    return 0;
}

void flash_partition_read_mode(FlashPartition* block) {
    FlashDevice* d = block->device;
    d->ops->read_array(d, block->offset / flash_bus_bytes(d));
}

s32 flash_read_linear(u32 offset, void* buffer, u32 length) {
    u8* out = static_cast<u8*>(buffer);
    u64 base = 0; // linear offset of the current block
    for (u32 i = 0; length && i < flash_device_count(); i++) {
        FlashDevice* d = flash_device(i);
        for (u32 k = 0; length && k < flash_partition_count(d); k++) {
            FlashPartition* b = flash_partition(d, k);
            u64 end = base + b->size;
            if (offset < end) {
                u32 within = u32(offset - base);
                u32 n = b->size - within < length ? b->size - within : length;
                if (flash_read(b, within, out, n) != 0) return -1;
                out += n;
                offset += n;
                length -= n;
            }
            base = end;
        }
    }
    return length ? -1 : 0;
}
