// A bounded stress run: 40 threads at random priorities under timer interrupts at 1-10 kHz,
// contending for a lock word, a monitor, a counting semaphore and a message queue; then the
// invariants. Under virtual time the run is repeatable.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/port/time/timer.h"

using namespace sim::testing;
using namespace kt;

namespace {

constexpr u32 kThreads = 40;
constexpr u32 kRounds = 150;
constexpr u32 kPool = 3;

u32 g_seed;
u32 rnd() {
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

u64 next_period() {
    return 650 + rnd() % 5851;
} // 650..6500 ticks: 10 kHz..1 kHz

void dispatch(ArmTrapFrame*) {
    reg_write32(test_timer_reg(), 0);
    irq_dispatch();  // the kernel timers' line among them
}

LockWord g_lock;
Monitor g_mon;
Semaphore* g_pool;
MsgQueue g_q;
volatile u32 g_lock_count, g_mon_count, g_in_pool, g_max_in_pool;
volatile u32 g_trace;
volatile u32 g_sum_put, g_sum_got;
struct Item {
    u32 next, prev, value;
};
Item g_items[kThreads / 2][kRounds];

u32 worker(u32 id) {
    for (u32 i = 0; i < kRounds; i++) {
        lock_acquire(&g_lock);
        u32 c = g_lock_count;
        if ((id + i) % 7 == 0) thr_yield(); // hold it across a switch
        g_lock_count = c + 1;
        g_trace = g_trace * 31 + id;
        lock_release(&g_lock);

        mon_enter(&g_mon);
        mon_enter(&g_mon);
        g_mon_count++;
        if (i % 16 == 5)
            mon_wait(&g_mon, s32(i % 3));
        else
            mon_notify(&g_mon, i % 2);
        mon_exit(&g_mon);
        mon_exit(&g_mon);

        sem_wait(g_pool);
        u32 inside = __atomic_add_fetch(&g_in_pool, 1, __ATOMIC_RELAXED);
        if (inside > g_max_in_pool) g_max_in_pool = inside;
        thr_yield();
        __atomic_sub_fetch(&g_in_pool, 1, __ATOMIC_RELAXED);
        sem_signal(g_pool);

        if (id % 2 == 0) {
            Item* it = &g_items[id / 2][i];
            it->value = id * 1000 + i;
            __atomic_fetch_add(&g_sum_put, it->value, __ATOMIC_RELAXED); // threads preempt here
            KCHECK(msgq_put(&g_q, it) == 0);
        } else {
            auto* it = static_cast<Item*>(msgq_get(&g_q));
            KCHECK(it != nullptr);
            __atomic_fetch_add(&g_sum_got, it->value, __ATOMIC_RELAXED);
        }
    }
    return id;
}

int stress_body(bool virtual_time) {
    boot(true);
    g_seed = 12345;
    irq_dispatch_hook = dispatch;
    g_pool = sem_create();
    sem_set_count(g_pool, s32(kPool));
    KCHECK(msgq_init(&g_q, 4) == 0);
    KernelThread* threads[kThreads];
    for (u32 i = 0; i < kThreads; i++) {
        threads[i] = thr_create(nullptr, worker, i);
        KCHECK(!is_error_ptr(threads[i]) && thr_joinable(threads[i]) == 0);
    }
    start_test_timer(next_period);
    for (u32 i = 0; i < kThreads; i++)
        thr_set_priority(threads[i], s32(1 + rnd() % 20));
    for (u32 i = 0; i < kThreads; i++)
        KCHECK(thr_join(threads[i]) == i);
    u32 psr = arm_irq_save();
    KCHECK(g_lock_count == kThreads * kRounds && g_mon_count == kThreads * kRounds);
    KCHECK(g_lock == 0 && lock_waiter_records_in_use() == 0);
    KCHECK(!mon_is_held(&g_mon) && mon_entry_queue(&g_mon) == 0 && mon_wait_set(&g_mon) == 0);
    KCHECK(g_pool->count == s32(kPool) && g_pool->first_waiter == 0);
    KCHECK(g_max_in_pool <= kPool && g_in_pool == 0);
    KCHECK(msgq_is_empty(&g_q) && g_sum_put == g_sum_got);
    KCHECK(reinterpret_cast<Semaphore*>(word_ptr(g_q.items))->count == 0);
    KCHECK(thr_ready_count() == 1 && thr_highest_priority() == 0); // the idle thread alone
    KCHECK(group_init_record.first_thread != 0);
    arm_irq_restore(psr);
    out("trace %08x interrupts>0 %d\n", virtual_time ? g_trace : 0u,
        sim::counters().irqs_taken > 0);
    return 0;
}

TEST(Stress, FortyThreadsUnderTimerInterrupts) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    RunResult r = run_kernel([] { return stress_body(false); }, o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("interrupts>0 1"), std::string::npos) << r.output;
}

TEST(Stress, RepeatableUnderVirtualTime) {
    RunOptions o;
    o.virtual_time = true;
    o.timeout_s = 120;
    RunResult a = run_kernel([] { return stress_body(true); }, o);
    RunResult b = run_kernel([] { return stress_body(true); }, o);
    EXPECT_EQ(a.exit_code, 0) << a.output << a.errors;
    EXPECT_EQ(a.output, b.output);
    EXPECT_NE(a.output.find("interrupts>0 1"), std::string::npos) << a.output;
}

} // namespace
