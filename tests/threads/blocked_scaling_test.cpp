// Blocking, waking and ending do the same work however many threads are blocked already: a block
// on a semaphore, a monitor wait, a monitor entry, the wake of a notified monitor waiter and the
// end of a thread of the same group, each with 10 and with 1000 threads blocked in the same place.
// The work is counted as the pages of handset memory the step touches, the processor's memory
// mirror dropped just before it (each page touched then misses the mirror once). A walk over the
// blocked threads' records touches some 30 pages more; a few pages of larger zones may differ.
#include <gtest/gtest.h>

#include "kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

enum class Step {
    SemaphoreBlock,
    LockBlock,
    MonitorWaitBlock,
    MonitorEntryBlock,
    NotifiedWake,
    ThreadEnd
};

Step g_step;
u32 g_blocked;
Semaphore* g_never;
Semaphore* g_go;
Monitor g_mon;
LockWord g_lock;

u32 sem_waiter(u32) {
    sem_wait(g_never);
    return 0;
}

// Notified, it stays blocked after all.
u32 mon_waiter(u32) {
    mon_enter(&g_mon);
    mon_wait(&g_mon, -1);
    mon_exit(&g_mon);
    sem_wait(g_never);
    return 0;
}

u32 lock_taker(u32) {
    lock_acquire(&g_lock);
    lock_release(&g_lock);
    return 0;
}

u32 mon_enterer(u32) {
    mon_enter(&g_mon);
    mon_exit(&g_mon);
    return 0;
}

// Set going by g_go, it blocks behind the others, or ends.
u32 last_blocker(u32) {
    sem_wait(g_go);
    if (g_step == Step::ThreadEnd) return 0;
    if (g_step == Step::SemaphoreBlock)
        sem_wait(g_never);
    else if (g_step == Step::LockBlock)
        lock_taker(0);
    else if (g_step == Step::MonitorWaitBlock)
        mon_waiter(0);
    else
        mon_enterer(0);
    return 0;
}

void drop_mirror() {
    u32 psr = arm_irq_save();
    cp15_write(CP15_TLB_INV_ALL, 0);
    arm_irq_restore(psr);
}

// The pages the step touches with g_blocked threads blocked in the same place.
RunResult pages_of(Step step, u32 blocked) {
    g_step = step;
    g_blocked = blocked;
    RunOptions o;
    o.timeout_s = 120;
    return run_kernel(
        [] {
            boot();
            g_never = sem_create();
            g_go = sem_create();
            mon_init(&g_mon);
            ThreadEntry body = sem_waiter;
            if (g_step == Step::LockBlock) body = lock_taker;
            if (g_step == Step::MonitorEntryBlock) body = mon_enterer;
            if (g_step == Step::MonitorWaitBlock || g_step == Step::NotifiedWake) body = mon_waiter;
            g_lock = 0;
            if (g_step == Step::LockBlock) lock_acquire(&g_lock);
            if (g_step == Step::MonitorEntryBlock) mon_enter(&g_mon);
            // The thread of the step is the group's oldest, and runs as soon as it may.
            spawn(g_step == Step::NotifiedWake ? body : last_blocker, 0, 12);
            for (u32 i = 0; i < g_blocked; i++)
                spawn(body, 0, 10);
            thr_yield(); // each of them runs into its wait
            u64 before = 0;
            if (g_step == Step::NotifiedWake) {
                mon_enter(&g_mon);
                drop_mirror();
                before = sim::counters().mirror_misses;
                mon_notify(&g_mon, 0);
                mon_exit(&g_mon);
                thr_yield(); // the notified one takes the monitor, leaves it and blocks again
            } else {
                drop_mirror();
                before = sim::counters().mirror_misses;
                sem_signal(g_go); // the last one runs, blocks or ends, and this thread goes on
            }
            u64 misses = sim::counters().mirror_misses - before;
            out("pages=%llu\n", (unsigned long long)misses);
            return 0;
        },
        o);
}

u64 pages_in(const RunResult& r) {
    size_t at = r.output.find("pages=");
    return at == std::string::npos ? 0 : strtoull(r.output.c_str() + at + 6, nullptr, 10);
}

TEST(BlockedThreads, BlockAndWakeTouchAsManyPagesWithTenOrAThousandBlocked) {
    const struct {
        Step step;
        const char* name;
    } cases[] = {
        {Step::SemaphoreBlock, "a block on a semaphore"},
        {Step::LockBlock, "a block on a lock word"},
        {Step::MonitorWaitBlock, "a monitor wait"},
        {Step::MonitorEntryBlock, "a block entering a monitor"},
        {Step::NotifiedWake, "the wake of a notified waiter"},
        {Step::ThreadEnd, "the end of a thread"},
    };
    for (const auto& c : cases) {
        RunResult few = pages_of(c.step, 10);
        RunResult many = pages_of(c.step, 1000);
        ASSERT_EQ(few.exit_code, 0) << c.name << few.output << few.errors;
        ASSERT_EQ(many.exit_code, 0) << c.name << many.output << many.errors;
        u64 a = pages_in(few), b = pages_in(many);
        ASSERT_GT(a, 0u) << c.name << few.output;
        EXPECT_LE(b, a + 4) << c.name << ": " << a << " pages with 10 blocked, " << b
                            << " with 1000";
    }
}

} // namespace

namespace {

u32 g_ready;
volatile u64 g_handed_at;

// Blocked entering the monitor; once it is handed the monitor it notes the misses so far.
u32 handed_enterer(u32) {
    mon_enter(&g_mon);
    g_handed_at = sim::counters().mirror_misses;
    mon_exit(&g_mon);
    return 0;
}

// The pages a monitor hand-off touches with g_ready threads ready at the receiver's priority,
// queued before it: the directed switch takes the receiver from the middle of its run queue.
RunResult hand_off_pages(u32 ready) {
    g_ready = ready;
    RunOptions o;
    o.timeout_s = 120;
    return run_kernel(
        [] {
            boot();
            g_never = sem_create();
            mon_init(&g_mon);
            mon_enter(&g_mon);
            spawn(handed_enterer, 0, 10);
            thr_yield(); // it blocks entering
            for (u32 i = 0; i < g_ready; i++)
                spawn(sem_waiter, 0, 10);
            drop_mirror();
            u64 before = sim::counters().mirror_misses;
            mon_exit(&g_mon); // hands the monitor on and switches to the receiver
            out("pages=%llu\n", (unsigned long long)(g_handed_at - before));
            return 0;
        },
        o);
}

TEST(BlockedThreads, DirectedSwitchTouchesAsManyPagesWithTenOrAThousandReady) {
    RunResult few = hand_off_pages(10);
    RunResult many = hand_off_pages(1000);
    ASSERT_EQ(few.exit_code, 0) << few.output << few.errors;
    ASSERT_EQ(many.exit_code, 0) << many.output << many.errors;
    u64 a = pages_in(few), b = pages_in(many);
    ASSERT_GT(a, 0u) << few.output;
    EXPECT_LE(b, a + 4) << a << " pages with 10 ready, " << b << " with 1000";
}

} // namespace
