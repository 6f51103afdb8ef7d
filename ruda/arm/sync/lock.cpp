// Lock words: the swap-instruction fast paths and the contended halves, which keep the waiting
// threads of each contended word in a waiter record and hand a released word to its oldest waiter.
#include "ruda/arm/sync/lock.h"

#include "ruda/arm/cpu.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/thread.h"

namespace {

// One record per contended lock word.
struct LockWaiter {
    u32 word;         // address of the lock word
    u32 first_waiter; // KernelThread, oldest first through queue_link
    u32 next;         // LockWaiter
    u32 last_waiter;  // KernelThread: the newest waiter, while there is one
};

LockWaiter waiters[LOCK_WAITER_RECORDS];
u32 active_list, free_list;
u32 in_use;
bool started;

LockWaiter* R(u32 w) {
    return word_ptr<LockWaiter>(w);
}
KernelThread* T(u32 w) {
    return word_ptr<KernelThread>(w);
}

void start() {
    if (started) return;
    started = true;
    free_list = 0;
    for (u32 i = LOCK_WAITER_RECORDS; i-- > 0;) {
        waiters[i].next = free_list;
        free_list = ptr_word(&waiters[i]);
    }
}

LockWaiter* find_record(volatile LockWord* word) {
    for (u32 r = active_list; r; r = R(r)->next)
        if (R(r)->word == ptr_word(const_cast<LockWord*>(word))) return R(r);
    return nullptr;
}

void drop_record(LockWaiter* rec) {
    for (u32* link = &active_list; *link; link = &R(*link)->next) {
        if (*link == ptr_word(rec)) {
            *link = rec->next;
            break;
        }
    }
    rec->next = free_list;
    rec->word = rec->first_waiter = 0;
    free_list = ptr_word(rec);
    in_use--;
}

// Whether the thread's notes name the word among those it holds.
bool noted(const KernelThread* t, volatile LockWord* word) {
    for (u32 i = 0; i < t->locks_named; i++)
        if (t->held_locks[i] == word) return true;
    return false;
}

[[noreturn]] void relock(volatile LockWord* word) {
    panic("ruda/arm/lock", 84, "locking a lock (%p) that I already hold!", (void*)word);
}

u64 wait_handler(u32 word, u32 old, u32, u32) {
    lock_wait_slow(word_ptr<volatile LockWord>(word), old);
    return 0;
}

u64 wake_handler(u32 word, u32, u32, u32) {
    lock_wake_slow(word_ptr<volatile LockWord>(word));
    return 0;
}

} // namespace

void lock_wait_slow(volatile LockWord* word, u32 old) {
    start();
    KernelThread* self = thr_current();
    u32 me = ptr_word(self);
    if (*word == 0) {
        *word = me;
        return;
    }
    // The caller's own notes say whether it holds the word, also while the word reads 1 or names
    // a thread that swapped itself in since.
    if (old == me || noted(self, word)) relock(word);
    LockWaiter* rec = find_record(word);
    for (;;) {
        if (!rec) {
            if (!free_list)
                panic("ruda/arm/lock", 90, "out of lock waiter records (%d contended lock words)",
                      int(LOCK_WAITER_RECORDS));
            rec = R(free_list);
            free_list = rec->next;
            rec->word = ptr_word(const_cast<LockWord*>(word));
            rec->first_waiter = 0;
            rec->next = active_list;
            active_list = ptr_word(rec);
            in_use++;
        }
        *word = 1;
        // Behind the newest waiter: a block costs the same however many wait already.
        self->queue_link = 0;
        if (rec->first_waiter)
            T(rec->last_waiter)->queue_link = me;
        else
            rec->first_waiter = me;
        rec->last_waiter = me;
        thr_block_locked(self, THR_LOCKWAIT);
        if (*word == 0) break;
        rec = find_record(word);
    }
    *word = find_record(word) ? 1 : me;
}

void lock_wake_slow(volatile LockWord* word) {
    start();
    LockWaiter* rec = find_record(word);
    if (*word != 0) {
        // Another thread swapped itself in after the release: it holds the word now.
        *word = 1;
        return;
    }
    if (!rec) return;
    while (KernelThread* t = T(rec->first_waiter)) {
        rec->first_waiter = t->queue_link;
        t->queue_link = 0;
        bool last = rec->first_waiter == 0;
        if (last) drop_record(rec);
        if (thr_wake_locked(t)) {
            thr_switch_to(t);
            return;
        }
        if (last) return;
    }
}

void lock_init() {
    start();
    swi_register(SWI_LOCK_WAIT, wait_handler);
    swi_register(SWI_LOCK_WAKE, wake_handler);
}

void lock_acquire_contended(volatile LockWord* word, u32 old) {
    swi_call(SWI_LOCK_WAIT, wait_handler, ptr_word(const_cast<LockWord*>(word)), old);
}

void lock_release_contended(volatile LockWord* word) {
    swi_call(SWI_LOCK_WAKE, wake_handler, ptr_word(const_cast<LockWord*>(word)));
}

void lock_acquire(volatile LockWord* word) {
    lock_acquire_inline(word);
}

void lock_release(volatile LockWord* word) {
    lock_release_inline(word);
}

bool lock_held_by_me(volatile LockWord* word) {
    const KernelThread* t = thr_current();
    if (noted(t, word)) return true;
    return t->locks_named != t->locks_held && *word == thr_current_word;
}

u32 lock_waiter_records_in_use() {
    return in_use;
}
