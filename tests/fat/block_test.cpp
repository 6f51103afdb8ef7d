// The sector cache: its 64-buffer limit, reuse order, coherence of copies and writes, removal
// of a medium, a fill that meets a second fill of the same sector, and the free-slot bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ruda/port/block/block.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/support/host_kernel.h"

namespace {

struct CountingDisk {
    RamDisk disk;
    std::vector<u8> data = std::vector<u8>(256 * 512);
    u32 multi_calls = 0, multi_sectors = 0;
    bool fail_reads = false, fail_writes = false;
    BlockReadFn nested = nullptr; // called from inside a read (a second fill meanwhile)
};
CountingDisk* g_disk;

ErrorCode counting_read(BlockDevice* d, u32 sector, void* out) {
    if (g_disk->fail_reads) return 0x80521100u;
    if (g_disk->nested) {
        BlockReadFn n = g_disk->nested;
        g_disk->nested = nullptr;
        n(d, sector, out);
    }
    g_disk->disk.reads++;
    memcpy(out, g_disk->data.data() + sector * 512, 512);
    return 0;
}
ErrorCode counting_write(BlockDevice*, u32 sector, const void* in) {
    if (g_disk->fail_writes) return 0x80521000u;
    g_disk->disk.writes++;
    memcpy(g_disk->data.data() + sector * 512, in, 512);
    return 0;
}
ErrorCode counting_read_multi(BlockDevice*, u32 sector, u32 count, void* out) {
    g_disk->multi_calls++;
    g_disk->multi_sectors += count;
    memcpy(out, g_disk->data.data() + sector * 512, count * 512);
    return 0;
}

class BlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_cache_reset();
        g_disk = &d_;
        ramdisk_init(&d_.disk, d_.data.data(), 256);
        d_.disk.device.read = counting_read;
        d_.disk.device.write = counting_write;
        for (u32 s = 0; s < 256; s++)
            memset(d_.data.data() + s * 512, int(s), 512);
        host_kernel::take_output();
    }
    void TearDown() override { block_cache_reset(); }
    BlockDevice* dev() { return &d_.disk.device; }
    u32 buffers_holding(u32 sector) {
        u32 n = 0;
        for (u32 i = 0; i < kBlockBuffers; i++)
            if (block_buffer_info(i).device == dev() && block_buffer_info(i).sector == sector) n++;
        return n;
    }
    CountingDisk d_;
};

TEST_F(BlockTest, SixtyFifthHeldSectorHasNoBufferUntilOneIsPut) {
    std::vector<u8*> held;
    for (u32 s = 0; s < kBlockBuffers; s++) {
        u8* p = block_get(dev(), s, s & 1);
        ASSERT_FALSE(is_error_ptr(p));
        EXPECT_EQ(p[0], u8(s));
        held.push_back(p);
    }
    EXPECT_EQ(ptr_word(block_get(dev(), 100, 0)), kBlockNoBuffer);
    EXPECT_EQ(block_put(held[7]), 0u);
    u8* p = block_get(dev(), 100, 0);
    ASSERT_FALSE(is_error_ptr(p));
    EXPECT_EQ(p[511], 100);
    block_put(p);
    for (u32 s = 0; s < kBlockBuffers; s++)
        if (s != 7) block_put(held[s]);
}

TEST_F(BlockTest, FailedFillIsReusedFirst) {
    for (u32 s = 0; s < 10; s++)
        block_put(block_get(dev(), s, 0));
    d_.fail_reads = true;
    EXPECT_EQ(ptr_word(block_get(dev(), 50, 0)), 0x80521100u);
    d_.fail_reads = false;
    s32 failed = -1;
    for (u32 i = 0; i < kBlockBuffers; i++)
        if (block_buffer_info(i).stamp == s32(0x80000000u)) failed = s32(i);
    ASSERT_GE(failed, 0);
    block_put(block_get(dev(), 60, 0));
    EXPECT_EQ(block_buffer_info(u32(failed)).sector, 60u);
}

// A blank sector is never read: zeros whether or not the sector was cached (with its old data),
// written at its put and found in the cache afterwards; with every buffer held it is refused.
TEST_F(BlockTest, BlankSectorIsZerosWithoutAReadAndWrittenAtItsPut) {
    block_put(block_get(dev(), 30, 0)); // cached with its old bytes
    u32 reads = d_.disk.reads, writes = d_.disk.writes;
    for (u32 s : {30u, 31u}) {
        u8* p = block_get_blank(dev(), s);
        ASSERT_FALSE(is_error_ptr(p));
        EXPECT_EQ(std::vector<u8>(p, p + 512), std::vector<u8>(512, 0)) << s;
        p[5] = u8(0xB0 + s);
        EXPECT_EQ(block_put(p), 0u);
        EXPECT_EQ(d_.data[s * 512 + 5], u8(0xB0 + s));
        EXPECT_EQ(d_.data[s * 512 + 6], 0);
        u8* again = block_get(dev(), s, 0);
        EXPECT_EQ(again[5], u8(0xB0 + s));
        block_put(again);
    }
    EXPECT_EQ(d_.disk.reads, reads);
    EXPECT_EQ(d_.disk.writes - writes, 2u);
    std::vector<u8*> held;
    for (u32 s = 0; s < kBlockBuffers; s++)
        held.push_back(block_get(dev(), 100 + s, 0));
    EXPECT_EQ(ptr_word(block_get_blank(dev(), 99)), kBlockNoBuffer);
    for (u8* p : held)
        block_put(p);
}

