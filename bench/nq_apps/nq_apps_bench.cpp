// The dispatch passes of the application containers: 31 containers, each with events queued
// for its application, served by NqAppContainerList::DispatchAll until idle, beside the same
// events to 31 sinks of the system context served by NqEvent_DispatchOne, in one run on the
// simulated handset. The pass reports its time as a ratio to the system queue's
// ("x_system_queue"): what the contexts cost.
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_support.h"

#include <time.h>

#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr int kTargets = 31;
const u32 kEventsEach = 8;
const u32 kRounds = bench_scale(400u, 20u);
double g_system_ns;
volatile u32 g_handled;

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

class CountingSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        g_handled = g_handled + e->getFast32();
        return true;
    }
};

class CountingApp : public NqApplication {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return NqApplication::HandleEvent(e);
        g_handled = g_handled + e->getFast32();
        return true;
    }
};

NqApplication* counting_app() {
    return new CountingApp;
}

void post_round(const uint32_t* targets) {
    for (u32 i = 0; i < kEventsEach; i++)
        for (int t = 0; t < kTargets; t++) {
            NqEvent* e = new NqEvent(kCustom_NqEvent, targets[t]);
            e->setFast32(i);
            NqEvent::Post(e);
        }
}

void BM_SystemQueue(benchmark::State& state) {
    CountingSink* sinks[kTargets];
    uint32_t ids[kTargets];
    for (int t = 0; t < kTargets; t++) {
        sinks[t] = new CountingSink;
        ids[t] = sinks[t]->getSinkID();
    }
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 r = 0; r < kRounds; r++) {
            post_round(ids);
            while (NqEvent_DispatchOne()) {
            }
        }
        spent += now_ns() - t0;
    }
    for (CountingSink* s : sinks)
        s->Release();
    g_system_ns = spent / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRounds * kEventsEach * kTargets);
}
BENCHMARK(BM_SystemQueue)->Unit(benchmark::kMillisecond);

void BM_DispatchAll(benchmark::State& state) {
    uint32_t acs[kTargets], apps[kTargets];
    for (int t = 0; t < kTargets; t++) {
        acs[t] = NqAppContainer::Create("bench", counting_app);
        apps[t] = NqAppContainerList::ACToAppID(acs[t]);
        NqSetCurrAppCtx(0);
    }
    while (NqAppContainerList::DispatchAll() || NqEvent_DispatchOne()) {
    }
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 r = 0; r < kRounds; r++) {
            post_round(apps);
            while (NqAppContainerList::DispatchAll()) {
            }
        }
        spent += now_ns() - t0;
    }
    for (uint32_t ac : acs)
        NqEvent::PostTo(new NqEvent(kACClose_EventType, ac), ac);
    while (NqAppContainerList::DispatchAll()) {
    }
    double per_run = spent / double(state.iterations());
    if (g_system_ns > 0) state.counters["x_system_queue"] = per_run / g_system_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRounds * kEventsEach * kTargets);
}
BENCHMARK(BM_DispatchAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_apps [benchmark options]\n"
                   "Queues 8 events for each of 31 application containers and serves them\n"
                   "with the container list's dispatch passes, beside the same events to 31\n"
                   "sinks of the system context served one at a time; x_system_queue is the\n"
                   "passes' time over the system queue's.\n"))
        return 0;
    return bench_in_kernel(
        argc, argv,
        [] {
            kt::boot();
            NqInitObject::InitToLevel(1001);
            NqExceptions_Init();
            NqMemoryManager_Init();
            NqAppCtx_Start();
            NqSetCurrAppCtx(0);
            NqEvent_Start();
            NqSysEvents_Start();
        },
        600, NqEvent_Stop);
}
