// Provisional lock words until the scheduler lands: with one thread nothing can contend, so a
// lock word only records that it is held.
#include "ruda/arm/lock.h"

#include "ruda/arm/panic.h"

void lock_acquire(volatile LockWord* word) {
    if (__atomic_exchange_n(word, 2u, __ATOMIC_ACQUIRE) != 0)
        panic("ruda/arm/lock", 84, "locking a lock (%p) that I already hold!", (void*)word);
}

void lock_release(volatile LockWord* word) { __atomic_store_n(word, 0u, __ATOMIC_RELEASE); }
