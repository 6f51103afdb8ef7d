// What the storage layer (block cache, partition scan, FAT) needs of the kernel beyond heap and
// lock words: the waits for a busy sector buffer, warnings, fatal stops, OS events and the
// time. Host builds (tools, host tests, fuzzers) have their own single-threaded versions.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/types.h"

// With lock held: queue on *waiters (created when null), release lock and block. Always
// returns 0x80800000, as every wake-up of such a waiter is an interruption.
u32 storage_wait(Semaphore** waiters, volatile LockWord* lock);
// Destroys *waiters (waking every waiter as interrupted) and clears it.
void storage_wake_all(Semaphore** waiters);
// A line to the running group's standard output.
void storage_warn(const char* text);
[[noreturn]] void storage_fatal(const char* file, int line, const char* text);
void storage_post_event(const char* kind, const char* event, int number);
// Seconds since 1970 of the real-time clock.
u32 storage_now_seconds();
