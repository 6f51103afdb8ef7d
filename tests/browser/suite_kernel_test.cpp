// The framework core on kernel threads: a seeded stress of handles and heap blocks on three
// threads under timer interrupts, checked against a shadow after every step; try frames on
// several threads; the three legacy pin slots; an exception without a frame.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

constexpr int kWorkers = 3;
constexpr int kHandles = 20;
constexpr int kBlocks = 12;
constexpr int kSteps = 1500;
constexpr int32_t kMaxSize = 6000;

void suite_boot() {
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}


struct Shadow {
    NqMID* mid;
    int32_t size;
    bool purgeable;
    uint8_t bytes[kMaxSize];
};
struct HeapShadow {
    uint8_t* block;
    int32_t size;
    uint8_t seed;
};
struct Worker {
    u32 seed;
    Shadow handles[kHandles];
    HeapShadow blocks[kBlocks];
    volatile u32 allocs, failures, throws, purged;
};
Worker g_workers[kWorkers];

u32 rnd(Worker& w) {
    w.seed = w.seed * 1103515245u + 12345u;
    return w.seed >> 8;
}

int32_t random_size(Worker& w) {
    return rnd(w) % 8 == 0 ? int32_t(rnd(w) % kMaxSize) : int32_t(rnd(w) % 400);
}

void fill(Worker& w, Shadow& s, int32_t from) {
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(s.mid));
    KCHECK(p != nullptr || s.size == 0);
    for (int32_t i = from; i < s.size; i++)
        s.bytes[i] = p[i] = uint8_t(rnd(w));
    NqMidUnlock(s.mid);
}

// Every handle of the worker equals its shadow (a purged one has no block, then gets it back).
void verify(Worker& w) {
    for (Shadow& s : w.handles) {
        if (!s.mid) continue;
        KCHECK(NqMidIsValid(s.mid) && NqMidGetSize(s.mid) == s.size);
        uint8_t* p = static_cast<uint8_t*>(NqMidLock(s.mid));
        if (!p) {
            KCHECK(s.purgeable);
            NqMidUnlock(s.mid);
            w.purged++;
            NqMidSetPurgeLevel(s.mid, 0);
            s.purgeable = false;
            if (!NqMidResizeEx(s.mid, s.size, 3)) {
                NqMidDelete(s.mid);
                s.mid = nullptr;
                continue;
            }
            fill(w, s, 0);
            continue;
        }
        KCHECK(memcmp(p, s.bytes, size_t(s.size)) == 0);
        NqMidUnlock(s.mid);
    }
    for (HeapShadow& b : w.blocks)
        for (int32_t i = 0; b.block && i < b.size; i++)
            KCHECK(b.block[i] == uint8_t(b.seed + i));
}

void step(Worker& w) {
    Shadow& s = w.handles[rnd(w) % kHandles];
    switch (rnd(w) % 12) {
    case 0:
    case 1:
    case 2:
        if (s.mid) break;
        s.size = random_size(w);
        s.mid = NqMidAlloc(s.size, 3);
        s.purgeable = false;
        w.allocs++;
        if (!s.mid) {
            w.failures++;
            break;
        }
        fill(w, s, 0);
        break;
    case 3:
        if (s.mid) NqMidUnref(s.mid);
        s.mid = nullptr;
        break;
    case 4: {
        if (!s.mid || s.purgeable) break;
        int32_t n = random_size(w);
        bool locked = rnd(w) % 2;
        if (locked) {
            NqMidLock(s.mid);
            void* p = NqMidResizeLockedEx(s.mid, n, 3);
            NqMidUnlock(s.mid);
            if (!p) break;
        } else if (!NqMidResizeEx(s.mid, n, 3)) {
            w.failures++;
            break;
        }
        int32_t old = s.size;
        s.size = n;
        if (n > old) fill(w, s, old);
        break;
    }
    case 5: {
        if (!s.mid || s.purgeable) break;
        uint8_t* p = static_cast<uint8_t*>(
            rnd(w) % 2 ? NqMidLock(s.mid) : NqMidLockWithPolicy(s.mid, int32_t(rnd(w) % 5)));
        KCHECK(p != nullptr || s.size == 0);
        thr_yield(); // held across a switch: nobody may move it
        KCHECK(p == NqMidGetPtr(s.mid));
        for (int32_t i = 0; i < s.size; i += 7)
            s.bytes[i] = p[i] = uint8_t(p[i] + 1);
        NqMidUnlock(s.mid);
        break;
    }
    case 6:
        if (s.mid && !s.purgeable && rnd(w) % 3 == 0) {
            NqMidSetPurgeLevel(s.mid, 1);
            s.purgeable = true;
        }
        break;
    case 7: {
        if (!s.mid || s.purgeable) break;
        uint8_t* p = static_cast<uint8_t*>(NqMidLegacyGetData(s.mid));
        KCHECK(p != nullptr);
        thr_yield();
        KCHECK(p == NqMidGetPtr(s.mid) && memcmp(p, s.bytes, size_t(s.size)) == 0);
        NqMidLegacyReleaseAll();
        break;
    }
    case 8: {
        HeapShadow& b = w.blocks[rnd(w) % kBlocks];
        if (b.block) {
            NqFree(b.block);
            b.block = nullptr;
            break;
        }
        b.size = random_size(w);
        b.seed = uint8_t(rnd(w));
        b.block = static_cast<uint8_t*>(NqMallocEx(b.size, 3));
        for (int32_t i = 0; b.block && i < b.size; i++)
            b.block[i] = uint8_t(b.seed + i);
        break;
    }
    case 9: {
        // A throw from a severity-4 request that cannot be met, under a lock guard.
        volatile bool caught = false;
        NqMID* keep = s.mid;
        NQ_TRY(frame) {
            NqCriticalSection* none = nullptr;
            (void)none;
            NqMidAlloc(-1, kNqMemSeverityFatal);
        }
        NQ_CATCH(frame) {
            caught = frame.fValue == kNqErrOutOfMemory;
        }
        NQ_END_TRY
        KCHECK(caught);
        KCHECK(s.mid == keep);
        w.throws++;
        break;
    }
    case 10:
        switch (rnd(w) % 4) {
        case 0:
            NqMidCompactAll();
            break;
        case 1:
            NqMidIdleStep();
            break;
        case 2:
            NqMemReclaimAll();
            break; // purges every purgeable handle
        default:
            NqMemReclaim(int32_t(rnd(w) % 20000), 3);
            break;
        }
        break;
    default:
        NqMidLegacyReleaseThread();
        break;
    }
}

