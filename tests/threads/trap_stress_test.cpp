// The scheduler's threads under the processor's exception load: floating-point work of eight
// threads in three groups under a 10 kHz timer, an interrupt storm from a device thread against
// threads that mask, call the kernel and spin in their own code and in the host's library, and
// threads that are preempted, fault and block at every distance from their stack's frontier.
// Each ends with its invariants.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>

#include "kernel_fixture.h"
#include "ruda/klvn/devlayer/devlayer.h"

using namespace sim::testing;
using namespace kt;

namespace {

u64 tenth_ms() {
    return sim::kTicksPerSecond / 10000; // 10 kHz
}

void ack_timer(ArmTrapFrame*) {
    reg_write32(test_timer_reg(), 0);
}

RunOptions wall_time() {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 60;
    return o;
}

// --- floating point under preemption ------------------------------------------------------------

constexpr u32 kFpThreads = 8;
constexpr u32 kFpRounds = 40;
volatile u32 g_fp_errors, g_fp_done;

struct FpResult {
    u64 integer;
    double sse;
    long double x87;
};

// Integer, SSE and x87 work under the thread's own rounding modes; several x87 values stay on
// the register stack through the loop.
__attribute__((noinline)) FpResult fp_work(u32 id) {
    FpResult r{id * 2654435761u, 0, 0};
    long double a = 1, b = 0, c = id + 1, d = 0.5L;
    double s = 0;
    for (u32 k = 1; k < 300; k++) {
        r.integer = r.integer * 6364136223846793005ull + k;
        s += 1.0 / double(k + id);
        a = a * 1.0001L + 1 / c;
        b += a / (k + 3);
        c += d;
        d = d * 0.999L;
    }
    r.sse = s;
    r.x87 = a + b * c - d;
    return r;
}

void set_rounding(u32 mode) {
    u16 cw = u16(0x037F | (mode << 10));
    u32 mx = 0x1F80 | (mode << 13);
    asm volatile("fldcw %0\n\tldmxcsr %1" : : "m"(cw), "m"(mx));
}

u32 fp_thread(u32 id) {
    set_rounding(id % 4);
    u32 psr = arm_irq_save();
    FpResult want = fp_work(id); // not preempted
    arm_irq_restore(psr);
    // At least kFpRounds rounds, and on until the timer has preempted the work often (switches
    // between groups are cheap, so the rounds alone may end within a few ticks).
    for (u32 i = 0; i < kFpRounds || (__atomic_load_n(&g_timer_fires, __ATOMIC_RELAXED) <= 50 &&
                                      i < 100 * kFpRounds);
         i++) {
        FpResult got = fp_work(id);
        if (got.integer != want.integer || memcmp(&got.sse, &want.sse, 8) != 0 ||
            memcmp(&got.x87, &want.x87, 10) != 0)
            __atomic_fetch_add(&g_fp_errors, 1, __ATOMIC_RELAXED);
        if (i % 16 == id % 16) thr_yield(); // some switches away from a call, not an interrupt
    }
    u16 cw;
    u32 mx;
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(cw), "=m"(mx));
    if (((cw >> 10) & 3) != id % 4 || ((mx >> 13) & 3) != id % 4)
        __atomic_fetch_add(&g_fp_errors, 1, __ATOMIC_RELAXED);
    __atomic_fetch_add(&g_fp_done, 1, __ATOMIC_RELAXED);
    return id;
}

