// Semaphore calls used here before the kernel's semaphores are linked in. The definitions in
// sync_standin.cpp are weak: the scheduler's own definitions replace them.
#pragma once

#include "ruda/port/types.h"

struct Semaphore;

Semaphore* sem_create();
u32 sem_signal_noyield(Semaphore* s);
// Count of a semaphore record (its first word).
s32 sem_count(const Semaphore* s);
u32 sem_signal(Semaphore* s);
