// The free-space high-water mark of flash and FAT storage: a write is refused when it would
// leave less than the mark free. Free space is measured once more than the check interval has
// been written to a slot since its last measurement.
#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/file/veltra_file.h"

namespace {

struct Settings {
    u32 first; // not used by the check
    u32 mark;
    u32 interval;
};

constexpr Settings kSettings[3] = {
    {786432, VFILE_HIGH_WATER_MARK, VFILE_CHECK_INTERVAL}, // FFS
    {786432, VFILE_HIGH_WATER_MARK, VFILE_CHECK_INTERVAL}, // FAT
    {786432, VFILE_HIGH_WATER_MARK, VFILE_CHECK_INTERVAL}, // RAM
};

struct Slot {
    u8 initialised;
    u32 since_check;
    const Settings* settings;
};

Slot g_slots[VFILE_CHECK_SLOTS];
bool g_cleared;

} // namespace

void veltra_file_highwatermark_reset() {
    g_cleared = false;
}

bool veltra_file_highwatermark_check_failed(s32 kind, u32 bytes, u32 reserve, const void* handle) {
    if (!g_cleared) {
        for (Slot& s : g_slots)
            s = {};
        g_cleared = true;
    }
    u32 index;
    if (kind == VFILE_FFS) {
        index = u32(reinterpret_cast<uptr>(handle));
        if (index > 5) {
            stdio_printf("veltra_file_highwatermark_check_failed: volume out of range %d\n",
                         s32(index));
            return false;
        }
    } else if (kind == VFILE_FAT) {
        index = 5;
    } else {
        stdio_printf(
            "veltra_file_highwatermark_check_failed: can't handle fsType %d; assume there is "
            "room on the device\n",
            kind);
        return false;
    }
    Slot& slot = g_slots[index];
    if (!slot.initialised) {
        slot.initialised = 1;
        slot.since_check = 0;
        slot.settings = &kSettings[kind - 1];
    }
    slot.since_check += bytes;
    if (slot.since_check <= slot.settings->interval) return false;
    slot.since_check = 0;
    u64 free = 0;
    if (kind == VFILE_FFS) {
        u64 total = 0, used = 0;
        if (ffs_space(index, &total, &free, &used) != 0) free = 0;
    } else {
        const auto* entry = static_cast<const FatEntry*>(handle);
        free = u64(fat_volume_free_clusters(entry)) * fat_volume_cluster_bytes(entry);
    }
    s64 left = s64(free) - s64(bytes) - s64(reserve);
    if (left > s64(slot.settings->mark)) return false;
    stdio_printf("watermark_check_failed: volume would have %ld free; WaterMark %ld\n",
                 s32(s64(free) - s64(bytes)), s32(slot.settings->mark));
    return true;
}
