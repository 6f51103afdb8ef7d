// Partition scan of sector 0: the table's checks, FAT partitions mounted in entry order, and a
// medium without a table tried as one whole FAT volume.
#include "ruda/port/block/partition.h"

#include "native/os_entry.h"
#include "ruda/port/fat/fat.h"

namespace {

constexpr u32 kTable = 446;

u32 get32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
void put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

bool fat_type(u8 type) {
    static const u8 kTypes[] = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E,
                                0x11, 0x14, 0x16, 0x1B, 0x1C, 0x1E};
    for (u8 t : kTypes)
        if (t == type) return true;
    return false;
}

// The table's checks; entries running past the medium's end are cut in the cached copy.
bool valid_table(u8* s0, u32 sectors) {
    u32 active = 0;
    for (u32 i = 0; i < 4; i++) {
        u8 flag = s0[kTable + i * 16];
        if (flag != 0 && flag != 0x80) return false;
        if (flag == 0x80) active++;
    }
    if (active > 1) return false;
    bool used[4] = {};
    for (u32 i = 0; i < 4; i++) {
        u8* e = s0 + kTable + i * 16;
        if (e[4] == 0) {
            for (u32 k = 0; k < 16; k++)
                if (e[k]) return false;
            continue;
        }
        u32 first = get32(e + 8), count = get32(e + 12);
        if (first == 0) return false;
        if (u64(first) + count > sectors) {
            if (first >= sectors) return false;
            put32(e + 12, sectors - first);
        }
        used[i] = true;
    }
    // No two used entries may share a sector: identical ranges count as overlapping too, so
    // that no sectors are mounted twice.
    for (u32 a = 0; a < 4; a++) {
        if (!used[a]) continue;
        u64 a0 = get32(s0 + kTable + a * 16 + 8), a1 = a0 + get32(s0 + kTable + a * 16 + 12);
        for (u32 b = 0; b < 4; b++) {
            if (b == a || !used[b]) continue;
            u64 b0 = get32(s0 + kTable + b * 16 + 8), b1 = b0 + get32(s0 + kTable + b * 16 + 12);
            if (b0 < a1 && a0 < b1) return false;
        }
    }
    return true;
}

bool boot_sector(const u8* s0) {
    if (!((s0[0] == 0xEB && s0[2] == 0x90) || s0[0] == 0xE9)) return false;
    for (u32 i = 3; i <= 10; i++)
        if (s0[i] != 0 && (s0[i] < 0x20 || s0[i] > 0x7E)) return false;
    return true;
}

} // namespace

ErrorCode partition_scan(BlockDevice* device) {
    u8* s0 = block_get(device, 0, 0);
    if (is_error_ptr(s0)) return ptr_word(s0);
    hdEvent_post(kHdScanning, device);
    if (s0[510] != 0x55 || s0[511] != 0xAA) {
        hdEvent_post(kHdUnusable, device);
        block_put(s0);
        return kFatMountFailed;
    }
    u32 sectors = device->sector_count(device);
    ErrorCode rc = kFatMountFailed;
    bool mounted = false;
    if (valid_table(s0, sectors)) {
        for (u32 i = 0; i < 4; i++) {
            const u8* e = s0 + kTable + i * 16;
            if (!fat_type(e[4])) continue;
            rc = fat_mount(device, get32(e + 8), get32(e + 12), e[4]);
            mounted = true;
        }
    }
    if (!mounted && boot_sector(s0)) rc = fat_mount(device, 0, sectors, 1);
    block_put(s0);
    hdEvent_post(rc ? kHdUnusable : kHdMounted, device);
    return rc;
}
