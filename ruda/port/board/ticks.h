// The tick source that the board provides to the kernel timers and the time services: the 64-bit
// count of the 6.5 MHz tick, the one-shot comparator that wakes the timer thread, and that
// thread's start. The board implements it (ruda/omap/tick); the timer thread's body is the
// kernel timers' (ruda/port/time/timer.h).
#pragma once

#include "ruda/port/types.h"

struct Semaphore;
struct KernelThread;

constexpr u64 TICKS_PER_MS = 6500;
constexpr u64 TICKS_PER_SECOND = 6500000;
constexpr u32 TIMER_ARM_MAX_TICKS = 0x40000000u;
constexpr u32 TIMER_ARM_LONG_TICKS = 0x80000000u;

u64 ticks_now();

// Arm timer 2 for an absolute deadline: 0 when it fires at the deadline (or, for a deadline 2^32
// ticks or more ahead, 0x80000000 ticks from now), or the current tick count when the deadline
// has already passed (the caller runs what is due itself).
u64 timer_arm(u64 deadline);
void timer_arm_max();
// The tick at which timer 2 fires.
extern u64 timer_armed_expiry;

// The timer semaphore, signalled when timer 2 fires and by timer_signal.
extern Semaphore* timer_semaphore;
void timer_signal();
// Create the timer semaphore, the timer thread at priority 26 (once the scheduler runs; before
// that, whoever drives the timers serves them) and arm timer 2 with timer_arm_max.
void timer_thread_start();
constexpr s32 TIMER_THREAD_PRIORITY = 26;
constexpr u32 TIMER_THREAD_DOMAINS = 0x55555555u; // all domains client
extern KernelThread* timer_thread;
