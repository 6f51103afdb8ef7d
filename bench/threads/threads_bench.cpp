// Round trips between two kernel threads (semaphore ping-pong within one group and between a
// thread of "init" and one of a child group, monitor hand-off) beside a futex ping-pong between
// two host threads. Each iteration is a batch of round trips; a kernel batch runs in a fresh
// simulated handset and times itself.
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "../../tests/threads/kernel_fixture.h"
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

enum class Pair { SameGroup, CrossGroup, Monitor };

// Runs a batch in a handset; returns the seconds it took, measured inside.
double kernel_batch(Pair pair) {
    static Pair s_pair;
    s_pair = pair;
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            kt::boot();
            KernelThread* t;
            u64 start;
            if (s_pair != Pair::Monitor) {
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

void BM_KernelSemaphorePingPong(benchmark::State& state) {
    for (auto _ : state) {
        double s = kernel_batch(Pair::SameGroup);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

// The partner is a thread of a child group: each switch changes the domain access.
void BM_KernelCrossGroupPingPong(benchmark::State& state) {
    for (auto _ : state) {
        double s = kernel_batch(Pair::CrossGroup);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void BM_KernelMonitorHandOff(benchmark::State& state) {
    for (auto _ : state) {
        double s = kernel_batch(Pair::Monitor);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

long futex(std::atomic<u32>* w, int op, u32 v) {
    return syscall(SYS_futex, reinterpret_cast<u32*>(w), op, v, nullptr, nullptr, 0);
}

// The host peer: two threads hand a turn word back and forth through futex wait and wake.
void BM_HostFutexPingPong(benchmark::State& state) {
    for (auto _ : state) {
        std::atomic<u32> turn{0};
        std::thread partner([&] {
            for (u32 i = 0; i < kBatch; i++) {
                while (turn.load() != 1)
                    futex(&turn, FUTEX_WAIT_PRIVATE, 0);
                turn.store(0);
                futex(&turn, FUTEX_WAKE_PRIVATE, 1);
            }
        });
        u64 start = bench_now_ns();
        for (u32 i = 0; i < kBatch; i++) {
            turn.store(1);
            futex(&turn, FUTEX_WAKE_PRIVATE, 1);
            while (turn.load() != 0)
                futex(&turn, FUTEX_WAIT_PRIVATE, 1);
        }
        double s = double(bench_now_ns() - start) / 1e9;
        partner.join();
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

} // namespace

BENCHMARK(BM_KernelSemaphorePingPong)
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
BENCHMARK(BM_HostFutexPingPong)
    ->UseManualTime()
    ->Iterations(bench_scale(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
