// The applications' locks on kernel threads, preempted by a seeded timer: four threads take
// and give back contexts and register and dispatch global handlers at once, each keeping its
// own current context; and three posting threads feed three containers (and broadcast and
// search the container list) while the loop thread runs dispatch passes, which give each
// container at most one event per pass, newest container first, every poster's events in the
// order it posted them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/nq_skin.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

void suite_boot() {
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqAppCtx_Start();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqImageService_Start(); // the skin's pictures, as the suite's start gives them
}

void suite_halt() {
    NqImageService_Stop();
    NqEventHandler_Stop();
    NqAppCtx_Stop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    NqUISkin::Shutdown();
    NqMemoryManager_Term();
}

// --- contexts and handlers from four threads ---------------------------------------------------

constexpr int kThreads = 4, kEach = 7, kRounds = 300;
volatile int g_rounds[kThreads];
volatile int g_taken[kThreads][kEach];
volatile int g_owner[NQ_MAX_APPS];
volatile int g_handled, g_wrong_context, g_shared_context;
volatile u32 g_seen_contexts;

bool count_proc(int32_t verb, const char*, void* user, NqEvent* e) {
    if (verb != NqEventHandler::kHandle_Verb) return false;
    if (reinterpret_cast<uintptr_t>(user) != e->getFast32()) return false;
    g_handled = g_handled + 1;
    delete e;
    return true;
}

// Each round takes seven contexts (no other thread may hold one of them meanwhile), makes each
// current in turn across a yield, dispatches to its own handlers and gives them back.
u32 context_taker(u32 t) {
    char name[16];
    // At least kRounds, and on until the timer has interrupted once (a fast or starved run).
    int round = 0;
    for (; round < kRounds * 100 && (round < kRounds || sim::counters().irqs_taken == 0); round++) {
        for (int k = 0; k < kEach; k++) {
            int ctx = NqAllocAppCtx();
            KCHECK(ctx != INVALID_APP_CTX && ctx != 0);
            if (g_owner[ctx] != -1) g_shared_context = g_shared_context + 1;
            g_owner[ctx] = int(t);
            g_seen_contexts = g_seen_contexts | (1u << ctx);
            g_taken[t][k] = ctx;
            NqSetCurrAppCtx(ctx);
            snprintf(name, sizeof name, "t%u-%d", t, k);
            if (round == 0)
                KCHECK(NqEventHandler::Register(name, count_proc,
                                                reinterpret_cast<void*>(uintptr_t(t)),
                                                NqEventHandler::kGlobal_Search));
            if (k % 3 == 0) thr_yield();
            if (NqGetCurrAppCtx() != ctx) g_wrong_context = g_wrong_context + 1;
            NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
            e->setFast32(t);
            KCHECK(NqEventHandler::Dispatch(name, e, NqEventHandler::kGlobal_Search));
        }
        NqSetCurrAppCtx(0);
        for (int k = 0; k < kEach; k++) {
            g_owner[g_taken[t][k]] = -1;
            NqFreeAppCtx(g_taken[t][k]);
        }
        thr_yield();
    }
    g_rounds[t] = round;
    return t;
}

