// The vibrator thread (priority 19) switches the motor on until the stop deadline, which
// vibrate() moves and signals.
#include "ruda/port/power/vibrator.h"

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/power.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kLongestMs = 750;
constexpr u32 kShortestMs = 9; // this or less stops
constexpr s32 kVibratorPriority = 19;

u8 present;
u8 enabled;
LockWord vibrator_lock;
u64 stop_deadline;
Semaphore* vibrator_sem;
Timer* vibrator_timer;

u32 vibrator_thread(u32) {
    for (;;) {
        sem_wait(vibrator_sem);
        lock_acquire(&vibrator_lock);
        u64 deadline = stop_deadline;
        lock_release(&vibrator_lock);
        u64 now = ticks_now();
        if (deadline > now) {
            vibrator_set(enabled);
            timer_start(vibrator_timer, deadline - now);
        } else {
            vibrator_set(0);
            timer_disarm(vibrator_timer);
        }
    }
}

} // namespace

u32 vibrate(u32 ms) {
    if (!present || !enabled) return 0;
    if (ms > kLongestMs) ms = kLongestMs;
    lock_acquire(&vibrator_lock);
    u64 now = ticks_now();
    stop_deadline = ms > kShortestMs ? now + ticks_from_ms(ms) : now;
    lock_release(&vibrator_lock);
    sem_signal(vibrator_sem);
    return 1;
}

u32 vibrate_stop() {
    return vibrate(0);
}

void vibrate_enable(u32 on) {
    if (!on) vibrate(0);
    enabled = on ? 1 : 0;
}

void vibrator_init() {
    if (vibrator_set(0) != 1) return;
    vibrator_sem = sem_create();
    if (is_error_ptr(vibrator_sem)) return;
    vibrator_timer = timer_create(vibrator_sem);
    if (is_error_ptr(vibrator_timer)) return;
    KernelThread* t = thr_create(nullptr, vibrator_thread, 0);
    if (is_error_ptr(t)) {
        kprintf("vibrator_init: cannot create the thread\n");
        return;
    }
    thr_set_priority(t, kVibratorPriority);
    present = enabled = 1;
}
