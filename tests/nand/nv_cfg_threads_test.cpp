// NV writers on several threads under timer preemption: each read-modify-write of the sector
// runs alone, so no record is lost.
#include <gtest/gtest.h>

#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kWriters = 4, kRecords = 5, kLength = 20;
u32 g_seed = 99;
u64 next_period() {
    g_seed = g_seed * 1103515245u + 12345u;
    return 60 + (g_seed >> 16) % 300;
}
void dispatch(ArmTrapFrame*) {
    reg_write32(kt::test_timer_reg(), 0);
}

struct Rec {
    alignas(4) u8 bytes[kLength] = {};
    NvItem* item() { return reinterpret_cast<NvItem*>(bytes); }
    Rec(u32 writer, u32 n) {
        item()->length = kLength;
        snprintf(item()->key, 8, "w%u_%u", writer, n);
    }
};

volatile u32 g_written, g_done;

u32 writer(u32 id) {
    u32 ok = 0;
    for (u32 n = 0; n < kRecords; n++) {
        Rec r(id, n);
        ok += nv_cfg_write(r.item());
        for (volatile int spin = 0; spin < 2000; spin++) {
        }
    }
    __atomic_add_fetch(&g_written, ok, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&g_done, 1, __ATOMIC_SEQ_CST);
    return 0;
}

TEST(NvCfgThreads, ConcurrentWritersLoseNoRecord) {
    ScratchImage img;
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    auto r = run_kernel(
        [&] {
            kt::boot();
            sim::testing::map_pages(kMdocWindowPhys, kMdocWindowPhys, 0x10000, 3);
            irq_dispatch_hook = dispatch;
            attach(img.path);
            KernelThread* t[kWriters];
            for (u32 i = 0; i < kWriters; i++) {
                t[i] = thr_create(nullptr, writer, i);
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            kt::start_test_timer(next_period);
            for (u32 i = 0; i < kWriters; i++)
                thr_set_priority(t[i], 10);
            for (u32 i = 0; i < kWriters; i++) {
                KCHECK(thr_join(t[i]) == 0);
            }
            KCHECK(g_done == kWriters);
            u32 written = g_written;
            KCHECK(written == kWriters * kRecords);
            for (u32 w = 0; w < kWriters; w++)
                for (u32 n = 0; n < kRecords; n++) {
                    Rec q(w, n);
                    if (!nv_cfg_read(q.item())) sim::testing::fail("record w%u_%u lost", w, n);
                }
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
