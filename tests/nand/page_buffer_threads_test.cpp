// The two NAND volumes used from two preempted threads at once: neither driver's page buffer
// is shared, so a clear on one volume and unaligned reads on the other never mix their bytes.
#include <gtest/gtest.h>

#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

u32 g_seed = 7;
u64 next_period() {
    g_seed = g_seed * 1103515245u + 12345u;
    return 60 + (g_seed >> 16) % 300;
}
void dispatch(ArmTrapFrame*) {
    reg_write32(kt::test_timer_reg(), 0);
}

FfsGeometry g_vol[2];
volatile u32 g_bad_clear, g_bad_read, g_done;
constexpr u32 kRounds = 40;

u32 clearer(u32) {
    static u8 page[512];
    for (u32 r = 0; r < kRounds; r++) {
        KCHECK(g_vol[0].ops.clear(0, 5) == 0);
        for (u32 p = 0; p < 128; p += 9) {
            KCHECK(g_vol[0].ops.read(0, page, 5, p * 512, 512) == 0);
            for (u8 b : page)
                g_bad_clear += b != 0xFF;
        }
    }
    __atomic_add_fetch(&g_done, 1, __ATOMIC_SEQ_CST);
    return 0;
}

u32 reader(u32) {
    static u8 buf[600];
    for (u32 r = 0; r < kRounds * 20; r++) {
        u32 off = 7 + r % 300;
        KCHECK(g_vol[1].ops.read(1, buf + 1, 3, off, 513) == 0);
        for (u32 i = 0; i < 513; i++)
            g_bad_read += buf[1 + i] != u8(off + i);
    }
    __atomic_add_fetch(&g_done, 1, __ATOMIC_SEQ_CST);
    return 0;
}

TEST(PageBufferThreads, TwoVolumesNeverMixTheirPages) {
    ScratchImage img;
    {
        // Volume 1's unit 3 holds the byte pattern i & 0xFF.
        std::string unit(65536, 0);
        for (u32 i = 0; i < unit.size(); i++)
            unit[i] = char(i);
        int fd = open(img.path.c_str(), O_RDWR);
        ASSERT_EQ(pwrite(fd, unit.data(), unit.size(), off_t(608 + 3) * 65536),
                  ssize_t(unit.size()));
        close(fd);
    }
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    auto r = run_kernel(
        [&] {
            kt::boot();
            sim::testing::map_pages(kMdocWindowPhys, kMdocWindowPhys, 0x10000, 3);
            irq_dispatch_hook = dispatch;
            attach(img.path);
            KCHECK(ffs_phy_mdoc_g3(0, &g_vol[0]) == 0 && ffs_phy_mdoc_g3(1, &g_vol[1]) == 0);
            KernelThread* t[2] = {thr_create(nullptr, clearer, 0), thr_create(nullptr, reader, 0)};
            for (auto* th : t)
                KCHECK(!is_error_ptr(th) && thr_joinable(th) == 0);
            kt::start_test_timer(next_period);
            for (auto* th : t)
                thr_set_priority(th, 10);
            for (auto* th : t)
                KCHECK(thr_join(th) == 0);
            KCHECK(g_done == 2);
            if (g_bad_clear || g_bad_read)
                sim::testing::fail("%u bytes of cleared pages and %u bytes read went wrong",
                                   g_bad_clear, g_bad_read);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