TEST_F(BlockTest, ReadOfAnExclusivelyHeldSectorCopiesNothing) {
    u8* p = block_get(dev(), 3, 1);
    u8 out[512];
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(block_read(dev(), 3, out), kBlockInterrupted);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(ptr_word(block_get(dev(), 3, 0)), kBlockInterrupted);
    block_put(p);
    EXPECT_EQ(block_read(dev(), 3, out), 0u);
    EXPECT_EQ(out[0], 3);
}

TEST_F(BlockTest, ReadNTakesCachedSectorsThenTheRestInOneCall) {
    block_put(block_get(dev(), 20, 0));
    block_put(block_get(dev(), 21, 0));
    u32 reads = d_.disk.reads;
    std::vector<u8> out(6 * 512);
    EXPECT_EQ(block_read_n(dev(), 20, 2, out.data()), 1u); // all cached
    d_.disk.device.read_multi = counting_read_multi;
    EXPECT_EQ(block_read_n(dev(), 20, 6, out.data()), 0u);
    EXPECT_EQ(d_.multi_calls, 1u);
    EXPECT_EQ(d_.multi_sectors, 4u);
    for (u32 i = 0; i < 6; i++)
        EXPECT_EQ(out[i * 512 + 7], u8(20 + i));
    d_.disk.device.read_multi = nullptr;
    EXPECT_EQ(block_read_n(dev(), 20, 6, out.data()), 0u);
    EXPECT_EQ(d_.disk.reads - reads, 4u); // one read per uncached sector
    EXPECT_EQ(block_read_n(dev(), 20, 0, out.data()), 1u);
}

TEST_F(BlockTest, WriteUpdatesTheCachedCopyEvenWhenTheDeviceFails) {
    block_put(block_get(dev(), 9, 0));
    u8 in[512];
    memset(in, 0x77, sizeof in);
    d_.fail_writes = true;
    EXPECT_EQ(block_write(dev(), 9, in), 0x80521000u);
    u8* p = block_get(dev(), 9, 0);
    EXPECT_EQ(p[100], 0x77);
    block_put(p);
    d_.fail_writes = false;
    std::vector<u8> two(1024, 0x55);
    EXPECT_EQ(block_write_n(dev(), 9, 2, two.data()), 0u);
    EXPECT_EQ(d_.data[9 * 512], 0x55);
    EXPECT_EQ(d_.data[10 * 512 + 511], 0x55);
}

TEST_F(BlockTest, RemovedMediumLeavesNoBufferToFindOrWriteBack) {
    u8* held = block_get(dev(), 5, 1);
    block_put(block_get(dev(), 6, 0));
    memset(held, 0x99, 512);
    block_device_gone(dev());
    EXPECT_EQ(host_kernel::take_output(), "WARNING: Outstanding writes against removed disk\n");
    EXPECT_EQ(buffers_holding(6), 0u);
    u32 writes = d_.disk.writes;
    EXPECT_EQ(block_put(held), 0u);
    EXPECT_EQ(d_.disk.writes, writes);
    EXPECT_EQ(d_.data[5 * 512], 5);
    u32 reads = d_.disk.reads;
    u8* p = block_get(dev(), 6, 0);
    EXPECT_EQ(d_.disk.reads, reads + 1);
    block_put(p);
}

// Another fill of the same sector finishes while this one runs: one buffer holds the sector
// afterwards, and both callers share it.
TEST_F(BlockTest, TwoFillsOfOneSectorLeaveOneBuffer) {
    static u8* inner;
    d_.nested = [](BlockDevice* d, u32 sector, void*) -> ErrorCode {
        inner = block_get(d, sector, 0);
        return 0;
    };
    u8* outer = block_get(dev(), 42, 0);
    ASSERT_FALSE(is_error_ptr(outer));
    EXPECT_EQ(outer, inner);
    EXPECT_EQ(buffers_holding(42), 1u);
    block_put(inner);
    block_put(outer);
    u8* ex = block_get(dev(), 42, 1);
    ex[0] = 0xAB;
    block_put(ex);
    u8* again = block_get(dev(), 42, 0);
    EXPECT_EQ(again[0], 0xAB);
    block_put(again);
}

TEST(Bitmap, SlotsInBitOrder) {
    u32 map[2] = {0x00000001u, 0};
    EXPECT_EQ(bitmap_alloc(map, 2), 31);
    EXPECT_EQ(bitmap_alloc(map, 2), -1);
    bitmap_init(map, sizeof map);
    EXPECT_EQ(bitmap_alloc(map, 2), 0);
    EXPECT_EQ(bitmap_alloc(map, 2), 1);
    map[0] = 0;
    EXPECT_EQ(bitmap_alloc(map, 2), 32);
    bitmap_free(map, 5);
    EXPECT_EQ(map[0], 0x04000000u);
    EXPECT_EQ(bitmap_alloc(map, 2), 5);
}

} // namespace
