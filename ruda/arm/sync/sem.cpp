// Semaphores: counts, FIFO waiters, prepared waits, interruption and destruction.
#include "ruda/arm/sync/sem.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/zone.h"

namespace {

// What a thread's last sem_wait_prepare left for sem_wait_complete.
enum : u8 {
    PREP_NONE = 0,
    PREP_TOOK_UNIT = 1,
    PREP_WAITING = 2,
    PREP_ENDED = 3, // skipped for a pending interruption, or taken off as interrupted
};

Zone* sem_zone;

KernelThread* T(u32 w) {
    return word_ptr<KernelThread>(w);
}
Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

// Unlink t from s's waiters; true when it was there.
bool unlink_waiter(Semaphore* s, KernelThread* t) {
    u32 prev = 0;
    for (u32* link = &s->first_waiter; *link; prev = *link, link = &T(*link)->sem_next) {
        if (*link == ptr_word(t)) {
            *link = t->sem_next;
            if (s->last_waiter == ptr_word(t)) s->last_waiter = prev;
            t->sem_next = 0;
            t->waited_on = 0;
            return true;
        }
    }
    return false;
}

// Wake the oldest waiter as signalled; returns what the wake returned (0 when none).
u32 wake_oldest(Semaphore* s) {
    KernelThread* t = T(s->first_waiter);
    if (!t) return 0;
    s->first_waiter = t->sem_next;
    t->sem_next = 0;
    t->waited_on = 0;
    t->signalled = 1;
    return thr_wake_locked(t);
}

u64 signal_common(u32 sw, bool yield) {
    Semaphore* s = S(sw);
    if (!s) return 0;
    s->count++;
    if (s->count <= 0 && wake_oldest(s) && yield) thr_yield_locked();
    return 0;
}

u64 destroy_handler(u32 sw, u32, u32, u32) {
    Semaphore* s = S(sw);
    if (!s) return 0;
    while (KernelThread* t = T(s->first_waiter)) {
        s->first_waiter = t->sem_next;
        t->sem_next = 0;
        t->waited_on = 0;
        t->wait_prepared = PREP_ENDED;
        thr_wake_locked(t);
    }
    zone_free(sem_zone, s);
    return 0;
}

u64 signal_handler(u32 sw, u32, u32, u32) {
    return signal_common(sw, true);
}
u64 signal_noyield_handler(u32 sw, u32, u32, u32) {
    return signal_common(sw, false);
}

u64 prepare_handler(u32 sw, u32, u32, u32) {
    KernelThread* t = thr_current();
    Semaphore* s = S(sw);
    t->signalled = 0;
    if (t->interrupted || !s) {
        t->wait_prepared = PREP_ENDED;
        return 0;
    }
    s->count--;
    if (s->count >= 0) {
        t->wait_prepared = PREP_TOOK_UNIT;
        return 0;
    }
    // Behind the newest waiter: a wait costs the same however many wait already.
    t->sem_next = 0;
    if (s->first_waiter)
        T(s->last_waiter)->sem_next = ptr_word(t);
    else
        s->first_waiter = ptr_word(t);
    s->last_waiter = ptr_word(t);
    t->waited_on = sw;
    t->wait_prepared = PREP_WAITING;
    return 0;
}

u64 complete_handler(u32, u32, u32, u32) {
    KernelThread* t = thr_current();
    u8 prep = t->wait_prepared;
    t->wait_prepared = PREP_NONE;
    if (prep == PREP_TOOK_UNIT) return 0;
    if (prep == PREP_WAITING && !t->signalled) {
        t->wait_prepared = PREP_WAITING;
        thr_block_locked(t, THR_SEMWAIT);
        prep = t->wait_prepared;
        t->wait_prepared = PREP_NONE;
    }
    if (t->signalled) {
        t->signalled = 0;
        return 0;
    }
    if (prep == PREP_ENDED || t->interrupted) {
        t->interrupted = 0;
        return ERR_INTERRUPTED;
    }
    return 0;
}

u64 wait_handler(u32 sw, u32, u32, u32) {
    prepare_handler(sw, 0, 0, 0);
    return complete_handler(0, 0, 0, 0);
}

u64 set_count_handler(u32 sw, u32 n_w, u32, u32) {
    Semaphore* s = S(sw);
    if (!s) return 0;
    s32 n = s32(n_w);
    s32 old = s->count;
    if (n > old) {
        while (s->count < n && s->count + 1 <= 0) {
            s->count++;
            wake_oldest(s);
        }
    }
    s->count = n;
    return u32(old);
}

} // namespace

void sem_interrupt_waiter(KernelThread* t) {
    Semaphore* s = S(t->waited_on);
    if (s && unlink_waiter(s, t)) s->count++;
    t->waited_on = 0;
    t->wait_prepared = PREP_ENDED;
}

void sem_init() {
    sem_zone = zone_create(sizeof(Semaphore), "semaphores");
    swi_register(SWI_SEM_DESTROY, destroy_handler);
    swi_register(SWI_SEM_SIGNAL, signal_handler);
    swi_register(SWI_SEM_SIGNAL_NOYIELD, signal_noyield_handler);
    swi_register(SWI_SEM_WAIT, wait_handler);
    swi_register(SWI_SEM_SET_COUNT, set_count_handler);
    swi_register(SWI_SEM_WAIT_PREPARE, prepare_handler);
    swi_register(SWI_SEM_WAIT_COMPLETE, complete_handler);
}

Semaphore* sem_create() {
    if (!sem_zone)
        sem_zone = zone_create_in(sizeof(Semaphore), "semaphores", vm_kernel_space(), 0xF);
    return static_cast<Semaphore*>(zone_alloc(sem_zone));
}

void sem_destroy(Semaphore* s) {
    swi_call(SWI_SEM_DESTROY, destroy_handler, ptr_word(s));
}
void sem_signal(Semaphore* s) {
    swi_call(SWI_SEM_SIGNAL, signal_handler, ptr_word(s));
}
void sem_signal_noyield(Semaphore* s) {
    swi_call(SWI_SEM_SIGNAL_NOYIELD, signal_noyield_handler, ptr_word(s));
}
u32 sem_wait(Semaphore* s) {
    return swi_result_low(swi_call(SWI_SEM_WAIT, wait_handler, ptr_word(s)));
}
s32 sem_set_count(Semaphore* s, s32 n) {
    return s32(swi_result_low(swi_call(SWI_SEM_SET_COUNT, set_count_handler, ptr_word(s), u32(n))));
}
void sem_wait_prepare(Semaphore* s) {
    swi_call(SWI_SEM_WAIT_PREPARE, prepare_handler, ptr_word(s));
}
u32 sem_wait_complete() {
    return swi_result_low(swi_call(SWI_SEM_WAIT_COMPLETE, complete_handler));
}
