// The event module on kernel threads: three Java-side threads post keys and timers through the
// legacy events while the loop thread dispatches and the device timer fires; and a seeded stress
// of events with every kind of parameter from four threads to sinks of four contexts that die
// meanwhile, checked against a shadow of what each poster sent.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

void suite_boot() {
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
}

void suite_halt() {
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    NqMemoryManager_Term();
}


// --- three posting threads --------------------------------------------------------------------

constexpr int kPosters = 3;
// Each poster presses at least kPresses keys, and goes on until the timer has interrupted once,
// so a fast or a starved run still proves preemption.
constexpr int kPresses = 150, kPressesMost = 3000;
constexpr int kFirstKey = 1000; // clear of the keys that are normalised

volatile u32 g_running;
// Per key: downs and ups seen in order (a key-up before its key-down is an error).
volatile int g_down[kPosters][kPressesMost], g_up[kPosters][kPressesMost];
volatile int g_timer_events, g_order_errors;
int g_pressed[kPosters], g_timers_posted[kPosters];

class FrontSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kTimer_NqEvent) {
            g_timer_events++;
            return true;
        }
        int k = e->getFast16() - kFirstKey;
        int p = k / kPressesMost, i = k % kPressesMost;
        if (p < 0 || p >= kPosters) return false;
        if (e->getType() == kKey_NqEvent) {
            if (g_down[p][i] != g_up[p][i]) g_order_errors++;
            g_down[p][i]++;
        } else if (e->getType() == kKeyUp_NqEvent) {
            g_up[p][i]++;
            if (g_down[p][i] != g_up[p][i]) g_order_errors++;
        }
        return true;
    }
};

u32 g_front;

u32 key_poster(u32 p) {
    int i = 0;
    for (; i < kPressesMost && (i < kPresses || sim::counters().irqs_taken == 0); i++) {
        int32_t key = int32_t(kFirstKey + p * kPressesMost + i);
        KCHECK(DevPostLegacyEvent(1, key) == 0);
        thr_yield();
        KCHECK(DevPostLegacyEvent(43, key) == 0);
        if (i % 10 == 0) {
            KCHECK(NqEvent::PostTimer(int32_t(1 + i % 4), g_front) != 0);
            g_timers_posted[p]++;
        }
        thr_yield();
    }
    g_pressed[p] = i;
    g_running = g_running - 1;
    return p;
}

