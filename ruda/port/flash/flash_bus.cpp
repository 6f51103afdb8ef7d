// Bus access by organisation: command replication, bus words, the status check and the buffered
// write of command sets with read-status 0x70, write-to-buffer 0xE8 and confirm 0xD0.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/flash/flash_map.h"

namespace {

// Polls of the ready bits before a buffered write may start (the chip answers within a few µs).
constexpr u32 kBufferReadyPolls = 100000;

bool wide_bus(u32 organisation) {
    return organisation >= kFlashFour8;
}

u32 bus_address(FlashDevice* d, u32 index, const char* who) {
    if (d->organisation < kFlashTwo8 || d->organisation > kFlashOne32)
        panic("ruda/port/flash", 120, "%s(): bad flashOrg=%p\n", who,
              reinterpret_cast<void*>(uptr(d->organisation)));
    return d->uncached + index * (wide_bus(d->organisation) ? 4 : 2);
}

} // namespace

u32 flash_bus_bytes(const FlashDevice* device) {
    return wide_bus(device->organisation) ? 4 : 2;
}

void flash_write_cmd(FlashDevice* d, u32 index, u32 command) {
    u32 addr = bus_address(d, index, "flashWriteWord");
    u32 value = d->replicate(command);
    if (wide_bus(d->organisation))
        reg_write32(addr, value);
    else
        reg_write16(addr, u16(value));
}

void flash_write_val(FlashDevice* d, u32 index, u32 value) {
    u32 addr = bus_address(d, index, "flashWriteVal");
    if (wide_bus(d->organisation))
        reg_write32(addr, value);
    else
        reg_write16(addr, u16(value));
}

u32 flash_read_word(FlashDevice* d, u32 index) {
    u32 addr = bus_address(d, index, "flashReadWord");
    return wide_bus(d->organisation) ? reg_read32(addr) : reg_read16(addr);
}

s32 flash_status_check(FlashDevice* d, u32 index, u32 mask) {
    u32 ready = d->replicate(0x80);
    u32 errors = d->replicate(mask);
    flash_write_cmd(d, index, 0x70);
    u32 status = flash_read_word(d, index);
    if ((status & ready) != ready) return 1;
    if (status & errors) return -1;
    return 0;
}

s32 flash_buffer_write(FlashDevice* d, u32 index, const void* data, u32 words) {
    u32 ready = d->replicate(0x80);
    u32 polls = 0;
    flash_write_cmd(d, index, 0xE8);
    while ((flash_read_word(d, index) & ready) != ready) {
        if (++polls == kBufferReadyPolls) {
            d->ops->read_array(d, index);
            return -1;
        }
    }
    flash_write_cmd(d, index, words - 1);
    const u8* bytes = static_cast<const u8*>(data);
    u32 width = flash_bus_bytes(d);
    for (u32 i = 0; i < words; i++) {
        u32 value = 0;
        for (u32 b = 0; b < width; b++)
            value |= u32(bytes[i * width + b]) << (8 * b);
        flash_write_val(d, index + i, value);
    }
    flash_write_cmd(d, index, 0xD0);
    flash_sleep_us(d->buffer_write_us / 2);
    s32 status = 1;
    u32 limit = 4 * d->buffer_write_max > 2 ? 4 * d->buffer_write_max - 2 : 1;
    for (u32 i = 0; i < limit; i++) {
        status = flash_status_check(d, index, 0x7f);
        if (status != 1) break;
        flash_sleep_us(d->buffer_write_us / 4);
    }
    d->ops->read_array(d, index);
    return status;
}
