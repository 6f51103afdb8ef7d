// Lock words: 0 when free, the owning thread when taken, 1 when contended. Taken and released by
// an atomic swap; the kernel is entered only on contention.
#pragma once

#include "ruda/port/types.h"

using LockWord = u32;

enum : u32 { SWI_LOCK_WAIT = 0x33, SWI_LOCK_WAKE = 0x34 };
constexpr u32 LOCK_WAITER_RECORDS = 341;

void lock_init();
void lock_acquire(volatile LockWord* word);
void lock_release(volatile LockWord* word);
// Whether the running thread holds the word, also while other threads wait for it (the word then
// reads 1 and its waiter record names the owner).
bool lock_held_by_me(volatile LockWord* word);

// The contended halves, with IRQs masked (system calls 0x33 and 0x34).
void lock_wait_slow(volatile LockWord* word, u32 old);
void lock_wake_slow(volatile LockWord* word);

// Records in use by contended lock words (for checks).
u32 lock_waiter_records_in_use();
