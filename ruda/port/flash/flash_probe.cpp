// Finding NOR flash devices: bus organisation, the CFI query, the command-set driver, geometry
// and the table of erase blocks.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/flash/flash_map.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kProbeWindow = 64u << 10;
constexpr u32 kMaxCommandSets = 4;

FlashDevice* devices;
u32 device_count;
bool probed;
bool boot_named; // a device of the configuration table holds the boot image
const FlashCommandSet* command_sets[kMaxCommandSets];

u32 rep_two8(u32 c) {
    return (c & 0xFF) | (c & 0xFF) << 8;
}
u32 rep_none(u32 c) {
    return c;
}
u32 rep_four8(u32 c) {
    return (c & 0xFF) * 0x01010101u;
}
u32 rep_two16(u32 c) {
    return (c & 0xFFFF) | (c & 0xFFFF) << 16;
}

struct OrganisationInfo {
    u32 (*replicate)(u32);
    u32 chips;
    u32 buffer_shift; // bytes per chip to bus words
};
const OrganisationInfo kOrganisations[] = {
    {}, {rep_two8, 2, 0}, {rep_none, 1, 1}, {rep_four8, 4, 0}, {rep_two16, 2, 1}, {rep_none, 1, 2},
};

bool qry(u32 a, u32 b, u32 c) {
    return (a & 0xFF) == 'Q' && (b & 0xFF) == 'R' && (c & 0xFF) == 'Y';
}

// The organisation from where the query answer appears; 0 when none does.
u32 detect_organisation(u32 window) {
    reg_write16(window + 0xaa, 0x9898);
    u32 a = reg_read16(window + 0x20), b = reg_read16(window + 0x22), c = reg_read16(window + 0x24);
    reg_write16(window + 0xaa, 0xffff);
    if (qry(a, b, c)) return (a >> 8 & 0xFF) == 'Q' ? kFlashTwo8 : kFlashOne16;
    reg_write32(window + 0x154, 0x98989898u);
    a = reg_read32(window + 0x40);
    b = reg_read32(window + 0x44);
    c = reg_read32(window + 0x48);
    reg_write32(window + 0x154, 0xffffffffu);
    if (!qry(a, b, c)) return 0;
    bool byte2 = (a >> 16 & 0xFF) == 'Q', byte1 = (a >> 8 & 0xFF) == 'Q';
    if (byte2) return byte1 ? kFlashFour8 : kFlashTwo16;
    return kFlashOne32;
}

u32 q8(FlashDevice* d, u32 at) {
    return flash_read_word(d, at) & 0xFF;
}
u32 q16(FlashDevice* d, u32 at) {
    return q8(d, at) | q8(d, at + 1) << 8;
}
u32 pow2_or_zero(u32 e) {
    return e ? (e < 32 ? 1u << e : 0) : 0;
}
u32 pow2(u32 e) {
    return e < 32 ? 1u << e : 0;
}

// The timing, geometry and block table of a device in query mode. False when the geometry does
// not describe the device (blocks beyond its size, no blocks at all).
bool read_geometry(FlashDevice* d, u32 index) {
    d->vcc_min = q8(d, 0x1b);
    d->vcc_max = q8(d, 0x1c);
    d->vpp_min = q8(d, 0x1d);
    d->vpp_max = q8(d, 0x1e);
    d->word_program_us = pow2(q8(d, 0x1f));
    d->buffer_write_us = pow2_or_zero(q8(d, 0x20));
    d->block_erase_ms = pow2(q8(d, 0x21));
    d->chip_erase_ms = pow2_or_zero(q8(d, 0x22));
    d->word_program_max = pow2(q8(d, 0x23));
    d->buffer_write_max = pow2(q8(d, 0x24));
    d->block_erase_max = pow2(q8(d, 0x25));
    d->chip_erase_max = pow2(q8(d, 0x26));

    // Sizes in the query are those of one chip; chips side by side on the bus multiply them.
    u32 chips = d->chips;
    u32 chip_size_log = q8(d, 0x27);
    u32 regions = q8(d, 0x2c);
    if (chip_size_log >= 32 || (u64(1) << chip_size_log) * chips > 0x80000000ull || regions == 0) {
        kprintf("flash device '%d': bad CFI geometry\n", int(index));
        return false;
    }
    FlashGeometry* g = static_cast<FlashGeometry*>(emallocz(sizeof(FlashGeometry)));
    FlashRegion* r = static_cast<FlashRegion*>(emallocz(regions * sizeof(FlashRegion)));
    if (is_error_ptr(g) || is_error_ptr(r)) {
        efree(g);
        efree(r);
        return false;
    }
    g->interface = q16(d, 0x28);
    g->max_buffer_bytes = pow2(q16(d, 0x2a));
    g->region_count = regions;
    g->device_size = u32((u64(1) << chip_size_log) * chips);
    g->regions = r;
    u64 total_blocks = 0, total_bytes = 0;
    for (u32 i = 0; i < regions; i++) {
        u32 at = 0x2d + 4 * i;
        u32 units = q16(d, at + 2);
        r[i].block_size = units ? units * 256 : 128;
        r[i].block_count = q16(d, at) + 1;
        total_blocks += r[i].block_count;
        total_bytes += u64(r[i].block_size) * chips * r[i].block_count;
    }
    if (total_bytes > g->device_size) {
        kprintf("flash device '%d': erase blocks exceed the device\n", int(index));
        efree(r);
        efree(g);
        return false;
    }
    FlashPartition* blocks =
        static_cast<FlashPartition*>(emallocz(u32(total_blocks) * sizeof(FlashPartition)));
    if (is_error_ptr(blocks)) {
        efree(r);
        efree(g);
        return false;
    }
    u32 offset = 0, n = 0;
    for (u32 i = 0; i < regions; i++) {
        for (u32 k = 0; k < r[i].block_count; k++, n++) {
            blocks[n] = {d, offset, r[i].block_size * chips, 0};
            offset += blocks[n].size;
        }
    }
    d->geometry = g;
    d->size = g->device_size;
    d->blocks = blocks;
    d->block_count = n;
    return true;
}

} // namespace

