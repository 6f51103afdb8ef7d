// Engine handles through the glue's memory manager beside glibc's malloc, realloc and free, on
// one trace of page-like sizes (16 to 2000 bytes): allocate, lock, write, unlock, resize and free,
// 100,000 steps. x_malloc is the glue's time over malloc's (the aim: at most 3).
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"

namespace {

const u32 kOps = bench_scale(100000u, 10000u);
constexpr u32 kSlots = 512;

struct Op {
    u32 slot;
    u32 size; // 0: free the slot
};
Op* g_trace;
double g_malloc_ns;

void make_trace() {
    g_trace = static_cast<Op*>(std::malloc(sizeof(Op) * kOps));
    u64 s = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return u32(s >> 11);
    };
    for (u32 i = 0; i < kOps; i++)
        g_trace[i] = {next() % kSlots, next() % 4 == 0 ? 0 : 16 + next() % 1985};
}

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

void report(benchmark::State& state, double spent, bool peer) {
    double per_run = spent / double(state.iterations());
    if (peer)
        g_malloc_ns = per_run;
    else if (g_malloc_ns > 0)
        state.counters["x_malloc"] = per_run / g_malloc_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kOps);
}

void BM_HostMalloc(benchmark::State& state) {
    void* live[kSlots] = {};
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 i = 0; i < kOps; i++) {
            const Op& op = g_trace[i];
            void*& p = live[op.slot];
            if (!op.size) {
                std::free(p);
                p = nullptr;
                continue;
            }
            p = p ? std::realloc(p, op.size) : std::malloc(op.size);
            if (!p) state.SkipWithError("allocation failed");
            static_cast<volatile u8*>(p)[op.size - 1] = 1;
        }
        for (void*& p : live) {
            std::free(p);
            p = nullptr;
        }
        spent += now_ns() - t0;
    }
    report(state, spent, true);
}
BENCHMARK(BM_HostMalloc)->Unit(benchmark::kMillisecond);

void BM_GlueHandles(benchmark::State& state) {
    NqMID* live[kSlots] = {};
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 i = 0; i < kOps; i++) {
            const Op& op = g_trace[i];
            NqMID*& m = live[op.slot];
            if (!op.size) {
                GlueMemFree(m);
                m = nullptr;
                continue;
            }
            if (m) {
                if (GlueMemResize(m, int32_t(op.size), kGlueMemTry) != 0)
                    state.SkipWithError("resize failed");
            } else {
                m = GlueMemAlloc(int32_t(op.size), kGlueMemTry);
                if (!m) state.SkipWithError("allocation failed");
            }
            static_cast<volatile u8*>(GlueMemLock(m))[op.size - 1] = 1;
            GlueMemUnlock(m);
        }
        for (NqMID*& m : live) {
            GlueMemFree(m);
            m = nullptr;
        }
        spent += now_ns() - t0;
    }
    report(state, spent, false);
}
BENCHMARK(BM_GlueHandles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_glue_mem [benchmark options]\n"
                   "Replays one trace of engine handles (16-2000 bytes) through malloc/realloc/free\n"
                   "and the glue's memory manager (alloc, lock, resize, unlock, free);\n"
                   "x_malloc is the glue's time over malloc's.\n"))
        return 0;
    make_trace();
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
