// Kernel timers: records that signal a semaphore at an absolute tick, once or periodically. The
// timer queue belongs to the timer thread alone; every other path posts a timer through the
// request table, whose slots are claimed by atomic byte swaps, so posting never blocks.
#pragma once

#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/ticks_convert.h"

// 28 bytes. A timer that is not queued links to itself.
struct __attribute__((packed, aligned(4))) KernelTimer {
    u32 next, prev; // KernelTimer
    u32 semaphore;  // Semaphore, signalled without yield at each expiry (0: none)
    u64 deadline;   // 0 disarmed, 1 fired, else the absolute tick
    s64 period;     // > 0 periodic; TIMER_CANCELLED while the owner waits for the queue to let go
};
static_assert(sizeof(KernelTimer) == 28);
using Timer = KernelTimer;

constexpr u64 TIMER_DISARMED = 0, TIMER_FIRED = 1;
constexpr s64 TIMER_CANCELLED = -1; // the timer thread signals the semaphore once it let go
constexpr s64 TIMER_RELEASED = -2;  // the timer thread returns the record to the zone
constexpr u32 TIMER_REQUEST_SLOTS = 16;
constexpr u64 TIMER_LATENCY_TICKS = 65;
constexpr u64 TIMER_NOT_PROGRAMMED = 0x7FFFFFFFFFFFFFFFull;
constexpr u32 SLOT_TIMER_REQUEST = 0x39, SLOT_TIMER_DISARM_READ = 0x3a;

void timer_init(); // the zone "timer", the timer thread, slots 0x39 and 0x3a
// The timer thread (started by the board's timer_thread_start).
u32 timer_thread_body(u32 arg);

KernelTimer* timer_create(Semaphore* s); // or an ErrorCode
void timer_init_static(KernelTimer* t, Semaphore* s);
KernelTimer* timer_create_periodic(Semaphore* s, u64 period);
void timer_start(KernelTimer* t, u64 ticks);
void timer_start_at(KernelTimer* t, u64 deadline);
void timer_set(KernelTimer* t, u64 deadline, s64 period);
void timer_disarm(KernelTimer* t);
u64 timer_disarm_read(KernelTimer* t);
void timer_destroy(KernelTimer* t);
bool timer_has_fired(const KernelTimer* t);
bool timer_is_disarmed(const KernelTimer* t);
u32 timer_request(KernelTimer* t);

// One service of the timer thread at tick `now`: drain the requests, signal what is due, program
// the comparator for the earliest remaining deadline.
void timer_service(u64 now);
bool timer_is_queued(const KernelTimer* t);
u32 timer_queue_length();
KernelTimer* timer_queue_at(u32 index); // nullptr past the end

// 0, or 0x80800000 when the sleep was interrupted (after the timer has left the queue).
u32 sleep_ticks(u64 ticks);
