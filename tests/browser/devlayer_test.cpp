// The device layer on the kernel: thread-local storage, semaphores, atomic words, the memory
// supply's cap, the device timer thread and the hooks.
#include <gtest/gtest.h>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/devlayer_standin.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

DevTLSKey g_keys[6];
volatile uint32_t g_seen[4];

u32 tls_thread(u32 base) {
    for (int k = 0; k < 3; k++)
        KCHECK(DevTLSGetValue(g_keys[k]) == 0);
    for (int k = 0; k < 3; k++)
        DevTLSSetValue(g_keys[k], base + uintptr_t(k));
    thr_yield(); // the other thread sets its own slots meanwhile
    for (int k = 0; k < 3; k++)
        KCHECK(DevTLSGetValue(g_keys[k]) == base + uintptr_t(k));
    thr_yield(); // the main thread allocates keys 4 to 6 here
    for (int k = 0; k < 3; k++)
        KCHECK(DevTLSGetValue(g_keys[k]) == base + uintptr_t(k));
    KCHECK(DevTLSGetValue(g_keys[5]) == 0);
    DevTLSSetValue(g_keys[5], base + 5);
    KCHECK(DevTLSGetValue(g_keys[5]) == base + 5);
    return 0;
}

TEST(DevLayer, ThreadStorageKeysGrowEveryThreadsSlots) {
    RunResult r = run_kernel([] {
        boot();
        for (int k = 0; k < 3; k++)
            g_keys[k] = DevTLSAlloc();
        KCHECK(g_keys[0] == 1 && g_keys[2] == 3);
        KernelThread* a = thr_create(nullptr, tls_thread, 100);
        KernelThread* b = thr_create(nullptr, tls_thread, 200);
        thr_joinable(a);
        thr_joinable(b);
        thr_set_priority(a, 10);
        thr_set_priority(b, 10);
        thr_yield();
        thr_yield();
        for (int k = 3; k < 6; k++)
            g_keys[k] = DevTLSAlloc(); // the sixth key passes the capacity of 5
        KCHECK(g_keys[5] == 6);
        KCHECK(thr_join(a) == 0 && thr_join(b) == 0);
        KCHECK(DevTLSGetValue(g_keys[0]) == 0); // the main thread never set its own
        DevTLSFree(g_keys[0]);
        KCHECK(DevTLSGetValue(0) == 0 && DevTLSGetValue(99) == 0); // keys never handed out
        // A key not handed out yet whose slot lies in a record the thread has: a write to it
        // is ignored, so the key reads 0 once it is handed out.
        DevTLSSetValue(g_keys[1], 5); // the main thread's record
        DevTLSSetValue(7, 9);
        KCHECK(DevTLSGetValue(7) == 0 && DevTLSSlot(7) == nullptr && DevTLSSlot(-1) == nullptr);
        DevTLSSetValue(-1, 9);
        KCHECK(DevTLSGetValue(-1) == 0 && DevTLSGetValue(g_keys[1]) == 5);
        KCHECK(DevTLSAlloc() == 7);
        KCHECK(DevTLSGetValue(7) == 0 && DevTLSSlot(7) && *DevTLSSlot(7) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Slots past the first few blocks, set while another thread hands out keys, read back as
// written; a thread's slot of a key it never set reads 0 however far the key lies; the slot
// itself stays put while keys are added.
constexpr int kFar = 6;
DevTLSKey g_far[kFar];
volatile bool g_far_ready;

u32 far_thread(u32 base) {
    DevTLSSetValue(g_keys[0], base);
    uintptr_t* own = DevTLSSlot(g_keys[0]);
    KCHECK(own && *own == base);
    while (!g_far_ready)
        thr_yield(); // the main thread hands out 600 keys meanwhile
    KCHECK(DevTLSSlot(g_keys[0]) == own); // the slot did not move
    *own = base + 1;
    KCHECK(DevTLSGetValue(g_keys[0]) == base + 1);
    DevTLSSetValue(g_keys[0], base);
    for (DevTLSKey k : g_far)
        KCHECK(DevTLSGetValue(k) == 0);
    for (int i = 0; i < kFar; i++)
        DevTLSSetValue(g_far[i], base + 10 + uintptr_t(i));
    thr_yield();
    KCHECK(DevTLSGetValue(g_keys[0]) == base);
    for (int i = 0; i < kFar; i++)
        KCHECK(DevTLSGetValue(g_far[i]) == base + 10 + uintptr_t(i));
    return 0;
}

TEST(DevLayer, ThreadStorageFarKeysKeepEachThreadsValues) {
    RunResult r = run_kernel([] {
        boot();
        g_keys[0] = DevTLSAlloc();
        KernelThread* a = thr_create(nullptr, far_thread, 100);
        KernelThread* b = thr_create(nullptr, far_thread, 200);
        thr_joinable(a);
        thr_joinable(b);
        thr_set_priority(a, 10);
        thr_set_priority(b, 10);
        thr_yield();
        DevTLSKey last = 0;
        for (int k = 0; k < 600; k++) {
            last = DevTLSAlloc();
            // Each side of the edges: the slots in the thread's record, its first block, and
            // the chain past the blocks it names itself.
            if (k == 15) g_far[0] = last;
            if (k == 30) g_far[1] = last;
            if (k == 31) g_far[2] = last;
            if (k == 542) g_far[3] = last;
            if (k == 543) g_far[4] = last;
        }
        g_far[5] = last; // far past the blocks a thread names itself
        KCHECK(g_far[0] == 17 && g_far[1] == 32 && g_far[2] == 33 && g_far[3] == 544 &&
               g_far[4] == 545 && g_far[5] == 601);
        g_far_ready = true;
        KCHECK(thr_join(a) == 0 && thr_join(b) == 0);
        for (DevTLSKey k : g_far)
            KCHECK(DevTLSGetValue(k) == 0); // the main thread set none of them
        DevTLSSetValue(g_far[5], 7);
        KCHECK(DevTLSGetValue(g_far[5]) == 7 && DevTLSGetValue(last + 1) == 0);
        DevTLSSetValue(last + 1, 9); // never handed out: ignored
        KCHECK(DevTLSGetValue(last + 1) == 0);
        KCHECK(DevTLSSlot(last + 1) == nullptr && DevTLSSlot(0) == nullptr);
        KCHECK(DevTLSGetValue(g_keys[0]) == 0); // the threads' slots were their own
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Kernel thread records are reused once a thread is reclaimed: a thread made in an ended
// thread's record starts with every slot empty, whether it reads through get or its slot.
volatile uintptr_t g_inherited[2] = {1, 1};

u32 set_and_end(u32 v) {
    DevTLSSetValue(g_keys[0], v);
    *DevTLSSlot(g_keys[1]) = v + 1;
    return 0;
}

u32 read_fresh(u32) {
    g_inherited[0] = DevTLSGetValue(g_keys[0]);
    g_inherited[1] = *DevTLSSlot(g_keys[1]);
    DevTLSSetValue(g_keys[0], 9);
    return 0;
}

TEST(DevLayer, AThreadInAnEndedThreadsRecordStartsWithEmptySlots) {
    RunResult r = run_kernel([] {
        boot();
        g_keys[0] = DevTLSAlloc();
        g_keys[1] = DevTLSAlloc();
        KernelThread* a = thr_create(nullptr, set_and_end, 55);
        thr_joinable(a);
        thr_set_priority(a, 10);
        KCHECK(thr_join(a) == 0);
        KernelThread* b = thr_create(nullptr, read_fresh, 0);
        KCHECK(b == a); // the same record again, or the check below shows nothing
        thr_joinable(b);
        thr_set_priority(b, 10);
        KCHECK(thr_join(b) == 0);
        KCHECK(g_inherited[0] == 0 && g_inherited[1] == 0);
        KCHECK(DevTLSGetValue(g_keys[0]) == 0); // and the main thread's own stayed its own
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

DevSemaphore g_sem;
volatile int32_t g_wait_result = -1;

u32 sem_waiter(u32) {
    g_wait_result = DevSemaphoreWait(g_sem);
    return 0;
}

TEST(DevLayer, SemaphoresLocksMonitorsAndAtomics) {
    RunResult r = run_kernel([] {
        boot();
        KCHECK(DevSemaphoreCreate(&g_sem, 2) == 1 && g_sem != nullptr);
        KCHECK(DevSemaphoreWait(g_sem) == 1 && DevSemaphoreWait(g_sem) == 1);
        // An interrupted wait waits again and answers 0 once a signal arrives.
        KernelThread* w = thr_create(nullptr, sem_waiter, 0);
        thr_joinable(w);
        thr_set_priority(w, 11);
        thr_interrupt(w);
        KCHECK(g_wait_result == -1);
        DevSemaphoreSignal(g_sem);
        KCHECK(thr_join(w) == 0 && g_wait_result == 0);
        DevSemaphoreDestroy(g_sem);
        volatile DevLock lock = 7;
        KCHECK(DevLockInit(&lock) == 0 && lock == 0);
        DevLockAcquire(&lock);
        KCHECK(lock != 0);
        DevLockRelease(&lock);
        KCHECK(lock == 0);
        volatile DevMonitor mon;
        DevMonitorInit(&mon);
        DevMonitorEnter(&mon);
        DevMonitorEnter(&mon);
        KCHECK(mon_count(&mon) == 2);
        DevMonitorExit(&mon);
        DevMonitorExit(&mon);
        KCHECK(!mon_is_held(&mon));
        DevMonitorDestroy(&mon);
        volatile int32_t word = 5;
        KCHECK(DevAtomicAdd(&word, 3) == 8 && DevAtomicAdd(&word, -10) == -2);
        KCHECK(DevAtomicSwap(&word, 40) == -2 && word == 40);
        // Priorities: boosted to 10 and back.
        thr_set_priority(thr_current(), 14);
        DevThreadBoostPriority();
        KCHECK(DevThreadGetPriority() == 10);
        DevThreadRestorePriority();
        KCHECK(DevThreadGetPriority() == 14);
        DevThreadRestorePriority(); // nothing saved: unchanged
        KCHECK(DevThreadGetPriority() == 14);
        KCHECK(DevThreadSelf() == thr_current());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("============DevSemaphoreWait was interrupted "), std::string::npos)
        << r.output;
}

TEST(DevLayer, MemorySupplyGrantsTheBlockThatCrossesTheCap) {
    RunResult r = run_kernel([] {
        boot();
        DevMemTotal = kDevMemCap - 256;
        void* a = DevMemAllocBlock(4096);
        KCHECK(a != nullptr && DevMemTotal == kDevMemCap + 3840);
        KCHECK(static_cast<uint8_t*>(a)[4095] == 0); // zero-filled
        KCHECK(DevMemAllocBlock(16) == nullptr && DevMemTotal == kDevMemCap + 3840);
        DevMemFreeBlock(a, 4096);
        KCHECK(DevMemTotal == kDevMemCap - 256);
        DevMemFreeBlock(nullptr, 100);
        KCHECK(DevMemTotal == kDevMemCap - 256);
        DevMemTotal = 0;
        KCHECK(DevMemAllocBlock(0x7FFFFFFF) == nullptr && DevMemTotal == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

void dispatch(ArmTrapFrame*) {
    irq_dispatch();
}

// The ticks reach the framework timers as legacy event 25: a framework timer that is due only
// fires when the device timer has fired.
TEST(DevLayer, TimerThreadPostsOnlyFiredTicksAndStopsWithoutOne) {
    RunResult r = run_kernel([] {
        boot(true);
        irq_dispatch_hook = dispatch;
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqEvent_Start();
        gDevLegacyEventsEnabled = 1;
        DevTimerStart();
        KCHECK(DevTimerThreadRunning);
        uint32_t t0 = DevGetMilliseconds();
        KCHECK(NqTimer_Add(20, new NqEvent(kTimer_NqEvent, 0)) != 0);
        sleep_ticks(ticks_from_ms(40));
        KCHECK(gMsgCount == 1);
        uint32_t t1 = DevGetMilliseconds();
        KCHECK(t1 >= t0 + 40);
        KCHECK(NqTimer_Add(20, new NqEvent(kTimer_NqEvent, 0)) != 0);
        DevTimerCancel();
        sleep_ticks(ticks_from_ms(40));
        KCHECK(gMsgCount == 1 && NqTimer_Count() == 1); // due, but no tick came
        KCHECK(NqTimer_FireDue() && gMsgCount == 2);
        KCHECK(NqTimer_Add(1000, new NqEvent(kTimer_NqEvent, 0)) != 0);
        DevTimerStop(); // armed: the stop ends the thread without a tick
        KCHECK(!DevTimerThreadRunning);
        sleep_ticks(ticks_from_ms(1100));
        KCHECK(gMsgCount == 2 && NqTimer_Count() == 1);
        KCHECK(DevGetMilliseconds() >= t1);
        gDevLegacyEventsEnabled = 0;
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        KCHECK(gMsgCount == 0);
        NqMemoryManager_Term();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(DevLayer, ScreenAndHooks) {
    RunResult r = run_kernel([] {
        boot();
        int region = 1;
        KCHECK(DevScreenBeginDraw(&region, 1) == nullptr); // no frame buffer yet
        static uint16_t pixels[16];
        DevScreenSetFrameBuffer(pixels, 4, 4, 8);
        KCHECK(DevScreenBeginDraw(nullptr, 1) == nullptr);
        DevScreenEndDraw(&region, 1);
        KCHECK(dev_standin_counts.repaints == 0); // nothing armed
        KCHECK(DevScreenBeginDraw(&region, 1) == pixels);
        DevScreenEndDraw(&region, 0);
        KCHECK(dev_standin_counts.repaints == 0);
        DevScreenEndDraw(&region, 1);
        KCHECK(dev_standin_counts.repaints == 1);
        gDevResetPending = 1;
        DevDebugStop(1, 2, 3);
        KCHECK(gDevResetPending == 0); // a debug stop drops a pending reset
        uint32_t n = DevAssertCount();
        NqAssertFailed("x == y", "file.cpp", 12);
        KCHECK(DevAssertCount() == n + 1 && DevAssertLast().line == 12);
        KCHECK(DevContinueProcessing(3) == 1 && DevAtExit(nullptr) == 0);
        KCHECK(strcmp(DevGetEnv("JPEGMEM"), "50000") == 0);
        KCHECK(strcmp(DevGetEnv("DISPLAY"), ":0.0") == 0);
        KCHECK(strcmp(DevGetEnv("HOME"), "") == 0 && strcmp(DevGetEnv(nullptr), "") == 0);
        int app = 0;
        KCHECK(DevAppWillStart(&app) == &app && DevAppDidStop(&app) == &app);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
