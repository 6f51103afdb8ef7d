// Kernel time and timers that signal semaphores.
#pragma once

#include "ruda/arm/sem.h"

constexpr u64 TICKS_PER_MS = 6500;

struct Timer;

u64 ticks_now();
inline u64 ticks_from_ms(u32 ms) {
    return u64(ms) * TICKS_PER_MS;
}

Timer* timer_create(Semaphore* s); // disarmed, or an ErrorCode
void timer_start(Timer* t, u64 ticks);
void timer_disarm(Timer* t);
void timer_destroy(Timer* t);
u32 sleep_ticks(u64 ticks); // 0, or ERR_INTERRUPTED

// Until a tick source drives the timers: move the kernel clock forward and fire what falls due.
void timer_standin_advance(u64 ticks);
