// FAT volumes in memory for tests: a block device over a byte array, a small formatter
// (FAT12 or FAT16 without a partition table, or with one) and a volume filled with files.
#pragma once

#include "ruda/port/block/block.h"
#include "ruda/port/fat/fat.h"

struct RamDisk {
    BlockDevice device; // first: the driver's record begins with it
    u8* data;
    u32 sectors;
    u32 reads, writes;
    s32 fail_after_writes; // -1: never; else writes left before every write fails
    u32 id;
};

// A disk over data (sectors × 512 bytes).
void ramdisk_init(RamDisk* d, u8* data, u32 sectors);
// Formats [start, start + sectors) as FAT12 (sectors per cluster 1, 2 copies); FAT16 when
// wide. With start > 0 a partition table with one entry of type 6 is written in sector 0.
void ramdisk_format(RamDisk* d, u32 start, u32 sectors, bool wide);

struct FatTestFile {
    const char* path; // from the root, "/" between directories
    const void* data;
    u32 size;
};
// The default volume with these files (directories made as needed), over a RAM disk of the
// given size, formatted anew; with count 0 the volume is removed. The previous volume is
// unmounted first. 0 or the first error.
ErrorCode fat_test_volume(const FatTestFile* files, u32 count, u32 sectors = 4096);
RamDisk* fat_test_disk();
