// The DiskOnChip's linear map, the kit mount, the board hooks and the NAND drivers' unit
// operations, over the device model.
#include <gtest/gtest.h>

#include "kits/flashkit/flashkit.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/port/time/timer.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

void* gsbPop(u32 size);
void gsbPush(u32 size);

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

void expect_ok(const sim::testing::RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

void poke(const std::string& img, u32 at, const std::string& bytes) {
    int fd = open(img.c_str(), O_RDWR);
    KCHECK(pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size()));
    close(fd);
}

std::string peek(const std::string& img, u32 at, u32 n) {
    std::string s(n, 0);
    int fd = open(img.c_str(), O_RDONLY);
    KCHECK(pread(fd, s.data(), n, at) == ssize_t(n));
    close(fd);
    return s;
}

TEST(Nand, LinearMapOverThePartitions) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        struct Case {
            u32 address;
            u32 result;
        } reads[] = {{0x0, 3},        {0x6FFFF, 3},   {0x70000, 0},  {0xAFE00, 0},
                     {0xB0000, 3},    {0xC0000, 0},   {0x64FE00, 0}, {0x650000, 3},
                     {0x660000, 0},   {0x3FFFE00, 0}, {0x4000000, 3}};
        static u8 buf[512];
        for (auto& c : reads) {
            if (c.result == 0) poke(img.path, c.address, "mark" + std::to_string(c.address));
            u32 r = mdoc_read_page(c.address, buf);
            if (r != c.result) sim::testing::fail("read 0x%x: %u", c.address, r);
            if (!r &&
                std::string(reinterpret_cast<char*>(buf), 4 + std::to_string(c.address).size()) !=
                    "mark" + std::to_string(c.address))
                sim::testing::fail("read 0x%x: wrong bytes", c.address);
        }
        struct Write {
            u32 address, result;
        } writes[] = {{0x65FFFF, 3}, {0xC0000, 3}, {0x660000, 0}, {0x3FFFE00, 0}};
        memset(buf, 'w', sizeof buf);
        for (auto& w : writes) {
            // Programming over a page that holds data only clears bits: the AND of both.
            std::string before = peek(img.path, w.address & ~511u, 512);
            std::string programmed = before;
            for (auto& c : programmed)
                c = char(u8(c) & u8('w'));
            KCHECK(mdoc_write_page(w.address, buf) == w.result);
            std::string after = peek(img.path, w.address & ~511u, 512);
            KCHECK(w.result ? after == before : after == programmed);
            KCHECK(mdoc_delete_page(w.address) == w.result);
            if (!w.result) KCHECK(peek(img.path, w.address, 512) == std::string(512, '\xff'));
            // Erased, the page takes the bytes written as they are.
            if (!w.result) {
                KCHECK(mdoc_write_page(w.address, buf) == 0);
                KCHECK(peek(img.path, w.address, 512) == std::string(512, 'w'));
                KCHECK(mdoc_delete_page(w.address) == 0);
            }
        }
        return 0;
    }));
}