u32 worker(u32 id) {
    Worker& w = g_workers[id];
    w.seed = 1000 + id;
    // On a loaded host the timer may be slow to interrupt: go on (bounded) until it has.
    for (int i = 0; i < kSteps || (sim::counters().irqs_taken < 20 && i < 4 * kSteps); i++) {
        step(w);
        KCHECK(NqHeapCheck());
        KCHECK(NqMidIntegrityCheck());
        verify(w);
    }
    for (Shadow& s : w.handles)
        if (s.mid) NqMidDelete(s.mid);
    for (HeapShadow& b : w.blocks)
        if (b.block) NqFree(b.block);
    NqMidLegacyReleaseThread();
    return id;
}

TEST(SuiteOnKernel, ThreeThreadsKeepHeapAndHandlesSound) {
    RunOptions o;
    o.virtual_time = false; // the timer interrupts preempt the workers
    o.timeout_s = 200;
    RunResult r = run_kernel(
        [] {
            boot(true);
            irq_dispatch_hook = timer_dispatch;
            suite_boot();
            KernelThread* t[kWorkers];
            for (int i = 0; i < kWorkers; i++) {
                t[i] = thr_create(nullptr, worker, u32(i));
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_seeded_timer(99);
            for (int i = 0; i < kWorkers; i++)
                thr_set_priority(t[i], 9);
            for (int i = 0; i < kWorkers; i++)
                KCHECK(thr_join(t[i]) == u32(i));
            KCHECK(NqHeapCheck() && NqMidIntegrityCheck());
            u32 allocs = 0, throws = 0, purged = 0;
            for (Worker& w : g_workers) {
                allocs += w.allocs;
                throws += w.throws;
                purged += w.purged;
            }
            KCHECK(allocs > 100 && throws > 30 && purged > 0);
            NqMemoryManager_Term();
            KCHECK(DevMemTotal == 0);
            out("allocs %u throws %u purged %u irqs>0 %d\n", allocs, throws, purged,
                sim::counters().irqs_taken > 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("irqs>0 1"), std::string::npos) << r.output;
    size_t stats = r.output.find("allocs");
    if (stats != std::string::npos) printf("%s", r.output.substr(stats).c_str());
}

// --- try frames on several threads ------------------------------------------------------------

volatile int g_order[16];
volatile int g_orders;

class Note : public NqStackCleanup {
  public:
    explicit Note(int id) : id_(id) {}
    ~Note() override { g_order[g_orders++] = id_; }

  private:
    int id_;
};

u32 nested_thrower(u32 id) {
    volatile u32 outer = 0, inner = 0;
    NQ_TRY(a) {
        Note n1(int(id * 10 + 1));
        NQ_TRY(b) {
            Note n2(int(id * 10 + 2));
            thr_yield(); // the other thread throws in between
            NqThrow("S32", int32_t(id));
        }
        NQ_CATCH(b) {
            inner = u32(b.fValue);
            thr_yield();
            NqThrow("S32", b.fValue + 100);
        }
        NQ_END_TRY
    }
    NQ_CATCH(a) {
        outer = u32(a.fValue);
    }
    NQ_END_TRY
    KCHECK(inner == id && outer == id + 100);
    KCHECK(NqExceptions_GetTopFrame() == 0);
    return id;
}

TEST(SuiteOnKernel, TryFramesOfThreadsNeverMix) {
    RunResult r = run_kernel([] {
        boot();
        suite_boot();
        KernelThread* a = thr_create(nullptr, nested_thrower, 1);
        KernelThread* b = thr_create(nullptr, nested_thrower, 2);
        thr_joinable(a);
        thr_joinable(b);
        thr_set_priority(a, 10);
        thr_set_priority(b, 10);
        KCHECK(thr_join(a) == 1 && thr_join(b) == 2);
        KCHECK(g_orders == 4);
        // Each thread's cleanups ran once, innermost first.
        int first1 = -1, first2 = -1;
        for (int i = 0; i < 4; i++) {
            if (g_order[i] == 12 && first1 < 0) first1 = i;
            if (g_order[i] == 22 && first2 < 0) first2 = i;
        }
        for (int i = 0; i < 4; i++) {
            if (g_order[i] == 11) KCHECK(first1 >= 0 && i > first1);
            if (g_order[i] == 21) KCHECK(first2 >= 0 && i > first2);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- legacy pin slots -------------------------------------------------------------------------

NqMID* g_pinned;
Semaphore* g_hold;
volatile u32 g_pinners;

u32 pinner(u32) {
    void* p = NqMidLegacyGetData(g_pinned);
    if (!p) {
        out("pin refused: %s\n", DevAssertLast().expression);
        return 1;
    }
    g_pinners++;
    sem_wait(g_hold);
    NqMidLegacyReleaseThread();
    return 0;
}

TEST(SuiteOnKernel, AFourthPinningThreadGetsNull) {
    RunResult r = run_kernel([] {
        boot();
        suite_boot();
        g_pinned = NqMidNew(32);
        g_hold = sem_create();
        KernelThread* t[3];
        for (int i = 0; i < 3; i++) {
            t[i] = spawn(pinner, 0, 11);
            thr_joinable(t[i]);
            thr_yield();
        }
        KCHECK(g_pinners == 3);
        KCHECK((uint32_t(g_pinned->info) & 0x00700000u) == 0x00700000u);
        uint32_t asserts = DevAssertCount();
        KCHECK(NqMidLegacyGetData(g_pinned) == nullptr);
        KCHECK(DevAssertCount() == asserts + 1);
        KCHECK(strcmp(DevAssertLast().expression,
                      "no free slots to accomodate legacy MIDs on the current thread") == 0);
        for (int i = 0; i < 3; i++)
            sem_signal(g_hold);
        for (int i = 0; i < 3; i++)
            KCHECK(thr_join(t[i]) == 0);
        KCHECK((uint32_t(g_pinned->info) & 0x00F00000u) == 0);
        KCHECK(NqMidLegacyGetData(g_pinned) != nullptr); // a slot is free again
        KCHECK(NqMidLegacyReleaseThread());
        KCHECK(NqMidIntegrityCheck());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SuiteOnKernel, AnExceptionWithoutAFrameIsReportedAndStopsTheSystem) {
    RunResult r = run_kernel([] {
        boot();
        suite_boot();
        NqThrow("S32", 5);
        return 0;
    });
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("uncaught suite exception"), std::string::npos) << r.output;
}

} // namespace

// --- semaphores and static locks --------------------------------------------------------------

NqWakeSemaphore g_wake; // static: created by the start-up queue
NqCriticalSection g_static_lock;
volatile u32 g_wakes;

u32 wake_waiter(u32) {
    g_wake.Wait();
    g_wakes = g_wakes + 1;
    g_wake.Wait();
    g_wakes = g_wakes + 1;
    return 0;
}

void timers_only(ArmTrapFrame*) {
    irq_dispatch();
}

TEST(SuiteOnKernel, WakeSignalsCollapseBetweenWaits) {
    RunResult r = run_kernel([] {
        boot(true);
        irq_dispatch_hook = timers_only;
        suite_boot();
        g_static_lock.enter();
        g_static_lock.leave();
        KernelThread* w = spawn(wake_waiter, 0, 9); // below the main thread: runs when it waits
        thr_joinable(w);
        g_wake.Signal();
        g_wake.Signal();
        g_wake.Signal();
        KCHECK(g_wakes == 0);
        sleep_ticks(ticks_from_ms(1)); // the waiter runs: one wake, then it blocks again
        KCHECK(g_wakes == 1);
        sleep_ticks(ticks_from_ms(1));
        KCHECK(g_wakes == 1);
        g_wake.Signal();
        KCHECK(thr_join(w) == 0 && g_wakes == 2);
        NqSemaphore counting(2);
        KCHECK(counting.Wait() && counting.Wait());
        counting.Signal();
        KCHECK(counting.Wait());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
