// Reader-writer lock: many readers or one writer, waiting writers served before new readers.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/errors/errors.h"

struct RwLock {
    LockWord guard;     // protects the other three words
    s32 state;          // 0 free, n > 0 held by n readers, -1 held by a writer
    u32 reader_waiters; // Semaphore on which readers wait, 0 when none waits
    u32 writer_waiters; // Semaphore on which writers wait; set: a writer waits
};

constexpr ErrorCode kRwInterrupted = 0x80800000u;

void rw_init(RwLock* lock);
ErrorCode rw_read_lock(RwLock* lock);
void rw_read_unlock(RwLock* lock);
ErrorCode rw_write_lock(RwLock* lock);
void rw_write_unlock(RwLock* lock);
