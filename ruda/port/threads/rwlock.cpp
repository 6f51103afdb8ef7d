// Reader-writer lock over two kernel semaphores, made when a first thread must wait and destroyed
// when their waiters are released. The guard is held only around state changes, never while a
// thread blocks.
#include "ruda/port/threads/rwlock.h"

#include "ruda/arm/sync/sem.h"

namespace {

// With the guard held: waits on the semaphore in *field (made when missing). The guard is
// released while blocked and held again on return. 0, or the interruption (or creation) error.
u32 wait_on(RwLock* lock, u32* field) {
    if (!*field) {
        Semaphore* s = sem_create();
        if (is_error_ptr(s)) return ptr_word(s);
        *field = ptr_word(s);
    }
    sem_wait_prepare(word_ptr<Semaphore>(*field));
    lock_release(&lock->guard);
    u32 rc = sem_wait_complete();
    lock_acquire(&lock->guard);
    return rc;
}

// With the guard held: wakes every waiter of the semaphore in *field and destroys it.
void broadcast(u32* field) {
    if (!*field) return;
    Semaphore* s = word_ptr<Semaphore>(*field);
    *field = 0;
    sem_set_count(s, 0);
    sem_destroy(s);
}

} // namespace

void rw_init(RwLock* lock) {
    lock->guard = 0;
    lock->state = 0;
    lock->reader_waiters = 0;
    lock->writer_waiters = 0;
}

ErrorCode rw_read_lock(RwLock* lock) {
    lock_acquire(&lock->guard);
    if (lock->state >= 0 && !lock->writer_waiters) {
        lock->state++;
        lock_release(&lock->guard);
        return 0;
    }
    u32 rc;
    do {
        rc = wait_on(lock, &lock->reader_waiters);
    } while (rc == 0 && (lock->state < 0 || lock->writer_waiters));
    broadcast(&lock->reader_waiters);
    if (rc == 0) lock->state++;
    lock_release(&lock->guard);
    return rc;
}

void rw_read_unlock(RwLock* lock) {
    lock_acquire(&lock->guard);
    lock->state--;
    if (lock->state == 0 && lock->writer_waiters)
        sem_signal_noyield(word_ptr<Semaphore>(lock->writer_waiters));
    lock_release(&lock->guard);
}

ErrorCode rw_write_lock(RwLock* lock) {
    lock_acquire(&lock->guard);
    if (lock->state == 0) {
        lock->state = -1;
        lock_release(&lock->guard);
        return 0;
    }
    u32 rc;
    do {
        rc = wait_on(lock, &lock->writer_waiters);
    } while (rc == 0 && lock->state != 0);
    broadcast(&lock->writer_waiters);
    if (rc == 0) {
        lock->state = -1;
    } else if (lock->state >= 0) {
        // The writer gives up: readers that queued behind it would otherwise wait for a write
        // unlock that never comes.
        broadcast(&lock->reader_waiters);
    }
    lock_release(&lock->guard);
    return rc;
}

void rw_write_unlock(RwLock* lock) {
    lock_acquire(&lock->guard);
    lock->state = 0;
    if (lock->writer_waiters)
        sem_signal_noyield(word_ptr<Semaphore>(lock->writer_waiters));
    else if (lock->reader_waiters)
        sem_signal_noyield(word_ptr<Semaphore>(lock->reader_waiters));
    lock_release(&lock->guard);
}
