// Threads, the scheduler, thread groups and kernel exceptions.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"
#include "ruda/port/errors/eh.h"

using namespace sim::testing;
using namespace kt;

namespace {

volatile u32 g_log[16];
volatile u32 g_logged;
void note(u32 v) {
    g_log[g_logged++ % 16] = v;
}

u32 noting(u32 id) {
    note(id);
    return id * 10;
}

TEST(Threads, StartOrderFollowsPriorityAndFifo) {
    RunResult r = run_kernel([] {
        boot();
        KernelThread* never = thr_create(nullptr, noting, 99);
        KCHECK(never->priority == THR_PRIO_NEW && never->state == THR_STARTING);
        // Below the main thread: they run only when it yields, in FIFO order within a priority.
        spawn(noting, 1, 5);
        spawn(noting, 2, 7);
        spawn(noting, 3, 5);
        KCHECK(g_logged == 0);
        KCHECK(thr_highest_priority() == 7 && thr_ready_count() == 4);
        // The running thread lowered: takes effect at its next yield.
        thr_set_priority(thr_current(), 4);
        KCHECK(g_logged == 0);
        thr_yield();
        KCHECK(g_logged == 3 && g_log[0] == 2 && g_log[1] == 1 && g_log[2] == 3);
        // Above the main thread: runs at its first chance (the next system call that switches).
        spawn(noting, 4, 20);
        thr_yield();
        KCHECK(g_logged == 4 && g_log[3] == 4);
        KCHECK(never->state == THR_STARTING); // never given a priority: never ran
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

Semaphore* g_sem;
u32 sem_waiter(u32 id) {
    u32 rc = sem_wait(g_sem);
    note(id);
    return rc;
}

TEST(Threads, JoinInterruptAndPriorityOfBlockedThreads) {
    RunResult r = run_kernel([] {
        boot();
        // Join of a thread that has already exited: the code at once, the record reclaimed.
        KernelThread* t = thr_create(nullptr, noting, 7);
        KCHECK(thr_joinable(t) == 0);
        thr_set_priority(t, 12);
        thr_yield();
        KCHECK(t->state == THR_ZOMBIE && t->priority == THR_PRIO_EXITED);
        KCHECK(thr_join(t) == 70);
        // Joining a thread that was not made joinable is refused instead of waiting forever.
        KernelThread* plain = spawn(noting, 8, 12);
        KCHECK(thr_join(plain) == 0x80120000u);

        // Interrupt of a thread that does not wait: the flag stays, its next wait ends at once
        // with "operation interrupted" without taking the unit.
        g_sem = sem_create();
        sem_signal(g_sem);
        KernelThread* me = thr_current();
        thr_interrupt(me);
        KCHECK(me->interrupted == 1);
        KCHECK(sem_wait(g_sem) == ERR_INTERRUPTED);
        KCHECK(me->interrupted == 0 && g_sem->count == 1);
        KCHECK(sem_wait(g_sem) == 0 && g_sem->count == 0);

        // A blocked thread given a new priority keeps waiting and is queued at it when woken.
        KernelThread* w = thr_create(nullptr, sem_waiter, 5);
        thr_joinable(w);
        thr_set_priority(w, 11);
        thr_yield();
        KCHECK(w->state == THR_SEMWAIT && w->priority == -11);
        thr_set_priority(w, 3);
        KCHECK(w->priority == -3 && w->state == THR_SEMWAIT);
        sem_signal(g_sem); // priority 3 < 10: queued, does not run yet
        KCHECK(w->priority == 3 && w->state == THR_RUNNING);
        KCHECK(thr_join(w) == 0);
        // Interrupting a semaphore waiter ends its wait with the interruption.
        KernelThread* v = thr_create(nullptr, sem_waiter, 6);
        thr_joinable(v);
        thr_set_priority(v, 11);
        thr_yield();
        KCHECK(g_sem->count == -1);
        thr_interrupt(v);
        KCHECK(g_sem->count == 0);
        KCHECK(thr_join(v) == ERR_INTERRUPTED);
        // Bad input: wake, block and priority of records that never started or have exited.
        KernelThread* n = thr_create(nullptr, noting, 0);
        KCHECK(thr_wake(n) == 0);
        thr_block(n, THR_SEMWAIT);
        thr_set_priority(n, 40);
        KCHECK(n->priority == THR_PRIO_NEW && n->state == THR_STARTING);
        thr_reclaim(n); // not exited: stays in its group
        KCHECK(group_init_record.first_thread == ptr_word(n));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Threads, UnregisteredSlotsStopTheSystem) {
    for (u32 slot : {0x07u, 0x15u, 0x44u, 81u}) {
        static u32 s_slot;
        s_slot = slot;
        RunResult r = run_kernel([] {
            boot();
            arm_swi(s_slot, 0, 0, 0, 0);
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << slot;
        EXPECT_NE(r.output.find("SWI not implemented!"), std::string::npos) << slot << r.output;
    }
}

TEST(Threads, CreateFailsCleanlyWhenStacksRunOut) {
    RunResult r = run_kernel([] {
        boot();
        u32 ready = thr_ready_count();
        u32 made = 0;
        KernelThread* t;
        while (!is_error_ptr(t = thr_create(nullptr, noting, 0)))
            made++;
        KCHECK(made > 10 && ptr_word(t) == 0x80118000u);
        KCHECK(thr_ready_count() == ready && g_logged == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Threads, ExitWaitsForTheGroupLockAndTheExitContextStaysUsable) {
    RunResult r = run_kernel([] {
        boot();
        // The reclaim in the exit context meets the group's lock word held: it waits like any
        // thread and finishes when the lock is handed to it.
        KernelThread* t = thr_create(nullptr, noting, 1);
        lock_acquire(&group_init_record.lock);
        thr_set_priority(t, 11);
        thr_yield();
        KCHECK(g_logged == 1 && t->state == THR_ZOMBIE && group_init_record.lock == 1);
        lock_release(&group_init_record.lock);
        for (u32 w = group_init_record.first_thread; w; w = word_ptr<KernelThread>(w)->group_link)
            KCHECK(w != ptr_word(t));
        // Later exits pass through the same exit context.
        for (u32 i = 2; i < 6; i++) {
            KernelThread* j = thr_create(nullptr, noting, i);
            thr_joinable(j);
            thr_set_priority(j, 12);
            KCHECK(thr_join(j) == i * 10);
        }
        KCHECK(g_logged == 5);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

volatile LockWord g_held;
volatile u32 g_after_lock;

// An exit callback that reclaims its thread, which ends and destroys the thread's group, and then
// waits for a lock word held elsewhere.
void reclaim_then_lock(u32 tw) {
    thr_reclaim(word_ptr<KernelThread>(tw));
    lock_acquire(&g_held);
    g_after_lock = 1;
    lock_release(&g_held);
}

TEST(Threads, ExitContextWaitsOnALockAfterItsThreadsGroupIsGone) {
    RunResult r = run_kernel([] {
        boot();
        ThreadGroup* g = group_create(nullptr);
        KCHECK(!is_error_ptr(g));
        KernelThread* t = thr_create(g, noting, 7);
        thr_set_exit_callback(t, reclaim_then_lock, ptr_word(t));
        lock_acquire(&g_held);
        thr_set_priority(t, 11);
        thr_yield();
        // The group ended with its last thread; the exit context waits for the lock word.
        KCHECK(g_logged == 1 && group_init_record.first_child == 0 && g_after_lock == 0);
        // Handing the lock on wakes the exit context, whose group record is unmapped now.
        lock_release(&g_held);
        thr_yield();
        KCHECK(g_after_lock == 1);
        // The exit context serves later exits as before.
        KernelThread* j = thr_create(nullptr, noting, 8);
        thr_joinable(j);
        thr_set_priority(j, 12);
        KCHECK(thr_join(j) == 80 && g_logged == 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

volatile u64 g_spins[2];
Semaphore* g_done;

u32 spinning(u32 id) {
    for (;;) {
        g_spins[id]++;
        if (id == 0 && g_spins[0] > 100000 && g_spins[1] > 100000 && g_done) {
            Semaphore* d = g_done;
            g_done = nullptr;
            sem_signal(d);
        }
    }
}

u64 one_khz() {
    return 6500;
}
void ack_timer(ArmTrapFrame*) {
    reg_write32(test_timer_reg(), 0);
}

TEST(Threads, EqualPrioritiesTakeTurnsAtEveryInterrupt) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 60;
    RunResult r = run_kernel(
        [] {
            boot();
            g_done = sem_create();
            Semaphore* done = g_done;
            irq_dispatch_hook = ack_timer;
            start_test_timer(one_khz);
            // Neither spinner yields: only the interrupts' yields let the other one run.
            spawn(spinning, 0, 5);
            spawn(spinning, 1, 5);
            sem_wait(done);
            KCHECK(g_spins[0] > 100000 && g_spins[1] > 100000);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

u32 failing_assert(u32) {
    KASSERT(thr_ready_count() == 12345);
    return 0;
}

u32 panicking(u32) {
    panic("../../ruda/arm/somewhere", 7, "stopped from thread %d", 3);
}

TEST(Threads, PanicAndAssertionFromAThreadInUserMode) {
    struct Case {
        ThreadEntry entry;
        const char* text;
    };
    const Case cases[] = {
        {failing_assert, "Assertion \"thr_ready_count() == 12345\" failed"},
        {panicking,
         "At: ruda/arm/somewhere:7:\r\n SYSTEM MALFUNCTION:\r\n  => stopped from thread 3"},
    };
    for (const Case& c : cases) {
        static ThreadEntry s_entry;
        s_entry = c.entry;
        RunResult r = run_kernel([] {
            boot();
            spawn(s_entry, 0, 11);
            thr_yield();
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
    }
}

u32 vm_words_owner(u32 id) {
    vm_current_env = 0xE0 + id;
    vm_exception_word = id;
    for (int i = 0; i < 3; i++) {
        thr_yield();
        KCHECK(vm_current_env == 0xE0 + id && vm_exception_word == id);
    }
    return 0;
}

TEST(Threads, EachThreadKeepsItsTwoVmWords) {
    RunResult r = run_kernel([] {
        boot();
        vm_current_env = 0x1234;
        vm_exception_word = 4;
        KernelThread* a = spawn(vm_words_owner, 1, 10);
        spawn(vm_words_owner, 2, 10);
        thr_yield();
        KCHECK(vm_current_env == 0x1234 && vm_exception_word == 4);
        KCHECK(a->vm_env == 0xE1 && a->vm_flags == 1);
        for (int i = 0; i < 4; i++)
            thr_yield();
        KCHECK(vm_current_env == 0x1234 && vm_exception_word == 4);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

KernelThread* g_boot;

u32 boot_joiner(u32) {
    u32 code = thr_join(g_boot);
    KCHECK(code == 42 && g_boot->state == THR_ZOMBIE);
    for (u32 w = group_init_record.first_thread; w; w = word_ptr<KernelThread>(w)->group_link)
        KCHECK(w != ptr_word(g_boot));
    sim::halt(0, nullptr);
}

TEST(Threads, TheBootContextCanExitAndBeJoined) {
    RunResult r = run_kernel([]() -> int {
        boot();
        g_boot = thr_current();
        KCHECK(g_boot == &thr_first && thr_joinable(g_boot) == 0);
        spawn(boot_joiner, 0, 5);
        thr_exit(42);
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- groups -----------------------------------------------------------------------------------

ThreadGroup* g_group;
ThreadGroup* g_sub;
KernelThread* g_blocker;
volatile u32 g_ticks_seen[4];

u32 group_member(u32 id) {
    for (;;) {
        g_ticks_seen[id]++;
        thr_yield();
        if (g_ticks_seen[0] > 1000) return 0;
    }
}

u32 group_stopper(u32) {
    // From inside the group: all other members stop, this one keeps running.
    group_stop(g_group);
    u32 seen1 = g_ticks_seen[1], seen2 = g_ticks_seen[2], seen3 = g_ticks_seen[3];
    for (int i = 0; i < 50; i++)
        thr_yield();
    // Members of the group and of its subgroup stay stopped.
    KCHECK(g_ticks_seen[1] == seen1 && g_ticks_seen[2] == seen2 && g_ticks_seen[3] == seen3);
    KCHECK(g_group->stopped == 1 && g_sub->stopped == 1);
    // Waking a thread whose group is stopped returns 0 and leaves it off the run queues.
    KCHECK(thr_wake(g_blocker) == 0 && g_blocker->state == THR_GRP_SUSPENDED);
    // A member woken while the group is stopped stays off the run queues.
    KernelThread* sleeper = word_ptr<KernelThread>(g_group->first_thread);
    while (sleeper && sleeper->state != THR_SEMWAIT)
        sleeper = word_ptr<KernelThread>(sleeper->group_link);
    KCHECK(sleeper != nullptr);
    sem_signal_noyield(g_sem);
    KCHECK(sleeper->state == THR_GRP_SUSPENDED && sleeper->priority > 0);
    u32 ready = thr_ready_count();
    group_resume(g_group);
    KCHECK(thr_ready_count() == ready + 5);
    for (int i = 0; i < 5; i++)
        thr_yield();
    KCHECK(g_ticks_seen[1] > seen1 && g_ticks_seen[2] > seen2 && g_ticks_seen[3] > seen3);
    g_ticks_seen[0] = 2000;
    return 0;
}

u32 self_blocker(u32) {
    thr_block(thr_current(), THR_SUSPENDED);
    return 0;
}

u32 group_sleeper(u32) {
    return sem_wait(g_sem) == 0 ? 5 : 6;
}

TEST(Groups, StopFromInsideResumeAndWaitForTheEnd) {
    RunResult r = run_kernel([] {
        boot();
        group_set_std_device(&group_init_record, 1, 0x1234);
        g_group = group_create(nullptr);
        KCHECK(!is_error_ptr(g_group));
        KCHECK(g_group->std_device[1] == 0x1234 &&
               word_ptr<ThreadGroup>(g_group->parent) == &group_init_record);
        group_set_std_device(&group_init_record, 1, 0x5678);
        KCHECK(g_group->std_device[1] == 0x1234);
        KCHECK(group_joinable(g_group) == 0);
        g_sem = sem_create();
        KernelThread* sl = thr_create(g_group, group_sleeper, 0);
        thr_set_priority(sl, 11);
        g_blocker = thr_create(g_group, self_blocker, 0);
        thr_set_priority(g_blocker, 11);
        thr_yield();
        KCHECK(g_blocker->state == THR_SUSPENDED && g_blocker->priority == -11);
        g_sub = group_create(g_group);
        KCHECK(!is_error_ptr(g_sub) && g_group->first_child == ptr_word(g_sub));
        KCHECK(group_joinable(g_sub) == 0);
        thr_set_priority(thr_create(g_sub, group_member, 3), 10);
        for (u32 i = 1; i <= 2; i++)
            thr_set_priority(thr_create(g_group, group_member, i), 10);
        thr_set_priority(thr_create(g_group, group_stopper, 0), 10);
        // The group ends when its last thread has been reclaimed.
        KCHECK(group_wait(g_sub) == 0 && g_group->first_child == 0);
        u32 code = group_wait(g_group);
        KCHECK(code == 0);
        KCHECK(group_init_record.first_child == 0 && g_ticks_seen[3] > 0);
        KCHECK(group_std_device(1) == 0x5678 && group_std_device(3) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- kernel exceptions ------------------------------------------------------------------------

TEST(KernelExceptions, NestedFramesCatchInnermostFirst) {
    RunResult r = run_kernel([]() -> int {
        boot();
        static EhFrame outer, inner;
        static volatile u32 stage;
        if (u32 code = u32(setjmp(&outer.jb))) {
            KCHECK(stage == 2 && code == 0x80720005u);
            KCHECK(err_last_raised() == 0x80720005u && eh_innermost() == nullptr);
            KCHECK((arm_cpsr_read() & PSR_MODE_MASK) == PSR_USR);
            return 0;
        }
        eh_push(&outer);
        if (u32 code = u32(setjmp(&inner.jb))) {
            KCHECK(stage == 1 && code == 0x80800000u && eh_innermost() == &outer);
            KCHECK(cp15_read(CP15_DACR) == 1 && domain_access_current == 1);
            stage = 2;
            eh_raise_code(0x80720005u);
        }
        eh_push(&inner);
        stage = 1;
        cp15_write(CP15_DACR, 0x5); // restored by the jump
        domain_access_current = 0x5;
        EhException e{0x80800000u, 0x10401234u};
        eh_raise(&e);
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(KernelExceptions, UncaughtRaiseStopsTheSystem) {
    RunResult r = run_kernel([]() -> int {
        boot();
        eh_raise_code(0x80900000u);
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset);
    EXPECT_NE(r.output.find("At: ruda/port/eh:18:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("uncaught exception: "), std::string::npos) << r.output;
}

} // namespace

namespace {

// A kernel thread's stack starts with two pages and grows on demand as it recurses.
u32 deep(u32 depth) {
    volatile u8 frame[1024];
    frame[0] = u8(depth);
    return depth ? deep(depth - 1) + frame[0] : 0;
}

u32 g_deep_result;
u32 deep_thread(u32) {
    g_deep_result = deep(48);  // about 50 KB of stack
    return 0;
}

TEST(Threads, StacksGrowOnDemand) {
    RunResult r = run_kernel([] {
        boot();
        KernelThread* t = thr_create(nullptr, deep_thread, 0);
        KCHECK(thr_joinable(t) == 0);
        thr_set_priority(t, 12);
        thr_join(t);
        KCHECK(g_deep_result == 48 * 49 / 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

}  // namespace
