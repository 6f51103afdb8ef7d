// The RTC wake-up list with its thread, over the clock model's alarm in virtual time.
#include <gtest/gtest.h>

#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/time/rtc_wake.h"
#include "sim/devices/devices.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

constexpr u32 kStart = 1767225600; // 2026-01-01 00:00:00

void start() {
    sim::rtc_model_set_seconds(kStart);
    boot(true);
    rtc_access_init();
    timed_callback_init();
    thr_yield();
}

u32 clock_now() {
    return u32(sim::rtc_model_seconds());
}

volatile u32 g_woke_at[4], g_result[4], g_order[4], g_n;
volatile u32 g_until[4];
u32 sleeper(u32 id) {
    g_result[id] = wake_list_sleep_until(g_until[id]);
    g_woke_at[id] = clock_now();
    g_order[g_n++] = id;
    return 0;
}

TEST(WakeList, DueEntriesFireWithoutTheAlarm) {
    RunResult r = run_kernel([] {
        start();
        u64 t0 = ticks_now();
        KCHECK(wake_list_sleep_until(rtc_get_true_seconds()) == 0);
        KCHECK(wake_list_sleep_until(rtc_get_true_seconds() + 1) == 0);
        KCHECK(wake_list_sleep_until(5) == 0); // long past
        KCHECK(ticks_now() - t0 < TICKS_PER_SECOND / 10);
        u32 s = rtc_get_true_seconds();
        KCHECK(wake_list_sleep_until(s + 3) == 0 && clock_now() == s + 3);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(WakeList, EarlierEntryInterruptsTheWaitAndTheLaterOneResumes) {
    RunResult r = run_kernel([] {
        start();
        u32 t = rtc_get_true_seconds();
        g_until[0] = t + 600;
        spawn(sleeper, 0, 11);
        thr_yield();
        KCHECK(sleep_ticks(TICKS_PER_SECOND) == 0); // the thread now waits for T+600
        KCHECK(rtc_wake_pending_before(t + 601, true) == 1 &&
               rtc_wake_pending_before(t + 600, true) == 0);
        KCHECK(rtc_wake_add_at(t + 60) == 0);
        KCHECK(rtc_wake_pending_before(t + 61, true) == 1);
        // The wake-only entry fires at T+60 (the alarm is then set for it), then T+600 again.
        KCHECK(sleep_ticks(58 * TICKS_PER_SECOND) == 0);
        KCHECK(sim::rtc_model_state().alarm_seconds == kStart + 60);
        KCHECK(sleep_ticks(3 * TICKS_PER_SECOND) == 0);
        KCHECK(rtc_wake_pending_before(t + 599, true) == 0);
        KCHECK(sim::rtc_model_state().alarm_seconds == kStart + 600);
        KCHECK(g_n == 0);
        KCHECK(sleep_ticks(540 * TICKS_PER_SECOND) == 0);
        KCHECK(g_n == 1 && g_result[0] == 0 && g_woke_at[0] == kStart + 600);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(WakeList, EqualTimesFireInInsertionOrder) {
    RunResult r = run_kernel([] {
        start();
        u32 t = rtc_get_true_seconds() + 30;
        for (u32 i = 0; i < 3; i++) {
            g_until[i] = t;
            spawn(sleeper, i, 11);
            thr_yield();
        }
        KCHECK(sleep_ticks(31 * TICKS_PER_SECOND) == 0);
        KCHECK(g_n == 3 && g_order[0] == 0 && g_order[1] == 1 && g_order[2] == 2);
        for (u32 i = 0; i < 3; i++)
            KCHECK(g_result[i] == 0 && g_woke_at[i] == kStart + 30);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(WakeList, PendingBefore) {
    RunResult r = run_kernel([] {
        start();
        KCHECK(rtc_wake_pending_before(300, false) == 0);
        KCHECK(rtc_wake_add_in(100) == 0);
        thr_yield();
        KCHECK(rtc_wake_pending_before(300, false) == 1);
        KCHECK(rtc_wake_pending_before(50, false) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(WakeList, InterruptedSleeperLeavesNoEntry) {
    RunResult r = run_kernel([] {
        start();
        u32 t = rtc_get_true_seconds();
        // Waited for by the thread, and merely listed behind an earlier entry.
        g_until[0] = t + 600;
        KernelThread* a = spawn(sleeper, 0, 11);
        thr_yield();
        KCHECK(sleep_ticks(TICKS_PER_SECOND) == 0);
        g_until[1] = t + 900;
        KernelThread* b = spawn(sleeper, 1, 11);
        thr_yield();
        thr_interrupt(b);
        thr_yield();
        thr_interrupt(a);
        thr_yield();
        KCHECK(sleep_ticks(TICKS_PER_SECOND) == 0);
        KCHECK(g_n == 2 && g_result[0] == 0x80800000u && g_result[1] == 0x80800000u);
        KCHECK(rtc_wake_pending_before(2000, false) == 0);
        // The list still works afterwards.
        u32 now = rtc_get_true_seconds();
        KCHECK(wake_list_sleep_until(now + 5) == 0 && clock_now() == now + 5);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
