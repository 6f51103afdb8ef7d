// The kit's thread calls on kernel threads. Media framework threads run at priority 16; a
// thread suspends only itself and is resumed by another; termination of another thread is an
// interrupt of its current wait followed by a join. Every thread made here is joinable from its
// start, so a thread that has already ended keeps its record until it is terminated (joined).
#include "kits/mediakit/oscl.h"

#include "ruda/arm/sched/thread.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/time/timer.h"
#include "ruda/pvmedia/media_threads.h"

KernelThread* oscl_thread_self() {
    return thr_current();
}

bool oscl_thread_equal(const KernelThread* a, const KernelThread* b) {
    return a == b;
}

s32 oscl_thread_create(OsclThread* t, OsclThreadEntry entry, s32 stack_size, u32 argument,
                       u32 initial_state) {
    if (stack_size < 0 || !entry) return OSCL_BAD_ARGUMENT;
    t->created = 0;
    KernelThread* k = thr_create(nullptr, entry, argument); // the stack size is the kernel's
    if (!k || is_error_ptr(k)) return OSCL_NO_RESOURCES;
    // Before it can run and end: a join then finds its record, never a freed one.
    if (thr_joinable(k) != 0) return OSCL_NO_RESOURCES;
    media_thread_alias(thr_current(), k);
    t->thread = k;
    t->created = 1;
    t->suspended = 0;
    thr_set_priority(k, OSCL_MEDIA_PRIORITY); // starts it
    if (initial_state == OSCL_START_SUSPENDED) {
        t->suspended = 1;
        thr_block(k, THR_SUSPENDED);
    }
    return OSCL_OK;
}

void oscl_thread_exit(u32 code) {
    thr_exit(code);
}

u32 oscl_thread_sleep(u32 ms) {
    return sleep_ticks(ticks_from_ms(ms));
}

s32 oscl_thread_terminate(OsclThread* t) {
    if (!t->created) return OSCL_NOT_CREATED;
    if (t->thread == thr_current()) oscl_thread_exit(0);
    // A mark of its own in the registry entry; the entry's root stays as it is.
    media_thread_mark_terminating(t->thread);
    thr_interrupt(t->thread); // nothing for a thread that has ended
    if (t->suspended) { // blocked outside any wait: woken, its next wait fails at once
        t->suspended = 0;
        thr_wake(t->thread);
    }
    thr_join(t->thread);
    t->created = 0;
    return OSCL_OK;
}

s32 oscl_thread_suspend(OsclThread* t) {
    if (!t->created) return OSCL_NOT_CREATED;
    if (t->thread != thr_current()) return OSCL_NOT_CALLER;
    t->suspended = 1;
    thr_block(t->thread, THR_SUSPENDED);
    return OSCL_OK;
}

s32 oscl_thread_resume(OsclThread* t) {
    if (!t->created) return OSCL_NOT_CREATED;
    if (!t->suspended) return OSCL_NOT_SUSPENDED;
    t->suspended = 0;
    thr_wake(t->thread);
    return OSCL_OK;
}

s32 oscl_thread_priority(const OsclThread* t, s32* out) {
    if (!t->created) return OSCL_NOT_CREATED;
    *out = 3;
    return OSCL_OK;
}

s32 oscl_thread_query(const OsclThread* t) {
    return t->created ? OSCL_NOT_SUPPORTED : OSCL_NOT_CREATED;
}
