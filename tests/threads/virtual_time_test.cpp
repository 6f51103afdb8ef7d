// Virtual time that moves with the work done: busy threads of one priority are time-sliced by
// the timer and a sleeper beside busy threads wakes on time, the same in every run; a thread that
// computes without supervisor calls sees the clock move, so a timer preempts it and a busy wait
// on the clock ends; the scheduler's own slice gives a busy thread's neighbour of its priority
// its turn, with or without supervisor calls, at the same ticks in every run; and a device
// model's work holds the clock while the processor waits for it.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>

#include "kernel_fixture.h"
#include "ruda/omap/tick/tick.h"

using namespace sim::testing;
using namespace kt;

namespace {

u64 tenth_ms() {
    return sim::kTicksPerSecond / 10000;
}

void ack_timer(ArmTrapFrame*) {
    reg_write32(test_timer_reg(), 0);
}

constexpr u32 kCalls = 20000;
volatile u32 g_last, g_switches;
volatile u32 g_trace;

// Busy with system calls only: preempted by the timer, never yielding of its own.
u32 busy(u32 id) {
    for (u32 i = 0; i < kCalls; i++) {
        thr_wake(thr_current());
        if (g_last != id) {
            g_switches++;
            g_last = id;
            g_trace = g_trace * 31 + id * 7 + i;
        }
    }
    return id;
}

RunResult time_sliced_run() {
    RunOptions o;
    o.virtual_ticks_per_call = sim::kVirtualTicksPerCall;
    o.timeout_s = 30;
    return run_kernel(
        [] {
            boot();
            irq_dispatch_hook = ack_timer;
            KernelThread* t[2];
            for (u32 i = 0; i < 2; i++) {
                t[i] = thr_create(nullptr, busy, i + 1);
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_test_timer(tenth_ms);
            u64 start = sim::ticks();
            for (u32 i = 0; i < 2; i++)
                thr_set_priority(t[i], 5);
            for (u32 i = 0; i < 2; i++)
                KCHECK(thr_join(t[i]) == i + 1);
            // Both ran in many slices; time moved with their calls.
            KCHECK(g_switches > 20);
            KCHECK(sim::ticks() - start >= 2 * kCalls * sim::kVirtualTicksPerCall);
            out("trace %08x switches %u\n", g_trace, g_switches);
            return 0;
        },
        o);
}

TEST(VirtualTime, BusyThreadsAreTimeSlicedTheSameInEveryRun) {
    RunResult a = time_sliced_run();
    RunResult b = time_sliced_run();
    EXPECT_EQ(a.exit_code, 0) << a.output << a.errors;
    EXPECT_EQ(b.exit_code, 0) << b.output << b.errors;
    EXPECT_NE(a.output.find("trace "), std::string::npos) << a.output;
    EXPECT_EQ(a.output, b.output);
}

// --- the memory unit's work ---------------------------------------------------------------------

constexpr u32 kFlushes = 64;
constexpr u32 kTouchedPages = 16;
alignas(4096) volatile u8 g_touched[kTouchedPages * 4096];

// The memory unit's work takes the host however long it takes (a flush of the whole TLB drops
// every mapping, and each page touched after it faults back in), with no supervisor call between:
// the program is the same, so the clock stands where it was.
TEST(VirtualTime, TheMemoryUnitsWorkLeavesTheClockStill) {
    RunOptions o;
    o.virtual_ticks_per_call = sim::kVirtualTicksPerCall;
    o.timeout_s = 30;
    RunResult r = run_kernel(
        [] {
            boot_memory();
            u64 start = sim::ticks();
            u64 misses = sim::counters().mirror_misses;
            for (u32 i = 0; i < kFlushes; i++) {
                cp15_write(CP15_TLB_INV_ALL, 0);
                for (u32 p = 0; p < kTouchedPages; p++)
                    g_touched[p * 4096] = u8(i);
            }
            // The flushes did drop the mappings the loop relies on.
            KCHECK(sim::counters().mirror_misses - misses >= kFlushes);
            out("clock moved by %llu ticks\n", (unsigned long long)(sim::ticks() - start));
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("clock moved by 0 ticks\n"), std::string::npos) << r.output;
}

// --- a sleeper beside busy threads --------------------------------------------------------------

constexpr u32 kNaps = 5;
constexpr u64 kNap = sim::kTicksPerSecond / 1000;
volatile u32 g_sleeper_done;
u64 g_woke[kNaps];

u32 sleeper(u32) {
    for (u32 i = 0; i < kNaps; i++) {
        u64 before = ticks_now();
        KCHECK(sleep_ticks(kNap) == 0);
        g_woke[i] = ticks_now() - before;
    }
    g_sleeper_done = 1;
    return 0;
}

u32 busy_until_the_sleeper_is_done(u32) {
    while (!g_sleeper_done)
        thr_wake(thr_current());
    return 0;
}

RunResult sleeper_run() {
    RunOptions o;
    o.virtual_ticks_per_call = sim::kVirtualTicksPerCall;
    o.timeout_s = 30;
    return run_kernel(
        [] {
            boot(true);
            KernelThread* s = thr_create(nullptr, sleeper, 0);
            KernelThread* b[2];
            KCHECK(!is_error_ptr(s) && thr_joinable(s) == 0);
            for (u32 i = 0; i < 2; i++) {
                b[i] = thr_create(nullptr, busy_until_the_sleeper_is_done, 0);
                KCHECK(!is_error_ptr(b[i]) && thr_joinable(b[i]) == 0);
                thr_set_priority(b[i], 5);
            }
            thr_set_priority(s, 8);
            KCHECK(thr_join(s) == 0);
            for (u32 i = 0; i < 2; i++)
                KCHECK(thr_join(b[i]) == 0);
            for (u32 i = 0; i < kNaps; i++) {
                KCHECK(g_woke[i] >= kNap && g_woke[i] < 2 * kNap);
                out("nap %u: %llu ticks\n", i, (unsigned long long)g_woke[i]);
            }
            return 0;
        },
        o);
}

TEST(VirtualTime, ASleeperBesideBusyThreadsWakesOnTimeTheSameInEveryRun) {
    RunResult a = sleeper_run();
    RunResult b = sleeper_run();
    EXPECT_EQ(a.exit_code, 0) << a.output << a.errors;
    EXPECT_EQ(b.exit_code, 0) << b.output << b.errors;
    EXPECT_NE(a.output.find("nap 4:"), std::string::npos) << a.output;
    EXPECT_EQ(a.output, b.output);
}

// --- a thread that computes without supervisor calls ------------------------------------------

volatile u32 g_flag;
Semaphore* g_fired;

// Above the spinner: set going by the timer's semaphore, it raises the flag.
u32 flag_setter(u32) {
    sem_wait(g_fired);
    g_flag = 1;
    return 0;
}

RunResult spinner_run() {
    RunOptions o;
    o.virtual_ticks_per_call = sim::kVirtualTicksPerCall;
    o.timeout_s = 60;
    return run_kernel(
        [] {
            boot(true);
            g_fired = sem_create();
            KernelThread* setter = thr_create(nullptr, flag_setter, 0);
            KCHECK(!is_error_ptr(setter) && thr_joinable(setter) == 0);
            thr_set_priority(setter, 12);
            thr_yield();
            KernelTimer* t = timer_create(g_fired);
            KCHECK(!is_error_ptr(t));
            u64 start = ticks_now();
            timer_start(t, kNap);
            while (!g_flag) {
            }
            u64 seen = ticks_now() - start;
            // Preempted when the timer fell due, well within a slice of the spin.
            KCHECK(seen >= kNap && seen < 20 * kNap);
            // A busy wait on the clock, with no timer at all: it ends.
            u64 until = ticks_now() + kNap;
            while (ticks_now() < until) {
            }
            out("the flag seen after %llu ticks; the busy wait ended\n",
                (unsigned long long)seen);
            KCHECK(thr_join(setter) == 0);
            return 0;
        },
        o);
}

// When it sees the clock move is a matter of host time, which the runs above, made of calls and
// waits, never depend on: they stay the same in every run with the watch of a busy processor on.
TEST(VirtualTime, AThreadComputingWithoutCallsIsPreemptedAndSeesTheClockMove) {
    RunResult r = spinner_run();
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("busy wait ended"), std::string::npos) << r.output;
}

// --- the scheduler's slice ----------------------------------------------------------------------

volatile u32 g_neighbour_ran;
volatile u64 g_neighbour_at;

u32 neighbour(u32) {
    g_neighbour_at = ticks_now();
    g_neighbour_ran = 1;
    return 0;
}

// Nothing is due but the slice: the spinner makes no supervisor call and counts no steps, so only
// the watch of a stuck processor moves the clock, a bounded step at a time, and the slice that
// the spinner's neighbour of its priority started falls due within it.
TEST(VirtualTime, ASpinnerWithoutCallsGivesItsNeighbourATurnWithinASlice) {
    RunOptions o;
    o.virtual_ticks_per_call = sim::kVirtualTicksPerCall;
    o.timeout_s = 60;
    RunResult r = run_kernel(
        [] {
            boot(true);
            u64 start = ticks_now();
            KernelThread* t = thr_create(nullptr, neighbour, 0);
            KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
            thr_set_priority(t, thr_current()->priority);
            while (!g_neighbour_ran) {
            }
            u64 waited = g_neighbour_at - start;
            KCHECK(thr_join(t) == 0);
            out("the neighbour ran after %llu ticks\n", (unsigned long long)waited);
            KCHECK(waited >= THR_SLICE_TICKS / 2 && waited <= THR_SLICE_TICKS + 2000);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Two busy threads of one priority that make supervisor calls (and no yield), and a sleeper
// above them: every turn change is noted with its tick. The slices end every 10 ms of the work's
// time, the sleeper's naps on time, and both runs note the same turns at the same ticks.
constexpr u32 kTurnCalls = 60000;
constexpr u32 kTraceRoom = 64;
volatile u32 g_turn_last, g_turns;
u64 g_turn_at[kTraceRoom];
u32 g_turn_who[kTraceRoom];

void note_turn(u32 who) {
    if (g_turn_last == who) return;
    g_turn_last = who;
    if (g_turns < kTraceRoom) {
        g_turn_at[g_turns] = ticks_now();
        g_turn_who[g_turns] = who;
    }
    g_turns++;
}

u32 busy_caller(u32 id) {
    for (u32 i = 0; i < kTurnCalls; i++) {
        thr_wake(thr_current());
        note_turn(id);
    }
    return id;
}

u32 napper(u32) {
    for (u32 i = 0; i < 4; i++) {
        KCHECK(sleep_ticks(3 * THR_SLICE_TICKS / 2) == 0);
        note_turn(3);
    }
    return 3;
}

RunResult turns_run() {
    RunOptions o;
    o.virtual_ticks_per_call = sim::kVirtualTicksPerCall;
    o.timeout_s = 60;
    return run_kernel(
        [] {
            boot(true);
            KernelThread* t[3];
            ThreadEntry bodies[3] = {busy_caller, busy_caller, napper};
            for (u32 i = 0; i < 3; i++) {
                t[i] = thr_create(nullptr, bodies[i], i + 1);
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            thr_set_priority(t[2], 8);
            thr_set_priority(t[0], 5);
            thr_set_priority(t[1], 5);
            for (u32 i = 0; i < 3; i++)
                KCHECK(thr_join(t[i]) == i + 1);
            // No busy thread keeps the processor for more than a slice, and most turns end with
            // their slice: a slice's worth of calls lies between their turn changes.
            u32 full_slices = 0;
            for (u32 i = 0; i < g_turns && i < kTraceRoom; i++) {
                out("turn %u: thread %u at %llu\n", i, g_turn_who[i],
                    (unsigned long long)g_turn_at[i]);
                if (i > 0 && g_turn_who[i] != 3 && g_turn_who[i - 1] != 3) {
                    u64 took = g_turn_at[i] - g_turn_at[i - 1];
                    KCHECK(took <= THR_SLICE_TICKS + 1000);
                    if (took >= THR_SLICE_TICKS - 1000) full_slices++;
                }
            }
            KCHECK(full_slices >= 10);
            return 0;
        },
        o);
}

TEST(VirtualTime, BusyThreadsTakeSlicesAndASleeperWakesAtTheSameTicksInEveryRun) {
    RunResult a = turns_run();
    RunResult b = turns_run();
    EXPECT_EQ(a.exit_code, 0) << a.output << a.errors;
    EXPECT_EQ(b.exit_code, 0) << b.output << b.errors;
    EXPECT_NE(a.output.find("turn 8:"), std::string::npos) << a.output;
    EXPECT_EQ(a.output, b.output);
}

// --- a busy device model ------------------------------------------------------------------------

std::atomic<u32> g_device_go{0};
volatile u32 g_device_irqs;

void far_event(void*) {}

void worker_device(void*) {
    while (!g_device_go.load())
        sched_yield();
    // Work that takes host time, during which the processor waits: virtual time holds.
    for (int i = 0; i < 200; i++)
        sched_yield();
    sim::set_irq_line(true);
    sim::device_busy_end();
}

void device_irq(ArmTrapFrame*) {
    sim::set_irq_line(false);
    g_device_irqs++;
}

TEST(VirtualTime, AWaitingProcessorWaitsForABusyDeviceModel) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        vector_install(VEC_IRQ, fn_word(device_irq));
        u64 start = sim::ticks();
        sim::schedule_event(start + sim::kTicksPerSecond, far_event, nullptr);
        sim::device_busy_begin();
        sim::start_device_thread(worker_device, nullptr, "worker");
        g_device_go.store(1);
        while (!g_device_irqs) {
            arm_wfi();
            u32 psr = arm_irq_save();
            arm_irq_restore(psr & ~u32(PSR_I));
            arm_irq_save();
        }
        // The device's interrupt came before the far deadline: time did not jump past it.
        KCHECK(sim::ticks() < start + sim::kTicksPerSecond);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
