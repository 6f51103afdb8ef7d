// Lock words: 0 when free, the owning thread when taken, 1 when contended. Taken and released by
// an atomic swap; the kernel is entered only on contention.
#pragma once

#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/types.h"

using LockWord = u32;

enum : u32 { SWI_LOCK_WAIT = 0x33, SWI_LOCK_WAKE = 0x34 };
constexpr u32 LOCK_WAITER_RECORDS = 341;

void lock_init();
// Out of line. Code built for the host too calls only these: host test builds define them for
// host threads.
void lock_acquire(volatile LockWord* word);
void lock_release(volatile LockWord* word);

// Entering the kernel (system calls 0x33 and 0x34) after a swap found the word taken, or found
// it no longer ours at the release.
void lock_acquire_contended(volatile LockWord* word, u32 old);
void lock_release_contended(volatile LockWord* word);

// What the running thread holds: each taken word noted, each released one struck off. The word
// itself cannot say: once others have swapped themselves in it names the newest of them, and a
// thread whose swap found the word taken may reach the kernel after its holder has let go.
inline void lock_note_taken(volatile LockWord* word) {
    KernelThread* t = thr_current();
    if (t->locks_named < THR_HELD_LOCK_SLOTS)
        t->held_locks[t->locks_named++] = word;
    t->locks_held++;
}
inline void lock_note_released(volatile LockWord* word) {
    KernelThread* t = thr_current();
    for (u32 i = t->locks_named; i-- > 0;) { // mostly the newest
        if (t->held_locks[i] != word) continue;
        t->held_locks[i] = t->held_locks[--t->locks_named];
        break;
    }
    t->locks_held--;
}

// The swaps alone, unnoted: for words nobody asks about and that are taken many times a frame
// (the device layer's locks and atomic words). A relock of such a word is caught only while the
// word still names its holder, and lock_held_by_me does not know them.
inline void lock_acquire_unnoted(volatile LockWord* word) {
    u32 old = arm_swap(word, thr_current_word);
    if (old != 0) [[unlikely]]
        lock_acquire_contended(word, old);
}
inline void lock_release_unnoted(volatile LockWord* word) {
    u32 me = thr_current_word;
    if (arm_swap(word, 0u) != me) [[unlikely]]
        lock_release_contended(word);
}

// The same, noted, with the uncontended swap inline, for the handset's hot paths (code never
// built for the host: the contended halves exist only in the kernel).
inline void lock_acquire_inline(volatile LockWord* word) {
    lock_acquire_unnoted(word);
    lock_note_taken(word);
}
inline void lock_release_inline(volatile LockWord* word) {
    lock_note_released(word);
    lock_release_unnoted(word);
}
// Whether the running thread holds the word, by what its fast paths noted (exact while the thread
// holds at most THR_HELD_LOCK_SLOTS words; beyond that an unnamed word counts as held when the
// word still names the thread).
bool lock_held_by_me(volatile LockWord* word);

// The contended halves, with IRQs masked (system calls 0x33 and 0x34).
void lock_wait_slow(volatile LockWord* word, u32 old);
void lock_wake_slow(volatile LockWord* word);

// Records in use by contended lock words (for checks).
u32 lock_waiter_records_in_use();