TEST(TrapStress, FloatingPointOfEightThreadsInThreeGroupsUnderA10kHzTimer) {
    RunResult r = run_kernel(
        [] {
            boot();
            irq_dispatch_hook = ack_timer;
            ThreadGroup* groups[3] = {&group_init_record, group_create(nullptr),
                                      group_create(nullptr)};
            KCHECK(!is_error_ptr(groups[1]) && !is_error_ptr(groups[2]));
            KernelThread* t[kFpThreads];
            for (u32 i = 0; i < kFpThreads; i++) {
                t[i] = thr_create(groups[i % 3], fp_thread, i);
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_test_timer(tenth_ms);
            for (u32 i = 0; i < kFpThreads; i++)
                thr_set_priority(t[i], 5);
            for (u32 i = 0; i < kFpThreads; i++)
                KCHECK(thr_join(t[i]) == i);
            KCHECK(g_fp_done == kFpThreads);
            KCHECK(g_fp_errors == 0);
            KCHECK(g_timer_fires > 20); // the work was preempted
            return 0;
        },
        wall_time());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- monitors under preemption --------------------------------------------------------------

constexpr u32 kMonThreads = 4;
Monitor g_stress_mon;
volatile u32 g_mon_count, g_mon_rounds, g_mon_errors, g_mon_done;

// Each round enters twice and leaves twice, with a read-modify-write of the shared count
// inside that a second owner would break; the timer preempts the threads anywhere, also
// between a fast path's reads and writes of the submonitor.
u32 mon_stress_thread(u32) {
    u32 me = thr_current_word;
    for (u32 i = 0; i < 400 || (__atomic_load_n(&g_timer_fires, __ATOMIC_RELAXED) <= 20000 &&
                                i < 20000000);
         i++) {
        mon_enter(&g_stress_mon);
        mon_enter(&g_stress_mon);
        if (mon_owner(&g_stress_mon) != me || mon_count(&g_stress_mon) != 2)
            __atomic_fetch_add(&g_mon_errors, 1, __ATOMIC_RELAXED);
        u32 v = g_mon_count;
        for (volatile u32 k = 0; k < 20; k++) {
        }
        g_mon_count = v + 1;
        mon_exit(&g_stress_mon);
        if (mon_owner(&g_stress_mon) != me || mon_count(&g_stress_mon) != 1)
            __atomic_fetch_add(&g_mon_errors, 1, __ATOMIC_RELAXED);
        if (mon_exit(&g_stress_mon) != 0) __atomic_fetch_add(&g_mon_errors, 1, __ATOMIC_RELAXED);
        __atomic_fetch_add(&g_mon_rounds, 1, __ATOMIC_RELAXED);
        for (volatile u32 k = 0; k < 20; k++) {
        }
    }
    __atomic_fetch_add(&g_mon_done, 1, __ATOMIC_RELAXED);
    return 0;
}

u64 fiftieth_ms() {
    return sim::kTicksPerSecond / 50000; // 50 kHz
}

TEST(TrapStress, MonitorEntryAndExitOfFourThreadsUnderA50kHzTimer) {
    RunResult r = run_kernel(
        [] {
            boot();
            irq_dispatch_hook = ack_timer;
            mon_init(&g_stress_mon);
            KernelThread* t[kMonThreads];
            for (u32 i = 0; i < kMonThreads; i++) {
                t[i] = thr_create(nullptr, mon_stress_thread, i);
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_test_timer(fiftieth_ms);
            for (u32 i = 0; i < kMonThreads; i++)
                thr_set_priority(t[i], 5);
            for (u32 i = 0; i < kMonThreads; i++)
                KCHECK(thr_join(t[i]) == 0);
            KCHECK(g_mon_done == kMonThreads && g_mon_errors == 0);
            KCHECK(g_mon_count == g_mon_rounds);
            KCHECK(g_timer_fires > 20000); // the rounds were preempted
            KCHECK(!mon_is_held(&g_stress_mon) && mon_entry_queue(&g_stress_mon) == 0);
            return 0;
        },
        wall_time());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- lock words and atomic adds under preemption ----------------------------------------------

volatile DevLock g_dev_lock;
volatile int32_t g_added;
constexpr u32 kLockThreads = 4;
volatile u32 g_locked_count, g_lock_rounds, g_lock_errors, g_lock_done;
volatile u32 g_dev_holder; // the thread inside, set and cleared under the word

// The device layer's lock word and atomic add take the swap fast paths inline. Preempted while
// holding the word, a thread makes the others wait in the kernel, and its release hands the word
// on; the add's own lock word is preempted the same way. A second holder breaks the count. Four
// threads: a waiter preempted between its swap and its system call reaches the kernel after the
// holder it swapped behind may have let go, and that holder's next acquire must simply wait.
u32 lock_stress_thread(u32) {
    for (u32 i = 0; i < 400 || (__atomic_load_n(&g_timer_fires, __ATOMIC_RELAXED) <= 20000 &&
                                i < 200000000);
         i++) {
        DevLockAcquire(&g_dev_lock);
        if (g_dev_holder != 0) __atomic_fetch_add(&g_lock_errors, 1, __ATOMIC_RELAXED);
        g_dev_holder = thr_current_word;
        u32 v = g_locked_count;
        for (volatile u32 k = 0; k < 20; k++) {
        }
        g_locked_count = v + 1;
        if (g_dev_holder != thr_current_word)
            __atomic_fetch_add(&g_lock_errors, 1, __ATOMIC_RELAXED);
        g_dev_holder = 0;
        DevLockRelease(&g_dev_lock);
        DevAtomicAdd(&g_added, 1);
        __atomic_fetch_add(&g_lock_rounds, 1, __ATOMIC_RELAXED);
    }
    __atomic_fetch_add(&g_lock_done, 1, __ATOMIC_RELAXED);
    return 0;
}

TEST(TrapStress, DeviceLockWordsAndAtomicAddsOfFourThreadsUnderA50kHzTimer) {
    RunResult r = run_kernel(
        [] {
            boot();
            irq_dispatch_hook = ack_timer;
            KernelThread* t[kLockThreads];
            for (u32 i = 0; i < kLockThreads; i++) {
                t[i] = thr_create(nullptr, lock_stress_thread, i);
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_test_timer(fiftieth_ms);
            for (u32 i = 0; i < kLockThreads; i++)
                thr_set_priority(t[i], 5);
            for (u32 i = 0; i < kLockThreads; i++)
                KCHECK(thr_join(t[i]) == 0);
            KCHECK(g_lock_done == kLockThreads && g_lock_errors == 0);
            KCHECK(g_locked_count == g_lock_rounds && u32(g_added) == g_lock_rounds);
            KCHECK(g_timer_fires > 20000);
            KCHECK(g_dev_lock == 0 && lock_waiter_records_in_use() == 0);
            return 0;
        },
        wall_time());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- an interrupt storm -------------------------------------------------------------------------

constexpr u32 kStorm = 3000;
std::atomic<u32> g_raised, g_handled;
volatile u32 g_storm_errors, g_storm_over;
alignas(64) u8 g_big[64 * 1024];

// Every raise is handled once: the device waits for each acknowledgement before the next.
void storm_device(void*) {
    sim::device_busy_begin();
    for (u32 i = 0; i < kStorm; i++) {
        while (g_handled.load() != i)
            sched_yield();
        g_raised.store(i + 1);
        sim::set_irq_line(true);
    }
    sim::device_busy_end();
}

void storm_irq(ArmTrapFrame*) {
    if (g_handled.load() + 1 != g_raised.load()) g_storm_errors++;
    uptr sp = arm_sp();
    KernelThread* self = thr_current();
    // Handlers run on the thread's banked stack, at the depth of one frame.
    if (sp > self->irq_stack_top || self->irq_stack_top - sp > 6144) g_storm_errors++;
    sim::set_irq_line(false);
    g_handled.store(g_handled.load() + 1);
    if (g_handled.load() == kStorm) g_storm_over = 1; // the workers stop by themselves
}

volatile u32 g_rounds[8];

u32 masker(u32 id) {
    do {
        u32 psr = arm_irq_save();
        for (volatile int i = 0; i < 200; i++) {
        }
        arm_irq_restore(psr);
        if (!g_storm_over) g_rounds[id]++;
    } while (!g_storm_over);
    return 1;
}

u32 caller(u32 id) {
    do {
        KCHECK(thr_wake(thr_current()) == 1); // a system call that changes nothing
        if (!g_storm_over) g_rounds[id]++;
    } while (!g_storm_over);
    return 1;
}

u32 own_spinner(u32 id) {
    u64 x = 1;
    do {
        for (int i = 0; i < 1000; i++)
            x = x * 3 + 1;
        if (!g_storm_over) g_rounds[id]++;
    } while (!g_storm_over);
    return x != 0;
}

// In the host's library (formatting) and in the system's own string functions.
u32 libc_spinner(u32 id) {
    u32 n = 0;
    char text[64];
    do {
        snprintf(text, sizeof text, "%u %.9g", n, double(n) / 7);
        memset(g_big, int(n), sizeof g_big);
        n++;
        if (!g_storm_over) g_rounds[id]++;
    } while (!g_storm_over);
    return g_big[0] == u8(n - 1) && strtoul(text, nullptr, 10) == n - 1;
}

bool every_thread_ran() {
    for (u32 r : g_rounds)
        if (!r) return false;
    return true;
}

TEST(TrapStress, InterruptStormAgainstMaskingCallingAndSpinningThreads) {
    RunResult r = run_kernel(
        [] {
            boot();
            irq_dispatch_hook = storm_irq;
            ThreadEntry kinds[4] = {masker, caller, own_spinner, libc_spinner};
            KernelThread* t[8];
            for (u32 i = 0; i < 8; i++) {
                t[i] = thr_create(nullptr, kinds[i % 4], i);
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
                thr_set_priority(t[i], 5);
            }
            thr_set_priority(thr_current(), 5);
            sim::start_device_thread(storm_device, nullptr, "storm");
            while (!g_storm_over)
                thr_yield();
            for (u32 i = 0; i < 8; i++) {
                u32 code = thr_join(t[i]);
                if (code != 1) fail("thread %u ended with %u", i, code);
            }
            KCHECK(g_raised.load() == kStorm && g_handled.load() == kStorm);
            KCHECK(g_storm_errors == 0);
            KCHECK(every_thread_ran()); // all of them were interrupted at their work
            return 0;
        },
        wall_time());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- at every distance from the stack's frontier ------------------------------------------------

volatile u32 g_neighbour_ran, g_in_abort, g_blocked_aborts;
Semaphore* g_abort_sem;
u32 g_abort_vector; // the kernel's own data-abort entry
volatile u32 g_touched;

// A data abort that waits on a semaphore before the kernel's own entry serves it, as the pager's
// readers do.
void blocking_abort(ArmTrapFrame* frame) {
    g_in_abort = 1;
    g_blocked_aborts++;
    while (sem_wait(g_abort_sem) == ERR_INTERRUPTED) {
    }
    word_fn<void(ArmTrapFrame*)>(g_abort_vector)(frame);
}

__attribute__((noinline)) u32 at_the_frontier(u32 frontier) {
    while (!g_neighbour_ran) { // preempted here by the timer alone
    }
    volatile u8* below = word_ptr<volatile u8>(frontier - 64);
    *below = 0x5A; // stack growth, through the blocking entry
    g_touched = *below;
    return 0;
}

__attribute__((noinline)) u32 spinner(u32 distance) {
    KernelThread* self = thr_current();
    u32 frontier = *word_ptr<u32>(self->stack_base + 0xEFF8); // lowest mapped address
    u32 sp = u32(arm_sp());
    u32 target = frontier + distance;
    if (sp <= target + 256) return 1;
    volatile u8* room = static_cast<volatile u8*>(__builtin_alloca(sp - target - 128));
    room[0] = 0;
    return at_the_frontier(frontier);
}

u32 neighbour(u32) {
    g_neighbour_ran = 1;
    while (!g_in_abort)
        thr_yield();
    sem_signal(g_abort_sem);
    return 0;
}

TEST(TrapStress, PreemptedFaultingAndBlockingAtEveryDistanceFromTheFrontier) {
    RunResult r = run_kernel(
        [] {
            boot();
            irq_dispatch_hook = ack_timer;
            g_abort_sem = sem_create();
            KCHECK(!is_error_ptr(g_abort_sem));
            arm_cpsr_write(PSR_SYS | PSR_I); // the vector page is privileged
            g_abort_vector = *word_ptr<u32>(vector_base() + 4 * VEC_DATA_ABORT + 0x100);
            vector_install(VEC_DATA_ABORT, fn_word(blocking_abort));
            arm_cpsr_write(PSR_USR);
            start_test_timer(tenth_ms);
            u32 runs = 0;
            for (u32 distance = 0; distance < 6144; distance += 160, runs++) {
                g_neighbour_ran = g_in_abort = 0;
                g_touched = 0;
                KernelThread* s = thr_create(nullptr, spinner, distance);
                KernelThread* n = thr_create(nullptr, neighbour, 0);
                KCHECK(!is_error_ptr(s) && !is_error_ptr(n));
                KCHECK(thr_joinable(s) == 0 && thr_joinable(n) == 0);
                thr_set_priority(s, 5);
                thr_set_priority(n, 5);
                u32 code = thr_join(s);
                if (code != 0) fail("distance %u: spinner ended with %u", distance, code);
                KCHECK(thr_join(n) == 0);
                if (g_touched != 0x5A)
                    fail("distance %u: the grown page reads %#x", distance, g_touched);
            }
            KCHECK(g_blocked_aborts == runs);
            return 0;
        },
        wall_time());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- a preempted thread's registers -------------------------------------------------------------

volatile u32 g_spinning, g_release;
volatile uptr g_spin_pc;

// Spins with known values in four registers (ARM r4, r5, r8 and r9) until released.
__attribute__((noinline)) u32 known_registers(u32) {
    u64 pc;
    asm volatile("leaq 1f(%%rip), %0" : "=r"(pc));
    g_spin_pc = uptr(pc);
    asm volatile("movq $0x4444, %%r8\n\tmovq $0x5555, %%r9\n\tmovq $0x8888, %%r10\n\t"
                 "movq $0x9999, %%r11\n\tmovl $1, %[s]\n"
                 "1: cmpl $0, %[r]\n\tje 1b"
                 : [s] "=m"(g_spinning)
                 : [r] "m"(g_release)
                 : "r8", "r9", "r10", "r11", "cc");
    return 0;
}

Semaphore* g_blocker_sem;
KernelThread* g_blocker;

u32 blocker(u32) {
    while (sem_wait(g_blocker_sem) == ERR_INTERRUPTED) {
    }
    return 0;
}

TEST(SuspendedThreads, APreemptedThreadsRegistersComeFromItsInnermostTrapFrame) {
    RunResult r = run_kernel(
        [] {
            boot();
            irq_dispatch_hook = ack_timer;
            g_blocker_sem = sem_create();
            g_blocker = thr_create(nullptr, blocker, 0);
            KCHECK(!is_error_ptr(g_blocker) && thr_joinable(g_blocker) == 0);
            thr_set_priority(g_blocker, 6);
            KernelThread* t = thr_create(nullptr, known_registers, 0);
            KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
            thr_set_priority(t, 5);
            thr_set_priority(thr_current(), 5);
            start_test_timer(tenth_ms);
            while (!g_spinning)
                thr_yield();
            thr_yield(); // back here only when the timer preempted the spinner
            u32 psr = arm_irq_save();
            ArmContext ctx = {t->jmpbuf[JB_SP]};
            const ArmTrapFrame* f = arm_context_trap_frame(&ctx);
            KCHECK(f != nullptr && arm_frame_outer(f) == nullptr);
            KCHECK(arm_frame_reg(f, 4) == 0x4444 && arm_frame_reg(f, 5) == 0x5555);
            KCHECK(arm_frame_reg(f, 8) == 0x8888 && arm_frame_reg(f, 9) == 0x9999);
            u32 pc = arm_frame_reg(f, 15);
            KCHECK(pc >= u32(g_spin_pc) && pc < u32(g_spin_pc) + 16);
            KCHECK((arm_frame_psr(f) & PSR_MODE_MASK) == PSR_USR);
            // A thread switched away by its own call has none.
            ArmContext blocked = {g_blocker->jmpbuf[JB_SP]};
            KCHECK(arm_context_trap_frame(&blocked) == nullptr);
            arm_irq_restore(psr);
            g_release = 1;
            sem_signal(g_blocker_sem);
            KCHECK(thr_join(t) == 0 && thr_join(g_blocker) == 0);
            return 0;
        },
        wall_time());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
