// Semaphore signal-to-wake between two media threads (the kit's threads and semaphores on
// kernel threads, in a fresh simulated handset per batch that times itself) beside the same
// ping-pong between two host threads on POSIX semaphores. A round trip is two signal-to-wake
// hand-offs.
#include <benchmark/benchmark.h>
#include <semaphore.h>
#include <time.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "../../tests/threads/kernel_fixture.h"
#include "bench_support.h"
#include "kits/mediakit/oscl.h"

using namespace sim::testing;

namespace {

const u32 kBatch = bench_scale(20000u, 500u);

u64 now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return u64(ts.tv_sec) * 1000000000u + u64(ts.tv_nsec);
}

OsclSem g_ping, g_pong, g_done;
volatile u64 g_ns;

u32 answering(u32) {
    for (u32 i = 0; i < kBatch; i++) {
        oscl_sem_wait(&g_ping);
        oscl_sem_signal(&g_pong);
    }
    return 0;
}

u32 asking(u32) {
    u64 start = now_ns();
    for (u32 i = 0; i < kBatch; i++) {
        oscl_sem_signal(&g_ping);
        oscl_sem_wait(&g_pong);
    }
    g_ns = now_ns() - start;
    oscl_sem_signal(&g_done);
    return 0;
}

double media_batch() {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            oscl_sem_create(&g_ping, 0);
            oscl_sem_create(&g_pong, 0);
            oscl_sem_create(&g_done, 0);
            OsclThread a{}, b{};
            KCHECK(oscl_thread_create(&b, answering, 0, 0, OSCL_START_RUNNING) == OSCL_OK);
            KCHECK(oscl_thread_create(&a, asking, 0, 0, OSCL_START_RUNNING) == OSCL_OK);
            oscl_sem_wait(&g_done);
            out("ns=%llu\n", (unsigned long long)g_ns);
            return 0;
        },
        o);
    size_t at = r.output.find("ns=");
    if (r.exit_code != 0 || at == std::string::npos) return -1;
    return double(strtoull(r.output.c_str() + at + 3, nullptr, 10)) / 1e9;
}

void BM_MediaThreadSemaphoreWake(benchmark::State& state) {
    for (auto _ : state) {
        double s = media_batch();
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s / 2); // per hand-off
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void BM_HostPosixSemaphoreWake(benchmark::State& state) {
    for (auto _ : state) {
        sem_t ping, pong;
        sem_init(&ping, 0, 0);
        sem_init(&pong, 0, 0);
        std::thread partner([&] {
            for (u32 i = 0; i < kBatch; i++) {
                sem_wait(&ping);
                sem_post(&pong);
            }
        });
        u64 start = now_ns();
        for (u32 i = 0; i < kBatch; i++) {
            sem_post(&ping);
            sem_wait(&pong);
        }
        double s = double(now_ns() - start) / 1e9;
        partner.join();
        sem_destroy(&ping);
        sem_destroy(&pong);
        state.SetIterationTime(s / 2);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

} // namespace

BENCHMARK(BM_MediaThreadSemaphoreWake)->UseManualTime()->Iterations(bench_scale(5, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostPosixSemaphoreWake)->UseManualTime()->Iterations(bench_scale(5, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
