// The browser suite's heap and its movable handles beside the C library's malloc and free, on
// one allocation trace of suite-sized requests, in one run on the simulated handset. Each
// suite benchmark reports its time as a ratio to malloc's ("x_malloc").
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

const u32 kOps = bench_scale(100000u, 10000u);
constexpr u32 kSlots = 256;

struct Op {
    u32 slot;
    u32 size; // 0: free the slot
};
Op* g_trace;
double g_malloc_ns;

void make_trace() {
    g_trace = static_cast<Op*>(std::malloc(sizeof(Op) * kOps));
    u64 s = 88172645463325252ull;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return u32(s >> 11);
    };
    for (u32 i = 0; i < kOps; i++) {
        u32 k = next() % 100;
        u32 size = k < 80 ? next() % 128 + 1 : k < 97 ? next() % 1024 + 1 : next() % 8192 + 1;
        g_trace[i] = {next() % kSlots, (next() % 3 == 0) ? 0 : size};
    }
}

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

template <typename Alloc, typename Touch, typename Free>
void replay(benchmark::State& state, Alloc alloc, Touch touch, Free release, bool peer) {
    void* live[kSlots] = {};
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 i = 0; i < kOps; i++) {
            const Op& op = g_trace[i];
            void*& p = live[op.slot];
            if (p) {
                release(p);
                p = nullptr;
            }
            if (op.size) {
                p = alloc(op.size);
                if (!p) state.SkipWithError("allocation failed");
                touch(p, op.size);
            }
        }
        for (void*& p : live)
            if (p) {
                release(p);
                p = nullptr;
            }
        spent += now_ns() - t0;
    }
    double per_run = spent / double(state.iterations());
    if (peer)
        g_malloc_ns = per_run;
    else if (g_malloc_ns > 0)
        state.counters["x_malloc"] = per_run / g_malloc_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kOps);
}

void touch_plain(void* p, u32 n) {
    static_cast<volatile u8*>(p)[0] = 1;
    static_cast<volatile u8*>(p)[n - 1] = 1;
}

void BM_HostMalloc(benchmark::State& state) {
    replay(
        state, [](u32 n) { return std::malloc(n); }, touch_plain, [](void* p) { std::free(p); },
        true);
}
BENCHMARK(BM_HostMalloc)->Unit(benchmark::kMillisecond);

void BM_SuiteHeap(benchmark::State& state) {
    replay(
        state, [](u32 n) { return NqMallocEx(int32_t(n), 3); }, touch_plain,
        [](void* p) { NqFree(p); }, false);
}
BENCHMARK(BM_SuiteHeap)->Unit(benchmark::kMillisecond);

// A handle is allocated, locked to write its data and unlocked, as suite code does.
void BM_SuiteHandles(benchmark::State& state) {
    replay(
        state, [](u32 n) { return static_cast<void*>(NqMidAlloc(int32_t(n), 3)); },
        [](void* m, u32 n) {
            NqMID* mid = static_cast<NqMID*>(m);
            touch_plain(NqMidLock(mid), n);
            NqMidUnlock(mid);
        },
        [](void* m) { NqMidUnref(static_cast<NqMID*>(m)); }, false);
}
BENCHMARK(BM_SuiteHandles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_heap [benchmark options]\n"
                   "Replays one allocation trace through malloc/free, the browser suite's\n"
                   "heap (NqMallocEx/NqFree) and its handles (NqMidAlloc/NqMidUnref);\n"
                   "x_malloc is each suite benchmark's time over malloc's.\n"))
        return 0;
    make_trace();
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