TEST(AppsOnKernel, ThreadsTakeDistinctContextsAndKeepTheirOwnCurrentOne) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 200;
    RunResult r = run_kernel(
        [] {
            boot(true);
            irq_dispatch_hook = timer_dispatch;
            suite_boot();
            for (volatile int& o : g_owner)
                o = -1;
            KernelThread* t[kThreads];
            for (int i = 0; i < kThreads; i++) {
                t[i] = thr_create(nullptr, context_taker, u32(i));
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_seeded_timer(11);
            for (int i = 0; i < kThreads; i++)
                thr_set_priority(t[i], 10);
            for (int i = 0; i < kThreads; i++)
                KCHECK(thr_join(t[i]) == u32(i));
            u32 seen = g_seen_contexts;
            KCHECK(g_shared_context == 0);
            KCHECK((seen & 1) == 0 && (seen >> 29) == 0); // context 0 never, at most 28 at once
            KCHECK(NqAppCtx_IdMap() == 1);
            KCHECK(g_wrong_context == 0);
            int rounds = 0;
            for (int i = 0; i < kThreads; i++)
                rounds += g_rounds[i];
            KCHECK(g_handled == kEach * rounds && rounds >= kThreads * kRounds);
            KCHECK(NqEventHandler::IsRegistered("t3-6", NqEventHandler::kGlobal_Search));
            KCHECK(DevAssertCount() == 0);
            suite_halt();
            KCHECK(DevMemTotal == 0);
            out("contexts %x irqs>0 %d\n", seen, sim::counters().irqs_taken > 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("irqs>0 1"), std::string::npos) << r.output;
}

// --- containers fed by three threads -------------------------------------------------------------

// Each poster posts at least kPostsEach, and goes on (below the 16-bit sequence's end) until the
// timer has interrupted at least once, so a fast or a starved run still proves preemption.
constexpr int kContainers = 3, kPosters = 3, kPostsEach = 2000, kPostsMost = 60000;
volatile int g_posted[kPosters];
volatile u32 g_app_ids[kContainers];
volatile u32 g_running, g_pass;
volatile int g_next[kContainers][kPosters]; // the next sequence number each expects
volatile int g_order_errors, g_twice_in_a_pass, g_newest_errors, g_delivered;
volatile u32 g_last_pass[kContainers];
volatile int g_last_served_in_pass = -1;

class CountingApp : public NqApplication {
  public:
    explicit CountingApp(int index) : NqApplication(0), fIndex(index) {}
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return NqApplication::HandleEvent(e);
        u32 v = e->getFast32();
        int p = int(v >> 16), seq = int(v & 0xFFFF);
        if (p >= kPosters || seq != g_next[fIndex][p]) g_order_errors = g_order_errors + 1;
        if (p < kPosters) g_next[fIndex][p] = seq + 1;
        if (g_last_pass[fIndex] == g_pass) g_twice_in_a_pass = g_twice_in_a_pass + 1;
        g_last_pass[fIndex] = g_pass;
        // Newest first: within a pass the indexes served fall.
        if (g_last_served_in_pass >= 0 && fIndex >= g_last_served_in_pass)
            g_newest_errors = g_newest_errors + 1;
        g_last_served_in_pass = fIndex;
        g_delivered = g_delivered + 1;
        return true;
    }
    int fIndex;
};

volatile int g_making;
NqApplication* counting_factory() {
    return new CountingApp(g_making);
}

u32 container_poster(u32 p) {
    int i = 0;
    for (; i < kPostsMost && (i < kPostsEach || sim::counters().irqs_taken == 0); i++) {
        for (int c = 0; c < kContainers; c++) {
            NqEvent* e = new NqEvent(kCustom_NqEvent, g_app_ids[c]);
            e->setFast32((p << 16) | u32(i));
            NqEvent::Post(e);
        }
        if (i % 10 == 0) {
            NqEvent probe(kHook_NqEvent, 0);
            NqAppContainerList::Broadcast(&probe);
            KCHECK(NqAppContainerList::CountByName("counted") == kContainers);
        }
        thr_yield();
    }
    g_posted[p] = i;
    g_running = g_running - 1;
    return p;
}

TEST(AppsOnKernel, PostersFeedContainersWhileTheLoopRunsPasses) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 250;
    RunResult r = run_kernel(
        [] {
            boot(true);
            irq_dispatch_hook = timer_dispatch;
            suite_boot();
            uint32_t acs[kContainers];
            for (int c = 0; c < kContainers; c++) {
                g_making = c;
                acs[c] = NqAppContainer::Create("counted", counting_factory);
                KCHECK(acs[c] != 0);
                g_app_ids[c] = NqAppContainerList::ACToAppID(acs[c]);
                NqSetCurrAppCtx(0);
            }
            // What the containers posted themselves while they were built.
            while (NqAppContainerList::DispatchAll() || NqEvent_DispatchOne()) {
            }
            g_running = kPosters;
            KernelThread* t[kPosters];
            for (int i = 0; i < kPosters; i++) {
                t[i] = thr_create(nullptr, container_poster, u32(i));
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_seeded_timer(23);
            for (int i = 0; i < kPosters; i++)
                thr_set_priority(t[i], 10);
            int passes = 0;
            u64 deadline = sim::ticks() + ticks_from_ms(60000);
            while ((g_running || gMsgCount) && sim::ticks() < deadline) {
                g_pass = g_pass + 1;
                g_last_served_in_pass = -1;
                int n = NqAppContainerList::DispatchAll();
                KCHECK(n <= kContainers);
                passes++;
                n += NqEvent_DispatchOne();
                if (!n) thr_yield();
            }
            for (int i = 0; i < kPosters; i++)
                KCHECK(thr_join(t[i]) == u32(i));
            int posted = 0;
            for (int p = 0; p < kPosters; p++)
                posted += g_posted[p];
            KCHECK(g_delivered == kContainers * posted);
            for (int c = 0; c < kContainers; c++)
                for (int p = 0; p < kPosters; p++)
                    KCHECK(g_next[c][p] == g_posted[p] && g_posted[p] >= kPostsEach);
            KCHECK(g_order_errors == 0 && g_twice_in_a_pass == 0 && g_newest_errors == 0);
            for (int c = kContainers - 1; c >= 0; c--)
                NqEvent::PostTo(new NqEvent(kACClose_EventType, acs[c]), acs[c]);
            while (NqAppContainerList::DispatchAll()) {
            }
            KCHECK(NqAppContainerList::IsEmpty());
            KCHECK(NqAppCtx_IdMap() == 1);
            KCHECK(gMsgCount == 0);
            KCHECK(DevAssertCount() == 0);
            KCHECK(NqHeapCheck() && NqMidIntegrityCheck());
            suite_halt();
            KCHECK(DevMemTotal == 0);
            out("passes %d irqs>0 %d\n", passes, sim::counters().irqs_taken > 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("irqs>0 1"), std::string::npos) << r.output;
    size_t stats = r.output.find("passes");
    if (stats != std::string::npos) printf("%s", r.output.substr(stats).c_str());
}

// --- launches asked for by other threads ---------------------------------------------------------

constexpr int kAskers = 2, kLaunchesEach = 12;
volatile u32 g_askers_running;
volatile int g_bad_front;

// Asker 0 posts launches, asker 1 asks the front to quit (any thread may); both read the
// launcher meanwhile, and ask it about the magic application, which reads the container list:
// a container's end takes the two locks the other way round on the loop thread.
// Reads the front while the loop serves the launcher.
void read_front() {
    uint32_t front = NqAppLauncher::GetFrontACID();
    if (front == 0 || NqAppLauncher::GetAppName(front) == nullptr) g_bad_front = g_bad_front + 1;
    if (NqAppLauncher::IsMagicApp(NqAppLauncher::GetFrontAppID())) g_bad_front = g_bad_front + 1;
    thr_yield();
}

u32 launch_asker(u32 a) {
    for (int i = 0; i < kLaunchesEach; i++) {
        if (a == 0)
            NqAppLauncher::Launch("bsettings", false, nullptr);
        else if (i % 2)
            NqAppLauncher::RequestQuitFront();
        for (int k = 0; k < 100; k++)
            read_front();
    }
    // The reads go on until the timer has interrupted once (a fast or starved run).
    for (int k = 0; k < 1000000 && sim::counters().irqs_taken == 0; k++)
        read_front();
    g_askers_running = g_askers_running - 1;
    return a;
}

TEST(AppsOnKernel, OtherThreadsLaunchWhileTheLoopServesTheLauncher) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 250;
    RunResult r = run_kernel(
        [] {
            boot(true);
            irq_dispatch_hook = timer_dispatch;
            suite_boot();
            NqService_Start();
            NqAppLauncher::Create();
            NqAppLauncher::Start();
            while (NqEvent_Step() == 0) {
            }
            g_askers_running = kAskers;
            KernelThread* t[kAskers];
            for (int i = 0; i < kAskers; i++) {
                t[i] = thr_create(nullptr, launch_asker, u32(i));
                KCHECK(!is_error_ptr(t[i]) && thr_joinable(t[i]) == 0);
            }
            start_seeded_timer(31);
            for (int i = 0; i < kAskers; i++)
                thr_set_priority(t[i], 10);
            u64 deadline = sim::ticks() + ticks_from_ms(60000);
            while ((g_askers_running || gMsgCount) && sim::ticks() < deadline)
                if (NqEvent_Step()) thr_yield();
            for (int i = 0; i < kAskers; i++)
                KCHECK(thr_join(t[i]) == u32(i));
            KCHECK(g_bad_front == 0);
            // Every launch made one container and every quit ended one; each running one is
            // stacked once, the top in front.
            int32_t running = NqAppLauncher::CountInstances("bsettings");
            KCHECK(running >= kLaunchesEach - kLaunchesEach / 2 && running <= kLaunchesEach);
            uint32_t ids[64];
            int32_t stacked = NqAppLauncher::GetStack(ids, 64);
            KCHECK(stacked == running);
            KCHECK(NqAppLauncher::GetFrontACID() ==
                   (stacked ? ids[stacked - 1] : NqAppLauncher::GetRootACID()));
            KCHECK(__builtin_popcount(NqAppCtx_IdMap()) == running + 3); // with 0, root, magic
            NqAppLauncher::QuitAllForShutdown();
            KCHECK(NqAppContainerList::IsEmpty());
            KCHECK(NqAppCtx_IdMap() == 1);
            NqAppLauncher::DestroyInstance();
            while (NqEvent_DispatchOne()) {
            }
            NqService_Stop();
            KCHECK(DevAssertCount() == 0);
            suite_halt();
            KCHECK(DevMemTotal == 0);
            out("irqs>0 %d\n", sim::counters().irqs_taken > 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("irqs>0 1"), std::string::npos) << r.output;
}

} // namespace
