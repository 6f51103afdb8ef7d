// Kernel timers over the tick source and timer 2, with the timer thread's service run by the
// test itself: one-shot and periodic expiry, queue order, re-arming, bad deadlines, destruction
// while queued, and a wall-clock check of the expiry time.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ruda/arm/cpu.h"
#include "ruda/arm/sem.h"
#include "ruda/arm/swi.h"
#include "ruda/omap/irq.h"
#include "ruda/omap/tick.h"
#include "ruda/port/ktimer.h"
#include "sim/testing/harness.h"

using namespace sim::testing;

namespace {

void start() {
    minimal_memory_map();
    swi_init();
    irq_init();
    timer_init();
}

// What the timer thread does once: wait for timer 2 or a signal, then serve.
void serve_once() {
    sem_wait(timer_semaphore);
    timer_service(ticks_now());
}

template <typename Done>
void serve_until(Done done, int limit = 1000) {
    while (!done()) {
        KCHECK(limit-- > 0);
        serve_once();
    }
}

TEST(KernelTimer, OneShotFiresOnceAtItsDeadline) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = sem_create();
        KernelTimer* t = timer_create(s);
        KCHECK(timer_is_disarmed(t) && !timer_is_queued(t));
        u64 deadline = ticks_now() + 6500;
        timer_start_at(t, deadline);
        serve_until([&] { return s->count > 0; });
        u64 now = ticks_now();
        KCHECK(now >= deadline && now < deadline + 100);
        KCHECK(timer_has_fired(t) && !timer_is_queued(t) && timer_queue_length() == 0);
        // Nothing more: the next wake-up is the empty queue's long one.
        serve_once();
        KCHECK(s->count == 1 && ticks_now() >= now + TIMER_ARM_MAX_TICKS);
        timer_disarm(t);
        KCHECK(timer_is_disarmed(t) && !timer_has_fired(t));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(KernelTimer, EqualDeadlinesLaterPostFirst) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = sem_create();
        KernelTimer *a = timer_create(s), *b = timer_create(s), *c = timer_create(s);
        u64 d = ticks_now() + 65000;
        timer_start_at(a, d);
        timer_start_at(b, d);
        timer_start_at(c, d + 1);
        timer_service(ticks_now());
        KCHECK(timer_queue_length() == 3);
        KCHECK(timer_queue_at(0) == b && timer_queue_at(1) == a && timer_queue_at(2) == c);
        serve_until([&] { return s->count >= 2; });
        KCHECK(timer_has_fired(a) && timer_has_fired(b));
        serve_until([&] { return s->count == 3; });
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(KernelTimer, PeriodicCatchesUpOnItsGrid) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = sem_create();
        constexpr u64 P = 6500;
        u64 t0 = ticks_now();
        KernelTimer* t = timer_create_periodic(s, P);
        // Served on time: one signal per period.
        serve_until([&] { return s->count == 3; });
        KCHECK(t->deadline == t0 + 4 * P || t->deadline == t0 + 4 * P + 1);
        u64 grid = t->deadline;
        // Held off for five and a half periods: five signals in one service, still on the grid.
        timer_service(grid + 4 * P + P / 2);
        KCHECK(s->count == 8);
        KCHECK(t->deadline == grid + 5 * P);
        KCHECK(timer_is_queued(t));
        u64 old = timer_disarm_read(t);
        KCHECK(old == grid + 5 * P && timer_is_disarmed(t));
        timer_service(ticks_now());
        KCHECK(timer_queue_length() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(KernelTimer, EarlierPostReArmsTheComparator) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = sem_create();
        KernelTimer *far = timer_create(s), *near = timer_create(s);
        u64 now = ticks_now();
        timer_start_at(far, now + (1ull << 33));
        timer_service(ticks_now());
        KCHECK(timer_armed_expiry < now + (1ull << 33));  // the longest one-shot instead
        timer_start(near, 13000);
        KCHECK(timer_armed_expiry == near->deadline - TIMER_LATENCY_TICKS);
        serve_until([&] { return s->count == 1; });
        KCHECK(timer_has_fired(near) && timer_is_queued(far));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(KernelTimer, DeadlinesInThePastAndAbsurdOnesFireAtOnce) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = sem_create();
        KernelTimer* first = timer_create(s);  // let 0.1 s pass
        timer_start(first, 650000);
        serve_until([&] { return s->count == 1; });
        // All ones reads as one tick ago to the comparator's signed distance.
        u64 deadlines[] = {2, ticks_now(), ticks_now() - 1, ~0ull};
        for (u64 d : deadlines) {
            KernelTimer* t = timer_create(s);
            s32 before = s->count;
            timer_start_at(t, d);
            KCHECK(timer_semaphore->count > 0);  // the post woke the timer thread
            serve_once();
            KCHECK(s->count == before + 1 && timer_has_fired(t));
        }
        // 2^62 ticks ahead is merely far: queued, with the longest one-shot programmed.
        KernelTimer* far = timer_create(s);
        timer_start_at(far, 1ull << 62);
        timer_service(ticks_now());
        KCHECK(timer_is_queued(far) && timer_armed_expiry < (1ull << 40));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(KernelTimer, DestroyWhileQueuedOrPostedTwice) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = sem_create();
        // Queued, then destroyed: the queue lets go and the record returns to the zone once.
        KernelTimer* t = timer_create(s);
        timer_start(t, 650000);
        timer_service(ticks_now());
        KCHECK(timer_queue_length() == 1);
        timer_destroy(t);
        serve_once();
        KCHECK(timer_queue_length() == 0 && s->count == 0);
        KernelTimer* again = timer_create(s);
        KernelTimer* other = timer_create(s);
        KCHECK(again == t && other != t);
        // Posted and destroyed before the thread ran: two slots, one release.
        timer_start(again, 650000);
        timer_destroy(again);
        serve_once();
        KCHECK(timer_queue_length() == 0);
        KernelTimer* x = timer_create(s);
        KernelTimer* y = timer_create(s);
        KCHECK(x == again && y != again && y != other);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(KernelTimer, FullRequestTableKeepsDeadlineOrder) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = sem_create();
        static KernelTimer timers[48];
        u64 base = ticks_now() + 650000;
        for (u32 i = 0; i < 48; i++) {
            timer_init_static(&timers[i], s);
            timer_start_at(&timers[i], base + (i * 7919) % 48 * 100);  // a shuffle of 48 steps
            if (i % TIMER_REQUEST_SLOTS == TIMER_REQUEST_SLOTS - 1) timer_service(ticks_now());
        }
        KCHECK(timer_queue_length() == 48);
        for (u32 i = 1; i < 48; i++)
            KCHECK(timer_queue_at(i - 1)->deadline <= timer_queue_at(i)->deadline);
        serve_until([&] { return s->count == 48; });
        for (auto& t : timers) KCHECK(timer_has_fired(&t));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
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
    return load > 0.5 * double(std::thread::hardware_concurrency());
}

TEST(KernelTimer, TwoSecondsOfWallTime) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            start();
            Semaphore* s = sem_create();
            KernelTimer* t = timer_create(s);
            double t0 = host_seconds();
            timer_start(t, 2 * TICKS_PER_SECOND);
            serve_until([&] { return s->count > 0; });
            double elapsed = host_seconds() - t0;
            out("elapsed_us=%lld\n", (long long)(elapsed * 1e6));
            return 0;
        },
        o);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    size_t at = r.output.find("elapsed_us=");
    ASSERT_NE(at, std::string::npos);
    long long us = atoll(r.output.c_str() + at + 11);
    long long bound = machine_busy() ? 50000 : 5000;
    if (bound > 5000) fprintf(stderr, "warning: machine busy, timer bound widened to 50 ms\n");
    EXPECT_GE(us, 2000000 - 1000) << r.output;
    EXPECT_LE(us, 2000000 + bound) << r.output;
}

}  // namespace
