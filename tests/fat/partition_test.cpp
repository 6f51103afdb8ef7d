// The partition scan over tables good and bad: the volume it finds and the state it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ruda/port/block/partition.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/support/host_kernel.h"

namespace {

// The partition scan over tables good and bad; state and result of each.
TEST(PartitionScan, TablesAndWholeDiskVolumes) {
    struct Case {
        const char* what;
        bool mbr;    // a partition table in sector 0
        u8 flags[2]; // boot flags of entries 0 and 1
        u8 types[2]; // their types (0: unused)
        u32 start[2], count[2];
        ErrorCode result;
        u32 state;
        u32 volumes;
    } cases[] = {
        {"one FAT16 partition", true, {0x80, 0}, {6, 0}, {64, 0}, {2000, 0}, 0, kHdMounted, 1},
        {"cut to the end of the card", true, {0, 0}, {6, 0}, {64, 0}, {9000, 0}, 0, kHdMounted, 1},
        {"two active flags",
         true,
         {0x80, 0x80},
         {6, 6},
         {64, 2064},
         {2000, 1000},
         kFatMountFailed,
         kHdUnusable,
         0},
        {"identical ranges",
         true,
         {0, 0},
         {6, 6},
         {64, 64},
         {2000, 2000},
         kFatMountFailed,
         kHdUnusable,
         0},
        {"overlapping ranges",
         true,
         {0, 0},
         {6, 6},
         {64, 1000},
         {2000, 2000},
         kFatMountFailed,
         kHdUnusable,
         0},
        {"starts past the end",
         true,
         {0, 0},
         {6, 6},
         {64, 5000},
         {2000, 10},
         kFatMountFailed,
         kHdUnusable,
         0},
        {"first sector 0",
         true,
         {0, 0},
         {6, 0},
         {0, 0},
         {2000, 0},
         kFatMountFailed,
         kHdUnusable,
         0},
        {"only a Linux partition",
         true,
         {0, 0},
         {0x83, 0},
         {64, 0},
         {2000, 0},
         kFatMountFailed,
         kHdUnusable,
         0},
        {"boot flag 0x12",
         true,
         {0x12, 0},
         {6, 0},
         {64, 0},
         {2000, 0},
         kFatMountFailed,
         kHdUnusable,
         0},
        {"second partition unformatted: the first stays",
         true,
         {0, 0},
         {6, 0x0B},
         {64, 2064},
         {2000, 2000},
         kFatMountFailed,
         kHdUnusable,
         1},
        {"no table: the whole card", false, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 0, kHdMounted, 1},
    };
    const u32 kSectors = 4096;
    std::vector<u8> data(kSectors * 512);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        block_cache_reset();
        std::fill(data.begin(), data.end(), 0);
        RamDisk d;
        ramdisk_init(&d, data.data(), kSectors);
        if (c.mbr) {
            ramdisk_format(&d, 64, 2000, false);
            for (u32 i = 0; i < 2; i++) {
                u8* e = data.data() + 446 + i * 16;
                memset(e, 0, 16);
                if (!c.types[i]) continue;
                e[0] = c.flags[i];
                e[4] = c.types[i];
                memcpy(e + 8, &c.start[i], 4);
                memcpy(e + 12, &c.count[i], 4);
            }
        } else {
            ramdisk_format(&d, 0, kSectors, false);
        }
        u32 posts = storage_standin_log()->hd_posts;
        EXPECT_EQ(partition_scan(&d.device), c.result);
        EXPECT_EQ(storage_standin_log()->hd_state, c.state);
        EXPECT_EQ(storage_standin_log()->hd_posts, posts + 2);
        u32 n = 0;
        while (fat_volume_at(n))
            n++;
        EXPECT_EQ(n, c.volumes);
        fat_lock_device(&d.device);
        fat_unmount_device(&d.device);
        block_device_gone(&d.device);
    }
    block_cache_reset();
    std::fill(data.begin(), data.end(), 0);
    RamDisk d;
    ramdisk_init(&d, data.data(), kSectors);
    u32 posts = storage_standin_log()->hd_posts;
    EXPECT_EQ(partition_scan(&d.device), kFatMountFailed); // no signature
    EXPECT_EQ(storage_standin_log()->hd_state, kHdUnusable);
    EXPECT_EQ(storage_standin_log()->hd_posts, posts + 2);
    block_device_gone(&d.device);
}

} // namespace
