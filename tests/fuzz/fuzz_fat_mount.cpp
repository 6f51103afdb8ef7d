// libFuzzer target: a small FAT12 volume with long names, directories and files, changed at
// the places the input names (3 bytes each: a 16-bit offset and a byte), then scanned, mounted
// and walked: every file read, one written and deleted, and the volume unmounted again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ruda/port/block/partition.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/fat_ramdisk.h"

namespace {

constexpr u32 kSectors = 160;
std::vector<u8> g_template;
std::vector<u8> g_image(kSectors * 512);
RamDisk g_disk;

FatEntry* make(FatEntry* dir, const char* name, bool directory) {
    u16 units[64];
    u32 n = u32(strlen(name));
    for (u32 i = 0; i < n; i++)
        units[i] = u8(name[i]);
    return directory ? fat_mkdir(dir, units, n) : fat_create(dir, units, n);
}

void write_file(FatEntry* e, u32 size) {
    FatFile* f = fat_entry_open(e, kFatWrite);
    if (is_error_ptr(f)) return;
    static u8 bytes[4096];
    for (u32 i = 0; i < sizeof bytes; i++)
        bytes[i] = u8(i * 7);
    fat_write(f, bytes, s32(size));
    fat_file_release(f);
}

void build_template() {
    ramdisk_init(&g_disk, g_image.data(), kSectors);
    ramdisk_format(&g_disk, 0, kSectors, false);
    if (fat_mount(&g_disk.device, 0, kSectors, 1)) __builtin_trap();
    FatEntry* root = fat_root(fat_volume_at(0));
    FatEntry* d = make(root, "A Directory With A Long Name", true);
    FatEntry* sub = make(d, "sub", true);
    const char* names[] = {"first file.txt", "SECOND.BIN", "third.tar.gz"};
    for (u32 i = 0; i < 3; i++) {
        FatEntry* e = make(i ? d : root, names[i], false);
        write_file(e, 700 * (i + 1));
        fat_entry_put(e);
    }
    FatEntry* e = make(sub, "deep", false);
    write_file(e, 100);
    fat_entry_put(e);
    fat_entry_put(sub);
    fat_entry_put(d);
    fat_entry_put(root);
    fat_lock_device(&g_disk.device);
    fat_unmount_device(&g_disk.device);
    block_device_gone(&g_disk.device);
    g_template = g_image;
}

void walk(FatEntry* dir, u32 depth) {
    FatFile* h = fat_opendir(dir, kFatRead);
    if (is_error_ptr(h)) return;
    static u8 buffer[4096];
    for (u32 n = 0; n < 64; n++) {
        FatEntry* e = fat_readdir(h);
        if (!e || is_error_ptr(e)) break;
        if (fat_entry_is_dot(e)) {
            fat_entry_put(e);
            continue;
        }
        if (fat_entry_attributes(e) & kFatAttrDirectory) {
            if (depth < 4) walk(e, depth + 1);
        } else {
            FatFile* f = fat_entry_open(e, kFatRead);
            if (!is_error_ptr(f)) {
                for (u32 k = 0; k < 32 && fat_read(f, buffer, sizeof buffer) > 0; k++) {
                }
                fat_file_release(f);
            }
        }
        fat_entry_put(e);
    }
    fat_closedir(h);
}

} // namespace

// The system keeps addresses in 32-bit words and reads a word from 0x80000000 to 0x80FFFFFF as
// an error code, so the sector cache's static buffers must lie below 4 GB as on the handset. In a
// position-independent build they sit at a random address whose low word is now and then in that
// range, and every mount then fails as if the card could not be read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (uptr(&g_disk) > 0xFFFFFFFFu) {
        fprintf(stderr, "fuzz_fat_mount: static data at %p, above 4 GB (build with -no-pie)\n",
                static_cast<void*>(&g_disk));
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_template.empty()) build_template();
    g_image = g_template;
    for (size_t i = 0; i + 3 <= size; i += 3)
        g_image[(data[i] | data[i + 1] << 8) % (kSectors * 512)] = data[i + 2];
    ramdisk_init(&g_disk, g_image.data(), kSectors);
    block_cache_reset();
    if (partition_scan(&g_disk.device) == 0) {
        for (u32 v = 0; FatVolume* vol = fat_volume_at(v); v++) {
            FatEntry* root = fat_root(vol);
            if (is_error_ptr(root)) continue;
            walk(root, 0);
            FatEntry* e = make(root, "new file.txt", false);
            if (!is_error_ptr(e)) {
                write_file(e, 1500);
                fat_remove(e);
                fat_entry_put(e);
            }
            fat_entry_put(root);
        }
    }
    fat_lock_device(&g_disk.device);
    fat_unmount_device(&g_disk.device);
    block_device_gone(&g_disk.device);
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