TEST(Nand, KitMountFindsTheNvSectorAndFailsClosed) {
    ScratchImage small;
    {
        int fd = open(small.path.c_str(), O_RDWR);
        ASSERT_EQ(ftruncate(fd, 0x660000 + 30000 * 512), 0);
        close(fd);
    }
    auto r = run_kernel([&] {
        attach(small.path);
        KCHECK(mdoc_mounting == 0);
        KCHECK(mdoc_end_block() == 1344);
        KCHECK(nv_cfg_address() == 1344u * 16384);
        KCHECK(ffs_board_volumes[1].end == ffs_board_volumes[1].start); // nothing left for it
        KCHECK(ffs_mountall() == 1); // volume 1 lies past the partition: it cannot mount
        KCHECK(ffs_mountall() == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("TFFS volume has 15360000 bytes"), std::string::npos) << r.output;
    ScratchImage img;
    r = run_kernel([&] {
        sim::doc_set_partition_count(2);
        attach(img.path);
        KCHECK(mdoc_mounting == 1);
        KCHECK(ffs_mountall() == 1);
        alignas(4) u8 rec[28] = {};
        reinterpret_cast<NvItem*>(rec)->length = 28;
        strcpy(reinterpret_cast<NvItem*>(rec)->key, "btaddr");
        KCHECK(!nv_read_hook(reinterpret_cast<NvItem*>(rec)));
        KCHECK(!nv_write_hook(reinterpret_cast<NvItem*>(rec)));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("expecting 3 but have 2"), std::string::npos) << r.output;
}

TEST(Nand, VolumeOneEndsBeforeTheNvBlockForEveryPartitionSize) {
    expect_ok(run_kernel([] {
        ensure_memory();
        for (u32 e = 2436; e < 4200; e++) {
            ffs_board_set_nv_end_block(e);
            FfsGeometry g;
            KCHECK(ffs_phy_mdoc_g3(1, &g) == 0);
            u32 end_block = (g.first_unit + g.units) * 4;
            if (end_block > e - 1)
                sim::testing::fail("E=%u: volume 1 reaches block %u", e, end_block);
        }
        return 0;
    }));
}

// The kit's delays block the calling thread on the kernel timer for at least their time; with
// no threads running they return at once.
TEST(Nand, KitDelaysWaitOnTheKernelTimer) {
    expect_ok(run_kernel([] {
        u64 t0 = ticks_now();
        flkit_delay_ms(30);
        KCHECK(ticks_now() - t0 < ticks_from_ms(30));
        kt::boot(true);
        for (u32 ms : {1u, 30u}) {
            t0 = ticks_now();
            flkit_delay_ms(ms);
            u64 t1 = ticks_now();
            flkit_delay_ready_ms(ms);
            u64 t2 = ticks_now();
            KCHECK(t1 - t0 >= ticks_from_ms(ms) && t2 - t1 >= ticks_from_ms(ms));
        }
        return 0;
    }));
}

TEST(Nand, ScratchStackOfTheKit) {
    expect_ok(run_kernel([] {
        u8* a = static_cast<u8*>(gsbPop(1));
        u8* b = static_cast<u8*>(gsbPop(5));
        u8* c = static_cast<u8*>(gsbPop(4));
        KCHECK(b == a + 4 && c == b + 8);
        gsbPush(4);
        gsbPush(5);
        gsbPush(1);
        KCHECK(gsbPop(4) == a);
        gsbPush(4);
        return 0;
    }));
    auto r = run_kernel([] {
        gsbPop(4097);
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset);
    EXPECT_NE(r.output.find("gsbPop(4100): exceeded stack buffer by 4"), std::string::npos)
        << r.output;
    r = run_kernel([] {
        gsbPush(8);
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset);
    EXPECT_NE(r.output.find("under exceeded stack buffer by 8"), std::string::npos) << r.output;
}

TEST(Nand, UnitOperationsAndDeviceFaults) {
    ScratchImage img;
    auto r = run_kernel([&] {
        attach(img.path);
        FfsGeometry g;
        KCHECK(ffs_phy_mdoc_g3(0, &g) == 0);
        KCHECK(g.units == 506 && g.first_unit == 102 && g.clusters_per_unit == 16);
        // Reads at any offset and length, into aligned and unaligned buffers.
        std::string content = pattern(65536, 9);
        poke(img.path, 102u * 65536 + 3 * 65536, content);
        static u8 buf[70000];
        struct Read {
            u32 offset, len, shift;
        } reads[] = {{300, 700, 0}, {0, 65536, 0}, {511, 2, 1}, {512, 1536, 3}, {1000, 5000, 2}};
        for (auto& c : reads) {
            KCHECK(g.ops.read(0, buf + c.shift, 3, c.offset, c.len) == 0);
            KCHECK(!memcmp(buf + c.shift, content.data() + c.offset, c.len));
        }
        // A clear leaves the whole unit erased, also over programmed pages (writing 0xFF pages
        // over them would leave them as they were); a failing page fails it.
        poke(img.path, 102u * 65536 + 4 * 65536, content);
        u32 page5 = (102 + 4) * 128 + 5;
        sim::doc_fail_write_page(long(page5));
        KCHECK(g.ops.clear(0, 4) == 1);
        sim::doc_fail_write_page(-1);
        KCHECK(g.ops.clear(0, 4) == 0);
        KCHECK(peek(img.path, (102 + 4) * 65536, 65536) == std::string(65536, '\xff'));
        sim::doc_fail_read_page(long((102 + 3) * 128 + 1));
        KCHECK(g.ops.read(0, buf, 3, 0, 2048) == 99);
        sim::doc_fail_read_page(-1);
        // Deep power-down: the device answers nothing until woken.
        mdoc_power_down(1);
        KCHECK(mdoc_read_page(0x660000, buf) == 3);
        mdoc_power_down(0);
        KCHECK(mdoc_read_page(0x660000, buf) == 0);
        // The raw NAND driver's geometry is the same; its probes report no tag.
        FfsGeometry k;
        KCHECK(ffs_phy_nand_K9F(0, &k) == 0 && k.units == 506 && k.ops.tag_read(0, 0) == 0);
        KCHECK(k.ops.write(0, content.data() + 1, 6, 0, 700, 0xFFFFFFFFu) == 0);
        KCHECK(peek(img.path, (102 + 6) * 65536, 700) == content.substr(1, 700));
        KCHECK(peek(img.path, (102 + 6) * 65536 + 700, 324) == std::string(324, '\xff'));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("flAbsRead() returned ERROR"), std::string::npos);
}

} // namespace
