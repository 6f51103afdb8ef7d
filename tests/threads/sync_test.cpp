// Semaphores, lock words and monitors.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "ruda/port/time/timer.h"

using namespace sim::testing;
using namespace kt;

namespace {

volatile u32 g_order[8];
volatile u32 g_n;
Semaphore* g_sem;

u32 fifo_waiter(u32 id) {
    u32 rc = sem_wait(g_sem);
    g_order[g_n++] = id;
    return rc;
}

TEST(Semaphores, WaitersWakeInArrivalOrderAndCountsFollow) {
    RunResult r = run_kernel([] {
        boot();
        g_sem = sem_create();
        // Three waiters of different priorities, started one after the other.
        const s32 prios[3] = {13, 11, 12};
        for (u32 i = 0; i < 3; i++) {
            spawn(fifo_waiter, i, prios[i]);
            thr_yield();
        }
        KCHECK(g_sem->count == -3);
        for (int i = 0; i < 3; i++)
            sem_signal(g_sem); // each woken waiter runs at once
        KCHECK(g_n == 3 && g_order[0] == 0 && g_order[1] == 1 && g_order[2] == 2);
        // Nobody waits: the count rises and the next wait returns at once.
        sem_signal(g_sem);
        KCHECK(g_sem->count == 1 && sem_wait(g_sem) == 0 && g_sem->count == 0);
        // set_count from -2 wakes both waiters and leaves 1; from 5 to 2 wakes nobody.
        spawn(fifo_waiter, 3, 11);
        spawn(fifo_waiter, 4, 11);
        thr_yield();
        KCHECK(sem_set_count(g_sem, 1) == -2 && g_sem->count == 1);
        thr_yield();
        KCHECK(g_n == 5 && g_order[3] == 3 && g_order[4] == 4);
        sem_set_count(g_sem, 5);
        KCHECK(sem_set_count(g_sem, 2) == 5 && g_sem->count == 2);
        // Destroying a semaphore with waiters ends each wait as interrupted.
        Semaphore* s = sem_create();
        g_sem = s;
        KernelThread* a = thr_create(nullptr, fifo_waiter, 5);
        KernelThread* b = thr_create(nullptr, fifo_waiter, 6);
        thr_joinable(a);
        thr_joinable(b);
        thr_set_priority(a, 11);
        thr_set_priority(b, 11);
        thr_yield();
        KCHECK(s->count == -2);
        sem_destroy(s);
        KCHECK(thr_join(a) == ERR_INTERRUPTED && thr_join(b) == ERR_INTERRUPTED);
        // A prepared wait that is signalled before it completes does not block.
        g_sem = sem_create();
        sem_wait_prepare(g_sem);
        sem_signal_noyield(g_sem);
        KCHECK(sem_wait_complete() == 0 && g_sem->count == 0);
        // A unit taken by the prepare is not lost to an interruption before the completion.
        sem_signal_noyield(g_sem);
        sem_wait_prepare(g_sem);
        thr_interrupt(thr_current());
        KCHECK(sem_wait_complete() == 0);
        KCHECK(sem_wait(g_sem) == ERR_INTERRUPTED);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- lock words -------------------------------------------------------------------------------

LockWord g_lock;
volatile u32 g_holder_seen;

u32 lock_taker(u32 id) {
    lock_acquire(&g_lock);
    g_holder_seen = g_lock;
    g_order[g_n++] = id;
    lock_release(&g_lock);
    return 0;
}

TEST(LockWords, UncontendedStaysOutOfTheKernelAndReleaseHandsToTheOldestWaiter) {
    RunResult r = run_kernel([] {
        boot();
        u64 swis = sim::counters().swis;
        lock_acquire(&g_lock);
        KCHECK(g_lock == thr_current_word);
        lock_release(&g_lock);
        KCHECK(g_lock == 0 && sim::counters().swis == swis);
        // Contention: the word turns into 1; the waiters get it oldest first by directed
        // hand-off, even the low-priority one, and the last one sees its own address.
        lock_acquire(&g_lock);
        KernelThread* low = spawn(lock_taker, 1, 3);
        spawn(lock_taker, 2, 20);
        thr_yield(); // the 20 runs and waits; the 3 is not yet waiting
        KCHECK(g_lock == 1 && g_n == 0);
        thr_set_priority(thr_current(), 2);
        thr_yield(); // the 3 runs and waits too
        thr_set_priority(thr_current(), 10);
        KCHECK(lock_waiter_records_in_use() == 1);
        lock_release(&g_lock);
        KCHECK(g_n == 2 && g_order[0] == 2 && g_order[1] == 1);
        KCHECK(g_holder_seen == ptr_word(low));
        KCHECK(g_lock == 0 && lock_waiter_records_in_use() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

u32 contender(u32) {
    lock_acquire(&g_lock);
    lock_release(&g_lock);
    return 0;
}

TEST(LockWords, RelockByTheOwnerStops) {
    // Both while the word holds the owner and while it reads 1 (contended).
    for (int contended = 0; contended < 2; contended++) {
        static int s_contended;
        s_contended = contended;
        RunResult r = run_kernel([] {
            boot();
            lock_acquire(&g_lock);
            if (s_contended) {
                spawn(contender, 0, 20);
                thr_yield();
                KCHECK(g_lock == 1);
            }
            lock_acquire(&g_lock);
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << contended << r.output;
        EXPECT_NE(r.output.find("At: ruda/arm/lock:84:"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("that I already hold!"), std::string::npos) << r.output;
    }
}

volatile u32 g_other_saw_mine;

u32 holder_asks(u32) {
    // Held by the main thread, which waits for it now: not this thread's.
    g_other_saw_mine = lock_held_by_me(&g_lock) ? 1 : 2;
    lock_acquire(&g_lock);
    lock_release(&g_lock);
    return 0;
}

TEST(LockWords, TheOwnerIsKnownAlsoWhileOthersWait) {
    RunResult r = run_kernel([] {
        boot();
        KCHECK(!lock_held_by_me(&g_lock));
        lock_acquire(&g_lock);
        KCHECK(lock_held_by_me(&g_lock));
        spawn(contender, 0, 20);
        thr_yield();
        KCHECK(g_lock == 1);
        KCHECK(lock_held_by_me(&g_lock)); // contended: the word no longer names its owner
        lock_release(&g_lock);
        KCHECK(!lock_held_by_me(&g_lock));
        // Another thread held up by the main thread's hold is told it is not the owner.
        lock_acquire(&g_lock);
        spawn(contender, 0, 20);
        thr_yield();
        spawn(holder_asks, 0, 20);
        thr_yield();
        KCHECK(g_other_saw_mine == 2 && lock_held_by_me(&g_lock));
        lock_release(&g_lock);
        KCHECK(g_lock == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- monitors ---------------------------------------------------------------------------------

Monitor g_mon;
volatile u32 g_result[4];

u32 mon_waiter(u32 id) {
    mon_enter(&g_mon);
    g_order[g_n++] = id;
    g_result[id] = mon_wait(&g_mon, -1);
    g_order[g_n++] = 10 + id;
    mon_exit(&g_mon);
    return 0;
}

u32 mon_enterer(u32 id) {
    u32 rc = mon_enter_interruptible(&g_mon);
    g_result[id] = rc;
    if (rc == 0) mon_exit(&g_mon);
    return rc;
}

// With no semaphore left to wait on, a wait ends at once as a timed-out one, still owning the
// monitor: it answers none but its own codes.
TEST(Monitors, WaitWithoutASemaphoreEndsAsTimedOut) {
    RunResult r = run_kernel([] {
        boot(true);
        mon_init(&g_mon);
        KCHECK(mon_enter(&g_mon) == 0 && mon_enter(&g_mon) == 0);
        u32 taken = 0;
        while (!is_error_ptr(sem_create()))
            taken++;
        KCHECK(taken > 0);
        for (s32 timeout : {-1, 0, 5}) {
            u32 rc = mon_wait(&g_mon, timeout);
            if (rc != 0) sim::testing::fail("wait(%d) answered 0x%08x", timeout, rc);
            KCHECK(mon_is_owner(&g_mon) && mon_count(&g_mon) == 2 && mon_wait_set(&g_mon) == 0);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

u32 mon_holder(u32 id) {
    mon_enter(&g_mon);
    g_order[g_n++] = id;
    g_holder_seen = mon_owner(&g_mon);
    mon_exit(&g_mon);
    return 0;
}

// The owner's re-entries and inner exits make no system call; the first entry (which makes the
// submonitor) still does, and so does the last exit that hands the monitor to the thread
// queued meanwhile.
TEST(Monitors, OwnerReentryStaysOutOfTheKernelAndTheLastExitHandsOn) {
    RunResult r = run_kernel([] {
        boot();
        mon_init(&g_mon);
        u64 swis = sim::counters().swis;
        KCHECK(mon_enter(&g_mon) == 0 && sim::counters().swis == swis + 1);
        KernelThread* e = spawn(mon_holder, 7, 20);
        thr_yield(); // the 20 queues for the monitor
        KCHECK(e->state == THR_MONENTER && mon_entry_queue(&g_mon) == ptr_word(e));
        swis = sim::counters().swis;
        for (int i = 0; i < 3; i++)
            KCHECK(mon_enter(&g_mon) == 0);
        KCHECK(mon_count(&g_mon) == 4);
        for (int i = 0; i < 3; i++)
            KCHECK(mon_exit(&g_mon) == 0);
        KCHECK(sim::counters().swis == swis);
        KCHECK(mon_count(&g_mon) == 1 && mon_is_owner(&g_mon) && g_n == 0);
        // An interruptible entry by an owner that is not interrupted needs no kernel check.
        KCHECK(mon_enter_interruptible(&g_mon) == 0 && sim::counters().swis == swis);
        KCHECK(mon_exit(&g_mon) == 0 && mon_count(&g_mon) == 1 && g_n == 0);
        KCHECK(mon_exit(&g_mon) == 0);
        KCHECK(g_n == 1 && g_order[0] == 7 && g_holder_seen == ptr_word(e));
        KCHECK(!mon_is_held(&g_mon) && mon_exit(&g_mon) == ERR_NOT_OWNER);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

volatile u32 g_stranger_rc;

u32 mon_stranger(u32) {
    g_stranger_rc = mon_exit(&g_mon);
    return 0;
}

// Once the submonitor exists, entry and exit that neither queue nor hand on are done in the
// calling thread: to any depth and back, with the owner and count the kernel would write.
// Another thread's entry still queues, a stranger's exit is refused and changes nothing, and
// the last exit with a queued thread hands the monitor on through the kernel.
TEST(Monitors, UncontendedEntryAndExitStayOutOfTheKernel) {
    RunResult r = run_kernel([] {
        boot();
        mon_init(&g_mon);
        KCHECK(mon_enter(&g_mon) == 0 && mon_exit(&g_mon) == 0);
        u64 swis = sim::counters().swis;
        constexpr u32 kDepth = 40;
        for (u32 i = 1; i <= kDepth; i++) {
            KCHECK((i % 2 ? mon_enter(&g_mon) : mon_enter_interruptible(&g_mon)) == 0);
            KCHECK(mon_owner(&g_mon) == thr_current_word && mon_count(&g_mon) == i);
        }
        for (u32 i = kDepth; i-- > 0;) {
            KCHECK(mon_exit(&g_mon) == 0 && mon_count(&g_mon) == i);
            KCHECK(mon_owner(&g_mon) == (i ? thr_current_word : 0));
        }
        KCHECK(sim::counters().swis == swis && !mon_is_held(&g_mon));
        KCHECK(mon_exit(&g_mon) == ERR_NOT_OWNER && mon_count(&g_mon) == 0);

        KCHECK(mon_enter(&g_mon) == 0 && mon_enter(&g_mon) == 0);
        KernelThread* e = spawn(mon_holder, 7, 20);
        thr_yield(); // the 20 queues for the monitor
        KCHECK(e->state == THR_MONENTER && mon_entry_queue(&g_mon) == ptr_word(e));
        g_stranger_rc = 0;
        spawn(mon_stranger, 0, 20);
        thr_yield();
        KCHECK(g_stranger_rc == ERR_NOT_OWNER && mon_owner(&g_mon) == thr_current_word);
        KCHECK(mon_count(&g_mon) == 2 && mon_entry_queue(&g_mon) == ptr_word(e));
        swis = sim::counters().swis;
        KCHECK(mon_exit(&g_mon) == 0 && g_n == 0 && sim::counters().swis == swis);
        KCHECK(mon_exit(&g_mon) == 0); // through the kernel, which switches to the 20 at once
        KCHECK(g_n == 1 && g_order[0] == 7 && g_holder_seen == ptr_word(e));
        KCHECK(!mon_is_held(&g_mon) && mon_entry_queue(&g_mon) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Monitors, RecursionOwnershipWaitAndNotify) {
    RunResult r = run_kernel([] {
        boot(true);  // the timed wait below needs the kernel timers
        mon_init(&g_mon);
        // Three enters need three exits; the fourth fails and changes nothing.
        for (int i = 0; i < 3; i++)
            KCHECK(mon_enter(&g_mon) == 0);
        KCHECK(mon_count(&g_mon) == 3 && mon_is_owner(&g_mon));
        // wait with timeout 0: gives the monitor up, takes it back, same recursion count.
        KCHECK(mon_wait(&g_mon, 0) == 0 && mon_count(&g_mon) == 3 && mon_is_owner(&g_mon));
        for (int i = 0; i < 3; i++)
            KCHECK(mon_exit(&g_mon) == 0);
        KCHECK(mon_exit(&g_mon) == ERR_NOT_OWNER && !mon_is_held(&g_mon));
        // Not the owner: exit, wait and notify fail.
        KCHECK(mon_wait(&g_mon, -1) == ERR_NOT_OWNER && mon_notify(&g_mon, 0) == ERR_NOT_OWNER);
        static Monitor never_used;
        KCHECK(mon_exit(&never_used) == ERR_NOT_OWNER && mon_wait(&never_used, 5) == ERR_NOT_OWNER);
        // notify wakes the thread that started waiting first; notifyAll the rest.
        for (u32 i = 0; i < 3; i++)
            spawn(mon_waiter, i, 11);
        thr_yield();
        KCHECK(g_n == 3);
        mon_enter(&g_mon);
        KCHECK(mon_notify(&g_mon, 0) == 0);
        mon_exit(&g_mon);
        thr_yield(); // the notified thread re-enters and leaves
        KCHECK(g_n == 4 && g_order[3] == 10);
        mon_enter(&g_mon);
        mon_notify(&g_mon, 1);
        mon_exit(&g_mon);
        thr_yield();
        KCHECK(g_n == 6 && g_order[4] == 11 && g_order[5] == 12 && mon_wait_set(&g_mon) == 0);
        // Interrupting a waiter: it returns "operation interrupted" after re-entering.
        KernelThread* w = spawn(mon_waiter, 3, 11);
        thr_interrupt(w);
        thr_yield();
        KCHECK(g_result[3] == ERR_INTERRUPTED && g_order[7] == 13);
        // Interruptible entry ends on interruption only while ThreadDeath is pending.
        mon_enter(&g_mon);
        KernelThread* e = thr_create(nullptr, mon_enterer, 0);
        thr_joinable(e);
        thr_set_priority(e, 11);
        thr_yield();
        KCHECK(e->state == THR_MONENTER);
        thr_interrupt(e);
        KCHECK(e->state == THR_MONENTER && mon_entry_queue(&g_mon) == ptr_word(e));
        e->vm_flags = VM_THREAD_DEATH_PENDING;
        thr_interrupt(e);
        KCHECK(thr_join(e) == ERR_INTERRUPTED && mon_entry_queue(&g_mon) == 0);
        mon_exit(&g_mon);
        mon_destroy(&g_mon);
        KCHECK(g_mon == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

u32 timed_waiter(u32 id) {
    mon_enter(&g_mon);
    g_result[id] = mon_wait(&g_mon, 5);
    g_order[g_n++] = id;
    mon_exit(&g_mon);
    return 0;
}

TEST(Monitors, TimedWaitEndsAtItsDeadline) {
    RunResult r = run_kernel([] {
        boot(true);
        mon_init(&g_mon);
        spawn(timed_waiter, 0, 11);
        thr_yield();
        KCHECK(mon_wait_set(&g_mon) != 0);
        KCHECK(sleep_ticks(4 * TICKS_PER_MS) == 0);
        KCHECK(g_n == 0);
        mon_enter(&g_mon); // held while the deadline passes: the waiter must re-enter first
        KCHECK(sleep_ticks(2 * TICKS_PER_MS) == 0);
        KCHECK(g_n == 0 && mon_entry_queue(&g_mon) != 0);
        mon_exit(&g_mon);
        KCHECK(g_n == 1 && g_result[0] == 0 && mon_wait_set(&g_mon) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace

// A thread whose swap found the word taken and that is held up before its system call (the
// window a preemption can open) reaches the kernel after the holder it swapped behind has let
// go and a third thread has taken the word. The holder it named is not the owner: its next
// acquire waits instead of stopping as a relock, and each thread is told truly whether it holds
// the word while the word reads 1.
namespace {

Semaphore* g_step_sem[2];
volatile LockWord g_word;
volatile u32 g_late_old, g_first_asked, g_late_held;

u32 first_holder(u32) { // takes the word, lets it go, then wants it again
    sem_wait(g_step_sem[0]);
    lock_acquire(&g_word);
    sem_wait(g_step_sem[0]);
    lock_release(&g_word);
    sem_wait(g_step_sem[0]);
    g_first_asked = lock_held_by_me(&g_word) ? 1 : 2;
    lock_acquire(&g_word);
    lock_release(&g_word);
    return 0;
}

u32 late_waiter(u32) { // swaps behind the first holder, reaches the kernel later
    sem_wait(g_step_sem[1]);
    g_late_old = arm_swap(&g_word, thr_current_word);
    sem_wait(g_step_sem[1]);
    lock_acquire_contended(&g_word, g_late_old);
    lock_note_taken(&g_word);
    g_late_held = lock_held_by_me(&g_word) ? 1 : 2;
    lock_release(&g_word);
    return 0;
}

// One step of a thread above this one: it runs until it waits again.
void step(Semaphore* s) {
    sem_signal(s);
    thr_yield();
}

} // namespace

TEST(LockWords, AWaiterThatNamesAHolderGoneSinceLeavesThatHolderFree) {
    RunResult r = run_kernel([] {
        boot();
        for (Semaphore*& s : g_step_sem)
            s = sem_create();
        KernelThread* first = thr_create(nullptr, first_holder, 0);
        KernelThread* late = thr_create(nullptr, late_waiter, 0);
        KCHECK(thr_joinable(first) == 0 && thr_joinable(late) == 0);
        thr_set_priority(first, 20);
        thr_set_priority(late, 20);
        thr_yield();         // both wait for their first step
        step(g_step_sem[0]); // the first holder takes the word
        KCHECK(g_word == ptr_word(first));
        step(g_step_sem[1]); // the late waiter swaps in behind it
        KCHECK(g_late_old == ptr_word(first) && g_word == ptr_word(late));
        step(g_step_sem[0]); // the first holder lets go (into the kernel: not its word)
        KCHECK(g_word == 0);
        lock_acquire(&g_word); // this thread takes it
        step(g_step_sem[1]);   // the late waiter reaches the kernel and waits
        KCHECK(g_word == 1 && late->state == THR_LOCKWAIT);
        KCHECK(lock_held_by_me(&g_word));
        step(g_step_sem[0]); // the first holder asks, then wants the word again
        KCHECK(g_first_asked == 2 && first->state == THR_LOCKWAIT);
        lock_release(&g_word); // to the late waiter, then the first holder
        KCHECK(!lock_held_by_me(&g_word));
        KCHECK(thr_join(late) == 0 && thr_join(first) == 0);
        KCHECK(g_late_held == 1 && g_word == 0 && lock_waiter_records_in_use() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
