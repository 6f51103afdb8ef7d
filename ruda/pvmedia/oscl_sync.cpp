// Mutexes on kernel lock words; semaphores on kernel semaphores with a bound one-shot timer for
// timed waits.
#include "kits/mediakit/oscl.h"

#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/time/timer.h"

s32 oscl_mutex_create(OsclMutex* m) {
    if (m->created) return OSCL_NOT_CREATED;
    m->lock = 0;
    m->created = 1;
    return OSCL_OK;
}

s32 oscl_mutex_lock(OsclMutex* m) {
    if (!m->created) return OSCL_NOT_CREATED;
    lock_acquire(&m->lock);
    return OSCL_OK;
}

s32 oscl_mutex_unlock(OsclMutex* m) {
    if (!m->created) return OSCL_NOT_CREATED;
    lock_release(&m->lock);
    return OSCL_OK;
}

s32 oscl_mutex_trylock(OsclMutex* m) {
    return m->created ? OSCL_NOT_SUPPORTED : OSCL_NOT_CREATED;
}

s32 oscl_mutex_close(OsclMutex* m) {
    if (!m->created) return OSCL_NOT_CREATED;
    m->created = 0;
    return OSCL_OK;
}

s32 oscl_sem_create(OsclSem* s, u32 initial_count) {
    if (s->created) return OSCL_NOT_CREATED;
    Semaphore* sem = sem_create();
    if (!sem || is_error_ptr(sem)) return OSCL_NO_RESOURCES;
    KernelTimer* timer = timer_create(sem);
    if (!timer || is_error_ptr(timer)) {
        sem_destroy(sem);
        return OSCL_NO_RESOURCES;
    }
    sem_set_count(sem, s32(initial_count));
    s->sem = sem;
    s->timer = timer;
    s->created = 1;
    return OSCL_OK;
}

s32 oscl_sem_close(OsclSem* s) {
    if (!s->created) return OSCL_NOT_CREATED;
    timer_destroy(s->timer);
    sem_destroy(s->sem);
    s->timer = nullptr;
    s->sem = nullptr;
    s->created = 0;
    return OSCL_OK;
}

u32 oscl_sem_wait(OsclSem* s) {
    if (!s->created) return OSCL_NOT_CREATED;
    // An interrupted wait is a failure, reported with the kernel's code.
    return sem_wait(s->sem) == 0 ? u32(OSCL_OK) : OSCL_INTERRUPTED;
}

s32 oscl_sem_timed_wait(OsclSem* s, u32 ms) {
    if (!s->created) return OSCL_NOT_CREATED;
    timer_start(s->timer, ticks_from_ms(ms));
    u32 rc = sem_wait(s->sem);
    // Disarmed either way; its former deadline word says whether it fired.
    if (timer_disarm_read(s->timer) == TIMER_FIRED) return OSCL_TIMED_OUT;
    return rc == 0 ? OSCL_OK : s32(OSCL_INTERRUPTED);
}

s32 oscl_sem_trywait(OsclSem* s) {
    return s->created ? OSCL_NOT_SUPPORTED : OSCL_NOT_CREATED;
}

s32 oscl_sem_signal(OsclSem* s) {
    if (!s->created) return OSCL_NOT_CREATED;
    sem_signal(s->sem);
    return OSCL_OK;
}
