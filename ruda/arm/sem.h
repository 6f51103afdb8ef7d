// Semaphores: an 8-byte record (count, oldest waiter) that interrupts, timers and threads signal.
#pragma once

#include "ruda/port/errors.h"

struct Semaphore {
    s32 count;
    u32 first_waiter;  // KernelThread
};

constexpr u32 SEM_INTERRUPTED = 0x80800000u;

Semaphore* sem_create();
void sem_destroy(Semaphore* s);
void sem_signal(Semaphore* s);
void sem_signal_noyield(Semaphore* s);
u32 sem_wait(Semaphore* s);  // 0 or SEM_INTERRUPTED
