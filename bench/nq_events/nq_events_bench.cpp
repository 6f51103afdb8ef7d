// Events posted and dispatched through one context of the browser suite (post to the system
// queue, dispatch to a sink, free) beside the same hand-off through a host std::deque guarded
// by a mutex and a condition variable, in one run on the simulated handset. The suite
// benchmark reports its time per event as a ratio to the deque's ("x_deque").
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_support.h"

#include <time.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_heap.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

const u32 kBatch = 64;
const u32 kBatches = bench_scale(2000u, 50u);
double g_deque_ns;
volatile u32 g_handled;

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// The host side: a record like the event's, handed over through a locked deque.
struct HostEvent {
    virtual ~HostEvent() = default;
    u32 target, payload;
    u16 type, small;
};
struct HostSink {
    virtual bool Handle(HostEvent* e) {
        g_handled = g_handled + e->payload;
        return true;
    }
};

void BM_HostDeque(benchmark::State& state) {
    std::deque<HostEvent*> q;
    std::mutex m;
    std::condition_variable cv;
    HostSink sink;
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 b = 0; b < kBatches; b++) {
            for (u32 i = 0; i < kBatch; i++) {
                HostEvent* e = new HostEvent;
                e->target = 1;
                e->payload = i;
                e->type = 6;
                {
                    std::lock_guard<std::mutex> g(m);
                    q.push_back(e);
                }
                cv.notify_one();
            }
            for (u32 i = 0; i < kBatch; i++) {
                HostEvent* e;
                {
                    std::unique_lock<std::mutex> g(m);
                    cv.wait(g, [&] { return !q.empty(); });
                    e = q.front();
                    q.pop_front();
                }
                sink.Handle(e);
                delete e;
            }
        }
        spent += now_ns() - t0;
    }
    g_deque_ns = spent / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatches * kBatch);
}
BENCHMARK(BM_HostDeque)->Unit(benchmark::kMillisecond);

class BenchSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        g_handled = g_handled + e->getFast32();
        return true;
    }
};

void BM_SuiteEvents(benchmark::State& state) {
    BenchSink* sink = new BenchSink;
    uint32_t id = sink->getSinkID();
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 b = 0; b < kBatches; b++) {
            for (u32 i = 0; i < kBatch; i++) {
                NqEvent* e = new NqEvent(kCustom_NqEvent, id);
                e->setFast32(i);
                NqEvent::Post(e);
            }
            while (NqEvent_DispatchOne()) {
            }
        }
        spent += now_ns() - t0;
    }
    sink->Release();
    double per_run = spent / double(state.iterations());
    if (g_deque_ns > 0) state.counters["x_deque"] = per_run / g_deque_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatches * kBatch);
}
BENCHMARK(BM_SuiteEvents)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_events [benchmark options]\n"
                   "Posts batches of 64 events to one sink of the browser suite's system\n"
                   "context and dispatches them, beside the same hand-off through a host\n"
                   "std::deque with a mutex and a condition variable; x_deque is the\n"
                   "suite's time over the deque's.\n"))
        return 0;
    return bench_in_kernel(
        argc, argv,
        [] {
            kt::boot();
            NqInitObject::InitToLevel(1001);
            NqExceptions_Init();
            NqMemoryManager_Init();
            NqSetCurrAppCtx(0);
            NqEvent_Start();
        },
        600, NqEvent_Stop);
}
