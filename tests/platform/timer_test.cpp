// Kernel timers with their timer thread, over the tick source and timer 2: one-shot and periodic
// expiry, queue order, re-arming, bad deadlines, destruction while queued, a full request table,
// sleeps (also interrupted ones) and a wall-clock check.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "ruda/omap/idle/idle.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

u32 sem_units(Semaphore* s) {
    return s->count > 0 ? u32(s->count) : 0;
}

TEST(KernelTimer, OneShotFiresOnceAtItsDeadline) {
    RunResult r = run_kernel([] {
        boot(true);
        Semaphore* s = sem_create();
        KernelTimer* t = timer_create(s);
        KCHECK(timer_is_disarmed(t) && !timer_is_queued(t));
        u64 deadline = ticks_now() + 6500;
        timer_start_at(t, deadline);
        KCHECK(sem_wait(s) == 0);
        u64 now = ticks_now();
        KCHECK(now >= deadline && now < deadline + 200);
        KCHECK(timer_has_fired(t) && !timer_is_queued(t) && timer_queue_length() == 0);
        KCHECK(sleep_ticks(10 * TICKS_PER_MS) == 0);
        KCHECK(sem_units(s) == 0); // fired once only
        timer_disarm(t);
        KCHECK(timer_is_disarmed(t) && !timer_has_fired(t));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelTimer, EqualDeadlinesLaterPostFirst) {
    RunResult r = run_kernel([] {
        boot(true);
        Semaphore* s = sem_create();
        KernelTimer *a = timer_create(s), *b = timer_create(s), *c = timer_create(s);
        u64 d = ticks_now() + 65000;
        timer_start_at(a, d);
        timer_start_at(b, d);
        timer_start_at(c, d + 1);
        timer_signal(); // the timer thread takes the posts now
        KCHECK(timer_queue_length() == 3);
        KCHECK(timer_queue_at(0) == b && timer_queue_at(1) == a && timer_queue_at(2) == c);
        KCHECK(sem_wait(s) == 0 && sem_wait(s) == 0 && sem_wait(s) == 0);
        KCHECK(timer_has_fired(a) && timer_has_fired(b) && timer_has_fired(c));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelTimer, PeriodicCatchesUpOnItsGrid) {
    RunResult r = run_kernel([] {
        boot(true);
        Semaphore* s = sem_create();
        constexpr u64 P = 6500;
        u64 t0 = ticks_now();
        KernelTimer* t = timer_create_periodic(s, P);
        for (int i = 0; i < 3; i++)
            KCHECK(sem_wait(s) == 0); // served on time
        u64 grid = t->deadline;
        KCHECK(grid >= t0 + 4 * P && grid <= t0 + 4 * P + 10);
        // A service held off for five and a half periods: five signals, still on the grid. Run
        // above the timer thread's priority so that it cannot interleave.
        thr_set_priority(thr_current(), 27);
        timer_service(grid + 4 * P + P / 2);
        thr_set_priority(thr_current(), 10);
        KCHECK(sem_units(s) == 5);
        KCHECK(t->deadline == grid + 5 * P && timer_is_queued(t));
        u64 old = timer_disarm_read(t);
        KCHECK(old == grid + 5 * P && timer_is_disarmed(t));
        KCHECK(sleep_ticks(2 * P) == 0); // met as disarmed: dropped
        KCHECK(timer_queue_length() == 0 && sem_units(s) == 5);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelTimer, EarlierPostReArmsTheComparator) {
    RunResult r = run_kernel([] {
        boot(true);
        Semaphore* s = sem_create();
        KernelTimer *far = timer_create(s), *near = timer_create(s);
        u64 now = ticks_now();
        timer_start_at(far, now + (1ull << 33));
        timer_signal();
        KCHECK(timer_armed_expiry < now + (1ull << 32)); // the longest one-shot instead
        timer_start(near, 13000);
        KCHECK(timer_armed_expiry == near->deadline - TIMER_LATENCY_TICKS);
        KCHECK(sem_wait(s) == 0);
        KCHECK(timer_has_fired(near) && timer_is_queued(far) && ticks_now() < now + 20000);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelTimer, DeadlinesInThePastAndAbsurdOnesFireAtOnce) {
    RunResult r = run_kernel([] {
        boot(true);
        KCHECK(sleep_ticks(650000) == 0);
        Semaphore* s = sem_create();
        // All ones reads as one tick ago to the comparator's signed distance; 0 and 1 are the
        // disarmed and fired marks, still deadlines long past.
        u64 deadlines[] = {0, 1, 2, ticks_now(), ticks_now() - 1, ~0ull};
        for (u64 d : deadlines) {
            KernelTimer* t = timer_create(s);
            u64 before = ticks_now();
            timer_start_at(t, d);
            KCHECK(sem_wait(s) == 0 && timer_has_fired(t));
            KCHECK(ticks_now() == before); // no time passed
        }
        KCHECK(sleep_ticks(0) == 0);
        // 2^62 ticks ahead is merely far: queued, with the longest one-shot programmed.
        KernelTimer* far = timer_create(s);
        timer_start_at(far, 1ull << 62);
        timer_signal();
        KCHECK(timer_is_queued(far) && timer_armed_expiry < (1ull << 40));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelTimer, DestroyWhileQueuedOrPostedTwice) {
    RunResult r = run_kernel([] {
        boot(true);
        Semaphore* s = sem_create();
        // Queued, then destroyed: the queue lets go and the record returns to the zone once.
        KernelTimer* t = timer_create(s);
        timer_start(t, 650000);
        timer_signal();
        KCHECK(timer_queue_length() == 1);
        timer_destroy(t);
        KCHECK(timer_queue_length() == 0);
        KernelTimer* again = timer_create(s);
        KernelTimer* other = timer_create(s);
        KCHECK(again == t && other != t);
        // Posted and destroyed before the thread took it: two slots, one release.
        timer_start(again, 650000);
        timer_destroy(again);
        KCHECK(timer_queue_length() == 0);
        KernelTimer* x = timer_create(s);
        KernelTimer* y = timer_create(s);
        KCHECK(x == again && y != again && y != other);
        KCHECK(sleep_ticks(1300000) == 0 && sem_units(s) == 0); // nothing fires
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The timer thread may drain the table between a destroy's marking of the record and its post
// (an interrupt there lets it run): what it takes then is an earlier post of a record that is
// already marked released, and the record must still be freed once, by the destroy's own post.
TEST(KernelTimer, DrainBetweenADestroysMarkingAndItsPost) {
    RunResult r = run_kernel([] {
        boot(true);
        Semaphore* s = sem_create();
        KernelTimer* t = timer_create(s);
        timer_start(t, 650000);
        t->semaphore = 0; // what timer_destroy writes before it posts
        t->period = TIMER_RELEASED;
        t->deadline = TIMER_DISARMED;
        timer_signal();
        timer_destroy(t);
        timer_signal();
        KernelTimer* a = timer_create(s);
        KernelTimer* b = timer_create(s);
        KCHECK(a == t && b != t);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelTimer, MoreSimultaneousPostsThanRequestSlots) {
    RunResult r = run_kernel([] {
        boot(true);
        Semaphore* s = sem_create();
        static KernelTimer timers[48];
        u64 base = ticks_now() + 650000;
        for (u32 i = 0; i < 48; i++) {
            timer_init_static(&timers[i], s);
            timer_start_at(&timers[i], base + (i * 7919) % 48 * 100); // a shuffle of 48 steps
        }
        timer_signal();
        KCHECK(timer_queue_length() == 48);
        for (u32 i = 1; i < 48; i++)
            KCHECK(timer_queue_at(i - 1)->deadline <= timer_queue_at(i)->deadline);
        for (u32 i = 0; i < 48; i++)
            KCHECK(sem_wait(s) == 0);
        for (auto& t : timers)
            KCHECK(timer_has_fired(&t));
        KCHECK(ticks_now() >= base + 4700);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Posts n timers due in a second, counting the posts that returned.
volatile u32 g_posts;
u32 poster(u32 n) {
    static KernelTimer timers[40];
    for (u32 i = 0; i < n; i++) {
        timer_init_static(&timers[i], nullptr);
        timer_start(&timers[i], TICKS_PER_SECOND);
        g_posts = g_posts + 1;
    }
    return 0;
}

// With the table full, a poster at the timer thread's priority gives way and gets through; one
// above it can never let the thread drain the table, and stops the system with a clear text
// instead of scanning for ever.
TEST(KernelTimer, FullRequestTableAtAndAboveTheTimerThread) {
    RunResult at = run_kernel([] {
        boot(true);
        spawn(poster, 40, TIMER_THREAD_PRIORITY);
        thr_yield();
        KCHECK(g_posts == 40);
        timer_signal();
        KCHECK(timer_queue_length() == 40);
        return 0;
    });
    EXPECT_EQ(at.exit_code, 0) << at.output << at.errors;

    RunOptions quick;
    quick.timeout_s = 20;
    RunResult above = run_kernel(
        [] {
            boot(true);
            spawn(poster, 17, TIMER_THREAD_PRIORITY + 1);
            thr_yield();
            return 0;
        },
        quick);
    EXPECT_EQ(above.exit_code, sim::kExitReset);
    EXPECT_FALSE(above.timed_out);
    EXPECT_NE(above.output.find("timer request table full"), std::string::npos) << above.output;
}

volatile u32 g_sleep_result = 1;
u32 long_sleeper(u32) {
    g_sleep_result = sleep_ticks(10 * TICKS_PER_SECOND);
    return 0;
}

TEST(KernelTimer, InterruptedSleepLeavesNoTimerBehind) {
    RunResult r = run_kernel([] {
        boot(true);
        KernelThread* t = spawn(long_sleeper, 0, 11);
        thr_yield(); // the sleeper posts its timer and waits
        timer_signal();
        KCHECK(timer_queue_length() == 1);
        u64 before = ticks_now();
        thr_interrupt(t);
        thr_yield();
        KCHECK(g_sleep_result == 0x80800000u);
        KCHECK(timer_queue_length() == 0 && ticks_now() - before < 6500);
        KCHECK(sleep_ticks(11 * TICKS_PER_SECOND) == 0); // and nothing fires into freed memory
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelTimer, ServiceThreadsAndIdleAccounting) {
    RunResult r = run_kernel([] {
        boot(true);
        thr_yield();
        // Waiting on its semaphore: blocked threads keep their priority negated.
        KCHECK(timer_thread && timer_thread->priority == -TIMER_THREAD_PRIORITY);
        KCHECK(timer_thread->jmpbuf[JB_DACR] == TIMER_THREAD_DOMAINS);
        // The idle call notes where the wait began; the next interrupt adds the span.
        idle_init();
        u64 before = idle_ticks_total;
        u64 at = ticks_now() + 6500;
        timer_arm(at);
        while (ticks_now() < at)
            idle_wait();
        u64 idle = idle_ticks_total - before;
        KCHECK(idle >= 6400 && idle <= 6500 && idle_start_stamp == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

double host_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A busy machine stretches wall-clock waits: then the bound widens and a warning says so.
bool machine_busy() {
    double load = 0;
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1) load = 0;
        fclose(f);
    }
    if (load > 0.5 * double(std::thread::hardware_concurrency())) return true;
    // Other tests running beside this one do not show in the load average at once: a host sleep
    // that overshoots tells too.
    for (int i = 0; i < 5; i++) {
        double t0 = host_seconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (host_seconds() - t0 > 0.0205) return true;
    }
    return false;
}

TEST(KernelTimer, TwoSecondSleepInWallTime) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            boot(true);
            double t0 = host_seconds();
            KCHECK(sleep_ticks(2 * TICKS_PER_SECOND) == 0);
            double elapsed = host_seconds() - t0;
            out("elapsed_us=%lld\n", (long long)(elapsed * 1e6));
            return 0;
        },
        o);
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t at = r.output.find("elapsed_us=");
    ASSERT_NE(at, std::string::npos);
    long long us = atoll(r.output.c_str() + at + 11);
    long long bound = machine_busy() ? 250000 : 5000;
    if (bound > 5000) fprintf(stderr, "warning: machine busy, sleep bound widened to 250 ms\n");
    EXPECT_GE(us, 2000000 - 1000) << r.output;
    EXPECT_LE(us, 2000000 + bound) << r.output;
}

} // namespace

namespace {

TEST(TimeConversion, TheTVerbPrintsTickCounts) {
    RunResult r = run_kernel([] {
        timeconv_install();
        char buf[64];
        ksnprintf(buf, sizeof buf, "%T|%12T|%-10T|%T", s64(6500000), s64(-3250000), s64(0),
                  s64(0x7FFFFFFFFFFFFFFFll));
        out("%s\n", buf);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("1.000000|   -0.500000|0.000000  |MAX_TIME\n"), std::string::npos)
        << r.output;
}

}  // namespace