TEST(EventsOnKernel, ThreePostersTheLoopAndTheDeviceTimer) {
    RunOptions o;
    o.virtual_time = false; // the timer interrupts preempt the posters
    o.timeout_s = 200;
    RunResult r = run_kernel(
        [] {
            boot(true);
            irq_dispatch_hook = timer_dispatch;
            suite_boot();
            gDevLegacyEventsEnabled = 1;
            DevTimerStart();
            FrontSink* front = new FrontSink;
            g_front = front->getSinkID();
            NqEvent::SetReceiver(kFrontApp_Receiver, g_front);
            g_running = kPosters;
            KernelThread* t[kPosters];
            for (int i = 0; i < kPosters; i++) {
                t[i] = thr_create(nullptr, key_poster, u32(i));
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_seeded_timer(7);
            for (int i = 0; i < kPosters; i++)
                thr_set_priority(t[i], 10);
            // The loop: dispatch until the posters are done, nothing waits and no timer is left.
            u64 deadline = sim::ticks() + ticks_from_ms(20000);
            while ((g_running || gMsgCount || NqTimer_Count()) && sim::ticks() < deadline)
                if (!NqEvent_DispatchOne()) thr_yield();
            for (int i = 0; i < kPosters; i++)
                KCHECK(thr_join(t[i]) == u32(i));
            KCHECK(gMsgCount == 0 && NqTimer_Count() == 0);
            KCHECK(g_order_errors == 0);
            int timers = 0;
            for (int p = 0; p < kPosters; p++) {
                for (int i = 0; i < kPressesMost; i++)
                    KCHECK(g_down[p][i] == (i < g_pressed[p]) && g_up[p][i] == (i < g_pressed[p]));
                timers += g_timers_posted[p];
            }
            KCHECK(g_timer_events == timers);
            KCHECK(NqEvent_HeldKeyCount() == 0);
            DevTimerStop();
            gDevLegacyEventsEnabled = 0;
            front->Release();
            suite_halt();
            KCHECK(DevMemTotal == 0);
            out("timers %d irqs>0 %d\n", g_timer_events, sim::counters().irqs_taken > 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("irqs>0 1"), std::string::npos) << r.output;
}

// --- the seeded stress ------------------------------------------------------------------------

constexpr int kStressPosters = 4;
constexpr int kContexts = 4;
constexpr int kSinksPerContext = 5;
// Each poster posts at least kEventsEach, and goes on until the timer has interrupted once.
constexpr int kEventsEach = 300, kEventsMost = 3000;

struct Rng {
    u32 s;
    u32 next() {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
};

volatile u32 g_ids[kContexts][kSinksPerContext]; // published by the loop, read by the posters
volatile int g_stress_running;
volatile int32_t g_objects_alive;

// What each poster sent, per context, in posting order.
struct PosterShadow {
    u16 seq[kContexts][kEventsMost];
    int count[kContexts];
};
PosterShadow g_shadow[kStressPosters];
// What the loop saw: per context, the (poster, seq) words in dispatch order, and per event its
// report and whether a handler got it.
u32 g_log[kContexts][kStressPosters * kEventsMost];
int g_logged[kContexts];
u8 g_reports[kStressPosters][kEventsMost];
u8 g_handled[kStressPosters][kEventsMost];
u32 g_posted_each[kStressPosters];
int g_bad_params;

class Tracked : public NqRefCnt {
  public:
    Tracked() { DevAtomicAdd(&g_objects_alive, 1); }
    ~Tracked() override { DevAtomicAdd(&g_objects_alive, -1); }
};

void stress_result(NqEvent* e, int32_t result) {
    u32 word = e->getFast32();
    u32 p = word >> 16, seq = word & 0xFFFF;
    if (p >= kStressPosters || seq >= kEventsMost) {
        g_bad_params++;
        return;
    }
    int ctx = NqEventSink::IDToAppCtx(e->getSinkID());
    g_log[ctx][g_logged[ctx]++] = word;
    g_reports[p][seq]++;
    if ((result == 0) != (g_handled[p][seq] == 1)) g_bad_params++;
}

// Every parameter reads back as the poster wrote it.
bool params_intact(NqEvent* e) {
    u32 word = e->getFast32();
    int32_t v = 0;
    bool b = false;
    const char* s = e->findString("text");
    NqMID* mid = e->findMid("mid");
    NqEvent* inner = e->findEvent("inner");
    NqMetaData* md = e->findMetaData("list");
    int32_t count = 0;
    const int32_t* scalars = nullptr;
    void* ptr = nullptr;
    bool ok = e->findInt("word", &v) && u32(v) == word && e->findBool("even", &b) &&
              b == ((word & 1) == 0) && s && strlen(s) == 5 + (word & 7) &&
              e->findRefCnt("obj") != nullptr && mid && NqMidGetSize(mid) == 4 &&
              *static_cast<u32*>(NqMidGetPtr(mid)) == ~word && inner &&
              inner->getFast32() == word && md && md->findInt("w", &v) && u32(v) == word &&
              e->findScalar("scalars", &v, &count, &scalars) && count == 3 &&
              scalars[2] == int32_t(word << 4) && e->findPtr("ptr", &ptr) &&
              ptr == reinterpret_cast<void*>(uintptr_t(word));
    return ok;
}

class StressSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        u32 word = e->getFast32();
        u32 p = word >> 16, seq = word & 0xFFFF;
        if (p >= kStressPosters || seq >= kEventsMost || !params_intact(e)) {
            g_bad_params++;
            return false;
        }
        g_handled[p][seq]++;
        return true;
    }
};

NqEvent* stress_event(u32 target, u32 word) {
    NqEvent* e = new NqEvent(kCustom_NqEvent, target);
    e->setFast32(word);
    NqEvent::SetPostResultProc(e, stress_result);
    e->addInt("word", int32_t(word));
    e->addBool("even", (word & 1) == 0);
    char text[16] = "abcdefghijkl";
    text[5 + (word & 7)] = 0;
    e->addString("text", text);
    Tracked* obj = new Tracked;
    e->addRefCnt("obj", obj);
    obj->Release(); // the event holds the only reference
    NqMID* mid = NqMidNew(4);
    *static_cast<u32*>(NqMidGetPtr(mid)) = ~word;
    e->addMid("mid", mid);
    NqMidUnref(mid);
    NqEvent* inner = new NqEvent(kCmd_NqEvent, 0);
    inner->setFast32(word);
    e->addEvent("inner", inner);
    NqMetaData* md = new NqMetaData();
    md->addInt("w", int32_t(word));
    e->addMetaData("list", md);
    int32_t scalars[3] = {int32_t(word << 2), int32_t(word << 3), int32_t(word << 4)};
    e->addScalarArray("scalars", 3, scalars);
    e->addPtr("ptr", reinterpret_cast<void*>(uintptr_t(word)));
    return e;
}

u32 stress_poster(u32 p) {
    Rng rng{0xC0DE + p * 7919};
    PosterShadow& sh = g_shadow[p];
    u32 seq = 0;
    for (; seq < kEventsMost && (seq < kEventsEach || sim::counters().irqs_taken == 0); seq++) {
        while (gMsgCount > 150)
            thr_yield(); // let the loop keep up
        int ctx = int(rng.next() % kContexts);
        u32 id = g_ids[ctx][rng.next() % kSinksPerContext];
        NqEvent* e = stress_event(id, p << 16 | seq);
        // Recorded before the post: the loop may dispatch it at once.
        sh.seq[ctx][sh.count[ctx]++] = u16(seq);
        NqEvent::Post(e);
        if (rng.next() % 3 == 0) thr_yield();
    }
    g_posted_each[p] = seq;
    DevAtomicAdd(reinterpret_cast<volatile int32_t*>(&g_stress_running), -1);
    return p;
}

TEST(EventsOnKernel, SeededStressEveryEventReportedOnceInPostingOrder) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 250;
    RunResult r = run_kernel(
        [] {
            boot(true);
            irq_dispatch_hook = timer_dispatch;
            suite_boot();
            NqEventQ* queues[kContexts] = {NqEvent_SystemQueue()};
            for (int c = 1; c < kContexts; c++)
                queues[c] = new NqEventQ(c);
            StressSink* sinks[kContexts][kSinksPerContext];
            for (int c = 0; c < kContexts; c++) {
                NqSetCurrAppCtx(c);
                for (int k = 0; k < kSinksPerContext; k++) {
                    sinks[c][k] = new StressSink;
                    g_ids[c][k] = sinks[c][k]->getSinkID();
                }
            }
            g_stress_running = kStressPosters;
            KernelThread* t[kStressPosters];
            for (int i = 0; i < kStressPosters; i++) {
                t[i] = thr_create(nullptr, stress_poster, u32(i));
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_seeded_timer(7);
            for (int i = 0; i < kStressPosters; i++)
                thr_set_priority(t[i], 10);
            // The loop: each round dispatches one event of every context; now and then a sink
            // dies and a new one takes its place (with a new id).
            Rng rng{4242};
            int deaths = 0;
            u64 deadline = sim::ticks() + ticks_from_ms(60000);
            while ((g_stress_running || gMsgCount) && sim::ticks() < deadline) {
                int n = 0;
                for (int c = 0; c < kContexts; c++)
                    n += NqEvent_DispatchFrom(queues[c]);
                if (rng.next() % 4 == 0) {
                    int c = int(rng.next() % kContexts), k = int(rng.next() % kSinksPerContext);
                    NqSetCurrAppCtx(c);
                    sinks[c][k]->Release();
                    sinks[c][k] = new StressSink;
                    g_ids[c][k] = sinks[c][k]->getSinkID();
                    deaths++;
                }
                if (!n) thr_yield();
            }
            for (int i = 0; i < kStressPosters; i++)
                KCHECK(thr_join(t[i]) == u32(i));
            KCHECK(gMsgCount == 0);
            KCHECK(g_bad_params == 0);
            int dead = 0, handled = 0;
            for (int p = 0; p < kStressPosters; p++)
                for (u32 s = 0; s < kEventsMost; s++) {
                    KCHECK(g_reports[p][s] == (s < g_posted_each[p])); // exactly once
                    if (s >= g_posted_each[p]) continue;
                    handled += g_handled[p][s];
                    dead += g_handled[p][s] == 0;
                }
            // Per context, each poster's events came out in the order it posted them.
            for (int c = 0; c < kContexts; c++)
                for (int p = 0; p < kStressPosters; p++) {
                    int j = 0;
                    for (int i = 0; i < g_logged[c]; i++) {
                        if ((g_log[c][i] >> 16) != u32(p)) continue;
                        KCHECK(j < g_shadow[p].count[c]);
                        KCHECK((g_log[c][i] & 0xFFFF) == g_shadow[p].seq[c][j]);
                        j++;
                    }
                    KCHECK(j == g_shadow[p].count[c]);
                }
            KCHECK(g_objects_alive == 0); // every event's object went with its event
            KCHECK(deaths > 50 && dead > 0 && handled > dead);
            for (int c = 0; c < kContexts; c++) {
                NqSetCurrAppCtx(c);
                for (int k = 0; k < kSinksPerContext; k++)
                    sinks[c][k]->Release();
            }
            NqSetCurrAppCtx(0);
            for (int c = 1; c < kContexts; c++)
                delete queues[c];
            KCHECK(DevAssertCount() == 0);
            KCHECK(NqHeapCheck() && NqMidIntegrityCheck());
            suite_halt();
            KCHECK(DevMemTotal == 0);
            out("handled %d dead %d deaths %d irqs>0 %d\n", handled, dead, deaths,
                sim::counters().irqs_taken > 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("irqs>0 1"), std::string::npos) << r.output;
    size_t stats = r.output.find("handled");
    if (stats != std::string::npos) printf("%s", r.output.substr(stats).c_str());
}

} // namespace
