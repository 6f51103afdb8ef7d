// Round trips between two kernel threads: semaphore ping-pong within one group, with 10 and with
// 1000 other threads blocked meanwhile; between a thread of "init" and one of a child group; a
// monitor hand-off; and two threads that yield to each other, in one group and in two. Each figure is compared with the one-group round trip of the same program,
// the same work but for the one thing that differs. Each iteration is a batch of round trips; a
// kernel batch runs in a fresh simulated handset and times itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../../tests/threads/kernel_fixture.h"
#include "bench_report.h"
#include "bench_support.h"

using namespace sim::testing;

namespace {

const u32 kBatch = bench_scale(20000u, 500u);

Semaphore* g_ping;
Semaphore* g_pong;
Monitor g_mon;
volatile u32 g_turn;

u32 sem_partner(u32) {
    for (u32 i = 0; i < kBatch; i++) {
        sem_wait(g_ping);
        sem_signal(g_pong);
    }
    return 0;
}

u32 mon_partner(u32) {
    mon_enter(&g_mon);
    for (u32 i = 0; i < kBatch; i++) {
        while (g_turn != 1)
            mon_wait(&g_mon, -1);
        g_turn = 0;
        mon_notify(&g_mon, 0);
    }
    mon_exit(&g_mon);
    return 0;
}

Semaphore* g_never;

// A thread that stays blocked for the whole batch.
u32 blocked_body(u32) {
    sem_wait(g_never);
    return 0;
}

// Yields in turn with the main thread, of the same priority: each yield switches to the other.
u32 yield_partner(u32) {
    for (u32 i = 0; i < kBatch; i++)
        thr_yield();
    return 0;
}

enum class Pair { SameGroup, CrossGroup, Monitor, YieldSameGroup, YieldCrossGroup };

// Runs a batch in a handset with `blocked` threads blocked on a semaphore no one signals; returns
// the seconds it took, measured inside.
double kernel_batch(Pair pair, u32 blocked) {
    static Pair s_pair;
    static u32 s_blocked;
    s_pair = pair;
    s_blocked = blocked;
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            kt::boot();
            g_never = sem_create();
            for (u32 i = 0; i < s_blocked; i++)
                kt::spawn(blocked_body, 0, 10);
            thr_yield(); // each of them runs into its wait
            KernelThread* t;
            u64 start;
            if (s_pair == Pair::YieldSameGroup || s_pair == Pair::YieldCrossGroup) {
                ThreadGroup* g = s_pair == Pair::YieldCrossGroup ? group_create(nullptr) : nullptr;
                t = thr_create(g, yield_partner, 0);
                thr_set_priority(t, 10);
                thr_yield(); // the partner runs to its first yield
                start = bench_now_ns();
                for (u32 i = 0; i < kBatch; i++)
                    thr_yield();
            } else if (s_pair != Pair::Monitor) {
                g_ping = sem_create();
                g_pong = sem_create();
                ThreadGroup* g = s_pair == Pair::CrossGroup ? group_create(nullptr) : nullptr;
                t = thr_create(g, sem_partner, 0);
                thr_set_priority(t, 10);
                start = bench_now_ns();
                for (u32 i = 0; i < kBatch; i++) {
                    sem_signal(g_ping);
                    sem_wait(g_pong);
                }
            } else {
                mon_init(&g_mon);
                t = kt::spawn(mon_partner, 0, 10);
                thr_yield();
                start = bench_now_ns();
                mon_enter(&g_mon);
                for (u32 i = 0; i < kBatch; i++) {
                    g_turn = 1;
                    mon_notify(&g_mon, 0);
                    while (g_turn != 0)
                        mon_wait(&g_mon, -1);
                }
                mon_exit(&g_mon);
            }
            u64 ns = bench_now_ns() - start;
            (void)t;
            out("ns=%llu\n", (unsigned long long)ns);
            return 0;
        },
        o);
    size_t at = r.output.find("ns=");
    if (r.exit_code != 0 || at == std::string::npos) return -1;
    return double(strtoull(r.output.c_str() + at + 3, nullptr, 10)) / 1e9;
}

void run_batches(benchmark::State& state, Pair pair, u32 blocked) {
    for (auto _ : state) {
        double s = kernel_batch(pair, blocked);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

// The argument is the number of threads blocked meanwhile.
void BM_KernelSemaphorePingPong(benchmark::State& state) {
    run_batches(state, Pair::SameGroup, u32(state.range(0)));
}

// The partner is a thread of a child group: each switch changes the domain access.
void BM_KernelCrossGroupPingPong(benchmark::State& state) {
    run_batches(state, Pair::CrossGroup, 10);
}

void BM_KernelMonitorHandOff(benchmark::State& state) {
    run_batches(state, Pair::Monitor, 10);
}

// A round trip of two yields, between two threads of one group, and between a thread of "init"
// and one of a child group, whose switches change the domain access.
void BM_KernelYield(benchmark::State& state) {
    run_batches(state, Pair::YieldSameGroup, 10);
}

void BM_KernelCrossGroupYield(benchmark::State& state) {
    run_batches(state, Pair::YieldCrossGroup, 10);
}

} // namespace

BENCHMARK(BM_KernelSemaphorePingPong)
    ->Arg(10)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(bench_scale(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelCrossGroupPingPong)
    ->UseManualTime()
    ->Iterations(bench_scale(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelMonitorHandOff)
    ->UseManualTime()
    ->Iterations(bench_scale(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelYield)
    ->UseManualTime()
    ->Iterations(bench_scale(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelCrossGroupYield)
    ->UseManualTime()
    ->Iterations(bench_scale(5, 1))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_threads [benchmark options]\n"
                   "Semaphore round trips between two kernel threads of one group with 10 and with\n"
                   "1000 other threads blocked, between groups, monitor hand-offs, and yields in\n"
                   "turn within a group and between two; each batch in a fresh simulated handset.\n"))
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
