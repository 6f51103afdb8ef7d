// The media kit's operating-system layer on the kernel: thread-local keys, timed and
// interrupted semaphore waits, mutexes, thread suspension and termination, and the media
// native-thread registry with its aliases.
#include <gtest/gtest.h>

#include "kits/mediakit/kit_alloc.h"
#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/oscl.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/media_threads.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

TEST(MediaOs, KeysRunOutAtFiftyAndAFreedIndexIsReused) {
    RunResult r = run_kernel([] {
        boot();
        s32 keys[OSCL_TLS_KEYS];
        for (u32 i = 0; i < OSCL_TLS_KEYS; i++) {
            KCHECK(oscl_tls_key_alloc(&keys[i]) && keys[i] == s32(i));
            KCHECK(oscl_tls_key_set(keys[i], reinterpret_cast<void*>(uptr(0x100 + i))));
        }
        s32 extra = 77;
        KCHECK(!oscl_tls_key_alloc(&extra) && extra == 77); // the 51st
        KCHECK(oscl_tls_key_get(keys[20]) == reinterpret_cast<void*>(uptr(0x114)));
        oscl_tls_key_free(keys[20]);
        s32 again = -5;
        KCHECK(oscl_tls_key_alloc(&again) && again == 20 && oscl_tls_key_get(20) == nullptr);
        KCHECK(oscl_tls_key_get(OSCL_TLS_INVALID_KEY) == nullptr);
        KCHECK(!oscl_tls_key_set(OSCL_TLS_INVALID_KEY, nullptr));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaOs, RegistrySlotsAndItsErrors) {
    RunResult r = run_kernel([] {
        boot();
        // No registry yet: get leaves with the kit's error.
        KCHECK(oscl_tls_registry_find() == nullptr);
        KCHECK(kit_trap_do([] { oscl_tls_registry_get(0); }) == KIT_LEAVE_FAILED);
        KCHECK(kit_trap_do([] { oscl_tls_registry_init(&kit_heap_allocator); }) == 0);
        for (u32 i = 0; i < OSCL_TLS_SLOTS; i++) KCHECK(oscl_tls_registry_get(i) == nullptr);
        oscl_tls_registry_set(6, reinterpret_cast<void*>(uptr(0xabc)));
        KCHECK(oscl_tls_registry_get(6) == reinterpret_cast<void*>(uptr(0xabc)));
        // A second init of the same thread, and a slot past the block, leave.
        KCHECK(kit_trap_do([] { oscl_tls_registry_init(&kit_heap_allocator); }) != 0);
        KCHECK(kit_trap_do([] { oscl_tls_registry_get(OSCL_TLS_SLOTS); }) != 0);
        oscl_tls_registry_cleanup(&kit_heap_allocator);
        KCHECK(oscl_tls_registry_find() == nullptr);
        // Its key is free again: all 50 can be taken.
        s32 k;
        u32 n = 0;
        while (oscl_tls_key_alloc(&k)) n++;
        KCHECK(n == OSCL_TLS_KEYS);
        // With every key taken, init leaves and registers nothing.
        KCHECK(kit_trap_do([] { oscl_tls_registry_init(&kit_heap_allocator); }) ==
               KIT_LEAVE_NO_MEMORY);
        KCHECK(oscl_tls_registry_find() == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

OsclSem g_sem;
volatile u32 g_wait_result = 12345;

u32 signal_after_5ms(u32) {
    oscl_thread_sleep(5);
    oscl_sem_signal(&g_sem);
    return 0;
}

u32 untimed_waiter(u32) {
    g_wait_result = oscl_sem_wait(&g_sem);
    return 0;
}

TEST(MediaOs, TimedWaitsEndBySignalOrTimerAndAlwaysDisarm) {
    RunResult r = run_kernel([] {
        boot(true);
        OsclSem never{};
        KCHECK(oscl_sem_wait(&never) == u32(OSCL_NOT_CREATED));
        KCHECK(oscl_sem_timed_wait(&never, 5) == OSCL_NOT_CREATED);
        KCHECK(oscl_sem_create(&g_sem, 0) == OSCL_OK);
        KCHECK(oscl_sem_create(&g_sem, 0) == OSCL_NOT_CREATED); // created already
        KCHECK(oscl_sem_trywait(&g_sem) == OSCL_NOT_SUPPORTED);
        // Ended by a signal after 5 ms of a 50 ms wait.
        spawn(signal_after_5ms, 0, 11);
        u64 t0 = time_now_ms();
        KCHECK(oscl_sem_timed_wait(&g_sem, 50) == OSCL_OK);
        u64 took = time_now_ms() - t0;
        KCHECK(took >= 5 && took < 50);
        KCHECK(timer_is_disarmed(g_sem.timer));
        oscl_thread_sleep(60); // the disarmed timer never signals later
        KCHECK(g_sem.sem->count == 0);
        // Ended by the timer.
        t0 = time_now_ms();
        KCHECK(oscl_sem_timed_wait(&g_sem, 20) == OSCL_TIMED_OUT);
        took = time_now_ms() - t0;
        KCHECK(took >= 20 && took < 30);
        KCHECK(timer_is_disarmed(g_sem.timer) && g_sem.sem->count == 0);
        // A count set at create is taken at once.
        OsclSem two{};
        KCHECK(oscl_sem_create(&two, 2) == OSCL_OK);
        KCHECK(oscl_sem_wait(&two) == 0 && oscl_sem_timed_wait(&two, 10) == OSCL_OK);
        KCHECK(oscl_sem_close(&two) == OSCL_OK && oscl_sem_close(&two) == OSCL_NOT_CREATED);
        // An untimed wait that the kernel interrupts fails.
        KernelThread* w = spawn(untimed_waiter, 0, 11);
        thr_yield();
        thr_interrupt(w);
        thr_yield();
        KCHECK(g_wait_result == OSCL_INTERRUPTED);
        // A signalled untimed wait succeeds.
        g_wait_result = 12345;
        spawn(untimed_waiter, 0, 11);
        oscl_sem_signal(&g_sem);
        thr_yield();
        KCHECK(g_wait_result == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

OsclMutex g_mutex;
volatile u32 g_in_section;

u32 mutex_contender(u32) {
    oscl_mutex_lock(&g_mutex);
    g_in_section = 1;
    oscl_mutex_unlock(&g_mutex);
    return 0;
}

TEST(MediaOs, MutexCallsAndTheirStatuses) {
    RunResult r = run_kernel([] {
        boot();
        OsclMutex m{};
        KCHECK(oscl_mutex_lock(&m) == OSCL_NOT_CREATED && oscl_mutex_trylock(&m) == OSCL_NOT_CREATED);
        KCHECK(oscl_mutex_create(&g_mutex) == OSCL_OK && oscl_mutex_create(&g_mutex) == OSCL_NOT_CREATED);
        KCHECK(oscl_mutex_trylock(&g_mutex) == OSCL_NOT_SUPPORTED);
        KCHECK(oscl_mutex_lock(&g_mutex) == OSCL_OK);
        spawn(mutex_contender, 0, 12);
        thr_yield();
        KCHECK(g_in_section == 0); // blocked on the lock word
        KCHECK(oscl_mutex_unlock(&g_mutex) == OSCL_OK);
        thr_yield();
        KCHECK(g_in_section == 1);
        KCHECK(oscl_mutex_close(&g_mutex) == OSCL_OK && oscl_mutex_close(&g_mutex) == OSCL_NOT_CREATED);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

OsclThread g_thread;
volatile u32 g_steps;
volatile s32 g_suspend_result = 12345;

u32 self_suspender(u32) {
    g_steps = 1;
    g_suspend_result = oscl_thread_suspend(&g_thread);
    g_steps = 2;
    return 0;
}

u32 counting_body(u32) {
    g_steps = g_steps + 1;
    return 0;
}

TEST(MediaOs, ThreadsSuspendOnlyThemselvesAndResumeNeedsASuspension) {
    RunResult r = run_kernel([] {
        boot();
        OsclThread none{};
        s32 prio = 0;
        KCHECK(oscl_thread_resume(&none) == OSCL_NOT_CREATED);
        KCHECK(oscl_thread_suspend(&none) == OSCL_NOT_CREATED);
        KCHECK(oscl_thread_priority(&none, &prio) == OSCL_NOT_CREATED);
        KCHECK(oscl_thread_terminate(&none) == OSCL_NOT_CREATED);
        KCHECK(oscl_thread_create(&none, nullptr, 0, 0, 0) == OSCL_BAD_ARGUMENT);
        KCHECK(oscl_thread_create(&none, counting_body, -1, 0, 0) == OSCL_BAD_ARGUMENT);
        // Priority 16 runs before this thread (10) goes on.
        KCHECK(oscl_thread_create(&g_thread, self_suspender, 4096, 0, OSCL_START_RUNNING) == 0);
        thr_yield();
        KCHECK(g_thread.created && g_thread.thread->priority == -OSCL_MEDIA_PRIORITY); // blocked
        KCHECK(g_steps == 1 && g_thread.suspended == 1);
        KCHECK(oscl_thread_suspend(&g_thread) == OSCL_NOT_CALLER);
        KCHECK(oscl_thread_priority(&g_thread, &prio) == OSCL_OK && prio == 3);
        KCHECK(oscl_thread_query(&g_thread) == OSCL_NOT_SUPPORTED);
        KCHECK(oscl_thread_resume(&g_thread) == OSCL_OK);
        thr_yield();
        KCHECK(g_steps == 2 && g_suspend_result == OSCL_OK && g_thread.suspended == 0);
        // Resuming a thread that is not suspended.
        OsclThread t{};
        g_steps = 0;
        KCHECK(oscl_thread_create(&t, counting_body, 0, 0, OSCL_START_RUNNING) == 0);
        thr_yield();
        KCHECK(g_steps == 1 && oscl_thread_resume(&t) == OSCL_NOT_SUSPENDED);
        KCHECK(oscl_thread_self() == thr_current() && oscl_thread_equal(t.thread, t.thread));
        // Started suspended: it runs only once resumed.
        OsclThread held{};
        KCHECK(oscl_thread_create(&held, counting_body, 0, 0, OSCL_START_SUSPENDED) == 0);
        thr_yield();
        KCHECK(g_steps == 1 && held.suspended == 1);
        KCHECK(oscl_thread_resume(&held) == OSCL_OK);
        thr_yield();
        KCHECK(g_steps == 2 && oscl_thread_resume(&held) == OSCL_NOT_SUSPENDED);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

OsclThread g_sleeper, g_parked;
OsclSem g_never;
volatile u32 g_after_suspend = 12345, g_parked_result = 12345;

u32 suspend_then_wait(u32) {
    oscl_thread_suspend(&g_sleeper);
    g_after_suspend = oscl_sem_wait(&g_never);
    return 7;
}

u32 parked_body(u32) {
    g_parked_result = oscl_sem_wait(&g_never);
    return 0;
}

// The threads of the calling thread's group, ended ones not yet reclaimed among them.
u32 group_threads() {
    u32 n = 0;
    auto* g = word_ptr<ThreadGroup>(thr_current()->group);
    for (u32 t = g->first_thread; t; t = word_ptr<KernelThread>(t)->group_link) n++;
    return n;
}

TEST(MediaOs, TerminateOfThreadsThatEndedOrAreSuspended) {
    RunResult r = run_kernel([] {
        boot();
        oscl_sem_create(&g_never, 0);
        // Ended on its own: reclaimed at once, as any kernel thread (its group can end).
        u32 before = group_threads();
        OsclThread ended{};
        g_steps = 0;
        KCHECK(oscl_thread_create(&ended, counting_body, 0, 0, OSCL_START_RUNNING) == 0);
        thr_yield();
        KCHECK(g_steps == 1 && group_threads() == before);
        // A thread made since may have its record; terminating the ended one leaves it alone.
        KCHECK(oscl_thread_create(&g_parked, parked_body, 0, 0, OSCL_START_RUNNING) == 0);
        thr_yield();
        KCHECK(oscl_thread_terminate(&ended) == OSCL_OK && !ended.created);
        thr_yield();
        KCHECK(g_parked_result == 12345 && group_threads() == before + 1);
        KCHECK(oscl_thread_terminate(&g_parked) == OSCL_OK && g_parked_result == OSCL_INTERRUPTED);
        KCHECK(group_threads() == before);
        // Suspended, in no wait for an interrupt to end: woken, its next wait fails at once.
        KCHECK(oscl_thread_create(&g_sleeper, suspend_then_wait, 0, 0, OSCL_START_RUNNING) == 0);
        thr_yield();
        KCHECK(g_sleeper.suspended == 1 && g_after_suspend == 12345);
        KCHECK(oscl_thread_terminate(&g_sleeper) == OSCL_OK && !g_sleeper.created);
        KCHECK(g_after_suspend == OSCL_INTERRUPTED && group_threads() == before);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The registry: an engine thread registered with its channels, a thread it creates finding them.
PeerChannel* const kFile = reinterpret_cast<PeerChannel*>(uptr(0x1000));
PeerChannel* const kNet = reinterpret_cast<PeerChannel*>(uptr(0x2000));
OsclThread g_child, g_grandchild;
OsclSem g_park;
volatile u32 g_child_found, g_grandchild_found;
KernelThread* volatile g_engine;

u32 grandchild_body(u32) {
    g_grandchild_found = media_file_channel() == kFile && media_net_channel() == kNet;
    oscl_sem_wait(&g_park); // parked until terminated
    return 0;
}

u32 child_body(u32) {
    g_child_found = media_file_channel() == kFile && media_net_channel() == kNet;
    oscl_thread_create(&g_grandchild, grandchild_body, 0, 0, OSCL_START_RUNNING);
    oscl_sem_wait(&g_park);
    return 0;
}

u32 engine_body(u32) {
    u32 object[4] = {0, 0, ptr_word(kFile), ptr_word(kNet)}; // engine thread, lock, channels
    KCHECK(media_thread_register(reinterpret_cast<MediaObject*>(object), thr_current()));
    KCHECK(oscl_thread_create(&g_child, child_body, 0, 0, OSCL_START_RUNNING) == 0);
    return 0;
}

TEST(MediaOs, RegistryInheritsThroughAliasesUntilTheRootUnregisters) {
    RunResult r = run_kernel([] {
        boot();
        KCHECK(media_file_channel() == nullptr && media_net_channel() == nullptr);
        oscl_sem_create(&g_park, 0);
        // Not registered: a thread it creates has no entry either.
        OsclThread plain{};
        KCHECK(oscl_thread_create(&plain, counting_body, 0, 0, 0) == 0);
        thr_yield();
        KCHECK(media_thread_find(plain.thread) == nullptr && media_thread_count() == 0);
        g_engine = spawn(engine_body, 0, 12);
        thr_yield();
        KCHECK(g_child_found == 1 && g_grandchild_found == 1);
        KCHECK(media_thread_count() == 3);
        MediaThreadEntry* e = media_thread_find(g_grandchild.thread);
        KCHECK(e && e->root == g_engine && e->thread == g_grandchild.thread);
        // Terminating a thread marks its entry with a flag of its own: the root stays.
        KCHECK(oscl_thread_terminate(&g_grandchild) == OSCL_OK && !g_grandchild.created);
        KCHECK(e->terminating == 1 && e->root == g_engine);
        MediaThreadEntry* child = media_thread_find(g_child.thread);
        KCHECK(child && child->terminating == 0 && child->root == g_engine);
        // After the root unregisters, none of its threads finds anything.
        media_thread_unregister(g_engine);
        KCHECK(media_thread_count() == 0 && media_thread_find(g_child.thread) == nullptr);
        oscl_sem_signal(&g_park);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaOs, TicksAndNtpFollowTheWallClock) {
    RunResult r = run_kernel([] {
        boot(true);
        KCHECK(oscl_tick_frequency() == 1000);
        u64 a = oscl_time_now_ms();
        oscl_thread_sleep(30);
        u64 b = oscl_time_now_ms();
        KCHECK(b - a >= 30 && b - a < 40);
        KCHECK(oscl_tick_count() == u32(time_now_ms()));
        OsclNtpTime n = oscl_time_ntp();
        OsclNtpTime want = oscl_ntp_from_ms(time_now_ms());
        KCHECK(n.seconds == want.seconds);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
