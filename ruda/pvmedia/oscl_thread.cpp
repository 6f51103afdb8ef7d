// The kit's thread calls on kernel threads. Media framework threads run at priority 16; a
// thread suspends only itself and is resumed by another; termination of another thread is an
// interrupt of its current wait followed by a join.
//
// Every thread made here is on a list of live threads under its own lock word, and leaves it
// in its exit callback. A thread that ends while nobody terminates it is reclaimed at once, as
// any kernel thread is (its group can end); one that a terminate is waiting for signals that
// terminate, which reclaims it. A terminate of a thread that has already ended finds it gone
// and answers 0, never touching a record that the kernel may have given to another thread: a
// list entry names its thread by record and by the serial the thread object was given.
#include "kits/mediakit/oscl.h"

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timer.h"
#include "ruda/pvmedia/media_threads.h"

namespace {

struct Live {
    Live* next;
    KernelThread* thread;
    u32 serial;
    Semaphore* joiner; // set by a terminate that waits for the end
};

LockWord g_live_lock;
Live* g_live;
u32 g_serial;

// Under the lock: the entry of a thread object's thread, unlinked when unlink is set.
Live* find_locked(const KernelThread* thread, u32 serial, bool unlink) {
    for (Live** at = &g_live; *at; at = &(*at)->next) {
        Live* e = *at;
        if (e->thread == thread && e->serial == serial) {
            if (unlink) *at = e->next;
            return e;
        }
    }
    return nullptr;
}

// The exit callback, in the ending thread's exit context.
void thread_ended(u32 entry_word) {
    auto* mine = word_ptr<Live>(entry_word);
    lock_acquire(&g_live_lock);
    KernelThread* t = mine->thread;
    Semaphore* joiner = mine->joiner;
    if (!joiner) find_locked(t, mine->serial, true);
    lock_release(&g_live_lock);
    if (joiner) {
        sem_signal_noyield(joiner); // the terminate unlinks, frees and reclaims
        return;
    }
    efree(mine);
    thr_reclaim(t);
}

} // namespace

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
    auto* e = static_cast<Live*>(emallocz(sizeof(Live)));
    if (!e || is_error_ptr(e)) return OSCL_NO_RESOURCES;
    KernelThread* k = thr_create(nullptr, entry, argument); // the stack size is the kernel's
    if (!k || is_error_ptr(k)) {
        efree(e);
        return OSCL_NO_RESOURCES;
    }
    lock_acquire(&g_live_lock);
    e->thread = k;
    e->serial = ++g_serial;
    e->next = g_live;
    g_live = e;
    lock_release(&g_live_lock);
    thr_set_exit_callback(k, thread_ended, ptr_word(e)); // before it can run and end
    media_thread_alias(thr_current(), k);
    t->thread = k;
    t->serial = e->serial;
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
    Semaphore* joined = sem_create();
    if (!joined || is_error_ptr(joined)) return OSCL_NO_RESOURCES;
    lock_acquire(&g_live_lock);
    Live* e = find_locked(t->thread, t->serial, false);
    if (e) e->joiner = joined;
    lock_release(&g_live_lock);
    if (e) {
        // A mark of its own in the registry entry; the entry's root stays as it is.
        media_thread_mark_terminating(t->thread);
        thr_interrupt(t->thread);
        if (t->suspended) { // blocked outside any wait: woken, its next wait fails at once
            t->suspended = 0;
            thr_wake(t->thread);
        }
        while (sem_wait(joined) != 0) {
        }
        lock_acquire(&g_live_lock);
        find_locked(t->thread, t->serial, true);
        lock_release(&g_live_lock);
        efree(e);
        thr_reclaim(t->thread);
    }
    sem_destroy(joined);
    t->created = 0;
    t->suspended = 0;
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
