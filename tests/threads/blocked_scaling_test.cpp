// Blocking on a semaphore does the same work however many threads already wait on it: the work
// is counted as the pages of handset memory the block touches, the processor's memory mirror
// dropped just before it (each page touched then misses the mirror once).
#include <gtest/gtest.h>

#include "kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

Semaphore* g_never;
Semaphore* g_go;
u32 g_waiters;

u32 waiter(u32) {
    sem_wait(g_never);
    return 0;
}

// Set going by g_go, it blocks on g_never behind the others.
u32 last_waiter(u32) {
    sem_wait(g_go);
    sem_wait(g_never);
    return 0;
}

// The pages a block on a semaphore with `waiters` threads waiting touches.
RunResult pages_of_a_block(u32 waiters) {
    g_waiters = waiters;
    RunOptions o;
    o.timeout_s = 120;
    return run_kernel(
        [] {
            boot();
            g_never = sem_create();
            g_go = sem_create();
            for (u32 i = 0; i < g_waiters; i++)
                spawn(waiter, 0, 10);
            thr_yield(); // each of them runs into its wait
            spawn(last_waiter, 0, 12);
            thr_yield(); // it runs into its wait on g_go
            KCHECK(g_never->count == -s32(g_waiters) && g_go->count == -1);
            u32 psr = arm_irq_save();
            cp15_write(CP15_TLB_INV_ALL, 0);
            arm_irq_restore(psr);
            u64 before = sim::counters().mirror_misses;
            sem_signal(g_go); // the last waiter runs, blocks, and this thread goes on
            u64 misses = sim::counters().mirror_misses - before;
            KCHECK(g_never->count == -s32(g_waiters) - 1);
            out("pages=%llu\n", (unsigned long long)misses);
            return 0;
        },
        o);
}

u64 pages_of(const RunResult& r) {
    size_t at = r.output.find("pages=");
    return at == std::string::npos ? 0 : strtoull(r.output.c_str() + at + 6, nullptr, 10);
}

TEST(BlockedThreads, ABlockTouchesAsManyPagesWithTenOrAThousandWaiting) {
    RunResult few = pages_of_a_block(10);
    RunResult many = pages_of_a_block(1000);
    ASSERT_EQ(few.exit_code, 0) << few.output << few.errors;
    ASSERT_EQ(many.exit_code, 0) << many.output << many.errors;
    u64 a = pages_of(few), b = pages_of(many);
    ASSERT_GT(a, 0u) << few.output;
    EXPECT_LE(b, a + 1) << a << " pages with 10 waiting, " << b << " with 1000";
}

} // namespace