void flash_register_command_set(const FlashCommandSet* set) {
    for (auto& slot : command_sets) {
        if (!slot) {
            slot = set;
            return;
        }
    }
}

s32 flash_probe(const FlashConfig* config, u32 count) {
    if (probed) return -1;
    probed = true;
    devices = static_cast<FlashDevice*>(emallocz(count ? count * sizeof(FlashDevice) : 1));
    if (is_error_ptr(devices)) {
        devices = nullptr;
        return 0;
    }
    for (u32 i = 0; i < count; i++) {
        FlashDevice* d = &devices[device_count];
        memset(d, 0, sizeof *d);
        rw_init(&d->lock);
        d->name = config[i].name;
        d->phys = config[i].phys;
        d->boot_bytes = config[i].boot_bytes;
        boot_named = boot_named || config[i].boot_bytes;
        u32 window = flash_map(d->phys, kProbeWindow, false);
        if (!window) {
            kprintf("flash device '%d': cannot be mapped\n", int(i));
            continue;
        }
        u32 org = detect_organisation(window);
        if (!org) panic("ruda/port/flash", 200, "flash device '%d' is not CFI compliant\n", int(i));
        d->organisation = org;
        d->replicate = kOrganisations[org].replicate;
        d->chips = kOrganisations[org].chips;
        d->uncached = window;

        flash_write_cmd(d, 0x55, 0x98);
        d->primary_id = q16(d, 0x13);
        d->extended_query = q16(d, 0x15);
        flash_write_cmd(d, 0x55, 0xff);

        for (const FlashCommandSet* set : command_sets)
            if (set && set->accept(d)) break;
        if (!d->ops)
            panic("ruda/port/flash", 215, "Unknown flash algorithm=%p\n",
                  reinterpret_cast<void*>(uptr(d->primary_id)));
        d->ops->init(d);

        flash_write_cmd(d, 0x55, 0x98);
        bool usable = read_geometry(d, i);
        d->ops->read_array(d, 0x55);
        flash_unmap(window, kProbeWindow);
        if (!usable) continue;

        d->cached = flash_map(d->phys, d->size, true);
        d->uncached = flash_map(d->phys, d->size, false);
        if (!d->cached || !d->uncached) {
            kprintf("flash device '%d': cannot be mapped\n", int(i));
            flash_unmap(d->cached, d->size);
            flash_unmap(d->uncached, d->size);
            continue;
        }
        device_count++;
    }
    return 0;
}

u32 flash_device_count() {
    return device_count;
}

FlashDevice* flash_device(u32 index) {
    return index < device_count ? &devices[index] : nullptr;
}

u32 flash_partition_count(FlashDevice* device) {
    return device->block_count;
}

FlashPartition* flash_partition(FlashDevice* device, u32 index) {
    return index < device->block_count ? &device->blocks[index] : nullptr;
}

u32 flash_partition_size(FlashPartition* block) {
    return block->size;
}
u32 flash_partition_offset(FlashPartition* block) {
    return block->offset;
}
u32 flash_device_size(FlashDevice* device) {
    return device->size;
}

bool flash_partition_is_boot(FlashPartition* block) {
    FlashDevice* d = block->device;
    if (!boot_named) return d == &devices[0] && block->offset == 0;
    return block->offset < d->boot_bytes;
}

u32 nor_boot_flash() {
    return 0;
}
