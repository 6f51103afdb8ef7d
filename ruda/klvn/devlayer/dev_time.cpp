// The millisecond clock, the time of day and the device timer thread.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

volatile uint8_t DevTimerThreadRunning;

namespace {

constexpr int32_t kTimerPriority = 10;
constexpr int32_t kLegacyTimerEvent = 25;

u64 g_time_base;
Semaphore* g_timer_sem;
KernelTimer* g_timer;
KernelThread* g_timer_thread;

u32 device_timer_body(u32) {
    while (DevTimerThreadRunning) {
        sem_wait(g_timer_sem);
        if (!DevTimerThreadRunning) break;
        // A wake without a fired timer (such as the stop's) posts nothing.
        if (timer_has_fired(g_timer)) DevPostLegacyEvent(kLegacyTimerEvent, 0);
    }
    return 0;
}

} // namespace

extern "C" {

uint32_t DevGetMilliseconds() {
    u64 now = time_now_ms();
    u64 diff = now - g_time_base;
    if (now < g_time_base || diff > 0xFFFFFFFFu) {
        g_time_base = now;
        return 0;
    }
    return uint32_t(diff);
}

uint32_t DevGetTimeOfDay() {
    return time_rtc_to_true(rtc_get_seconds());
}

void DevTimerStart() {
    if (DevTimerThreadRunning) return;
    g_time_base = time_now_ms();
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return;
    KernelTimer* t = timer_create(s);
    if (!t || is_error_ptr(t)) {
        sem_destroy(s);
        return;
    }
    g_timer_sem = s;
    g_timer = t;
    DevTimerThreadRunning = 1;
    KernelThread* th = thr_create(nullptr, device_timer_body, 0);
    if (is_error_ptr(th)) {
        DevTimerThreadRunning = 0;
        timer_destroy(t);
        sem_destroy(s);
        g_timer = nullptr;
        g_timer_sem = nullptr;
        return;
    }
    thr_joinable(th);
    g_timer_thread = th;
    thr_set_priority(th, kTimerPriority);
}

void DevTimerSet(uint32_t ms) {
    if (g_timer) timer_start(g_timer, ticks_from_ms(ms));
}

void DevTimerCancel() {
    if (g_timer) timer_disarm(g_timer);
}

// The thread is woken and joined before its semaphore and timer go, so that it never waits on
// a freed semaphore (it may be between its flag test and its wait when the stop comes).
void DevTimerStop() {
    if (!DevTimerThreadRunning) return;
    DevTimerThreadRunning = 0;
    timer_disarm(g_timer);
    sem_signal(g_timer_sem);
    thr_join(g_timer_thread);
    g_timer_thread = nullptr;
    sem_destroy(g_timer_sem);
    timer_destroy(g_timer);
    g_timer_sem = nullptr;
    g_timer = nullptr;
}
}
