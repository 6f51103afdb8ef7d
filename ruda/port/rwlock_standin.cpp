// Provisional reader-writer lock until kernel semaphores land: with one thread nothing waits, so
// the lock only keeps its state; a lock that would have to wait stops the system.
#include "ruda/arm/panic.h"
#include "ruda/port/rwlock.h"

void rw_init(RwLock* lock) { *lock = RwLock{}; }

ErrorCode rw_read_lock(RwLock* lock) {
    lock_acquire(&lock->guard);
    bool free_for_readers = lock->state >= 0 && !lock->writer_waiters;
    if (free_for_readers) lock->state++;
    lock_release(&lock->guard);
    if (!free_for_readers) panic("ruda/port/rwlock", 40, "rw_read_lock(%p): would wait", lock);
    return 0;
}

void rw_read_unlock(RwLock* lock) {
    lock_acquire(&lock->guard);
    if (lock->state > 0) lock->state--;
    lock_release(&lock->guard);
}

ErrorCode rw_write_lock(RwLock* lock) {
    lock_acquire(&lock->guard);
    bool free = lock->state == 0;
    if (free) lock->state = -1;
    lock_release(&lock->guard);
    if (!free) panic("ruda/port/rwlock", 60, "rw_write_lock(%p): would wait", lock);
    return 0;
}

void rw_write_unlock(RwLock* lock) {
    lock_acquire(&lock->guard);
    lock->state = 0;
    lock_release(&lock->guard);
}
