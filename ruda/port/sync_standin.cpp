// Weak stand-ins for the semaphore calls (see sync_standin.h): a record whose first word is the
// count; signalling only counts, since nothing can wait yet.
#include "ruda/port/sync_standin.h"

#include "ruda/port/heap.h"

struct Semaphore {
    s32 count;
    u32 first_waiter;
};

__attribute__((weak)) Semaphore* sem_create() {
    return static_cast<Semaphore*>(emallocz(sizeof(Semaphore)));
}

__attribute__((weak)) u32 sem_signal_noyield(Semaphore* s) {
    __atomic_add_fetch(&s->count, 1, __ATOMIC_RELAXED);
    return 0;
}

s32 sem_count(const Semaphore* s) { return *reinterpret_cast<const volatile s32*>(s); }

__attribute__((weak)) u32 sem_signal(Semaphore* s) { return sem_signal_noyield(s); }
