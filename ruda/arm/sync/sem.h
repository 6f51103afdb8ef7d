// Semaphores: the kernel's blocking primitive. Waiters are served strictly in arrival order.
#pragma once

#include "ruda/port/errors/errors.h"

struct Semaphore {
    s32 count;        // free units, or minus the number of waiters
    u32 first_waiter; // KernelThread, oldest first through sem_next
    u32 last_waiter;  // KernelThread: the newest waiter, while there is one
};

constexpr u32 ERR_INTERRUPTED = 0x80800000u;

enum : u32 {
    SWI_SEM_DESTROY = 0x2c,
    SWI_SEM_SIGNAL = 0x2d,
    SWI_SEM_SIGNAL_NOYIELD = 0x2e,
    SWI_SEM_WAIT = 0x2f,
    SWI_SEM_SET_COUNT = 0x30,
    SWI_SEM_WAIT_PREPARE = 0x31,
    SWI_SEM_WAIT_COMPLETE = 0x32,
};

void sem_init();
Semaphore* sem_create(); // count 0, or an ErrorCode
void sem_destroy(Semaphore* s);
void sem_signal(Semaphore* s);
void sem_signal_noyield(Semaphore* s);
u32 sem_wait(Semaphore* s); // 0 or ERR_INTERRUPTED
s32 sem_set_count(Semaphore* s, s32 n);
void sem_wait_prepare(Semaphore* s);
u32 sem_wait_complete();

struct KernelThread;
// With IRQs masked: take an interrupted waiter off its semaphore and give back its unit.
void sem_interrupt_waiter(KernelThread* t);
