// 10,000 network timers posted and fired through gNetTimer on the framework loop (timer events
// to its sink, callbacks on dispatch) beside the same 10,000 timeouts through Linux timerfds
// watched by one epoll instance, in one run on the simulated handset. The suite's timers run
// on a clock the benchmark moves, the timerfds on absolute times already past, so that neither
// side waits; the suite benchmark reports its time as a ratio to the timerfds' ("x_timerfd").
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_support.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/net/nq_net_timer.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

const u32 kTimers = 10000;
const u32 kBatch = 100; // timerfds open at once (well below the descriptor limit)
double g_timerfd_ns;
volatile u32 g_fired;
u32 g_clock;

u32 bench_clock() {
    return g_clock;
}

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

void BM_HostTimerfd(benchmark::State& state) {
    int ep = epoll_create1(0);
    int fds[kBatch];
    for (u32 i = 0; i < kBatch; i++) {
        fds[i] = timerfd_create(CLOCK_MONOTONIC, 0);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, fds[i], &ev);
    }
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 done = 0; done < kTimers; done += kBatch) {
            timespec past;
            clock_gettime(CLOCK_MONOTONIC, &past);
            for (u32 i = 0; i < kBatch; i++) {
                itimerspec t{};
                t.it_value = past;
                t.it_value.tv_nsec = long(i) + 1; // due at once, in order
                timerfd_settime(fds[i], TFD_TIMER_ABSTIME, &t, nullptr);
            }
            u32 got = 0;
            epoll_event evs[kBatch];
            while (got < kBatch) {
                int n = epoll_wait(ep, evs, int(kBatch), -1);
                for (int k = 0; k < n; k++) {
                    uint64_t expirations;
                    if (read(fds[evs[k].data.u32], &expirations, sizeof expirations) > 0) {
                        g_fired = g_fired + 1;
                        got++;
                    }
                }
            }
        }
        spent += now_ns() - t0;
    }
    for (int fd : fds)
        close(fd);
    close(ep);
    g_timerfd_ns = spent / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kTimers);
}
BENCHMARK(BM_HostTimerfd)->Unit(benchmark::kMillisecond);

void count(void*) {
    g_fired = g_fired + 1;
}

void BM_SuiteNetTimers(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (u32 done = 0; done < kTimers; done += kBatch) {
            for (u32 i = 0; i < kBatch; i++)
                NetTimerStart(int32_t(i % 10) + 1, count, nullptr);
            g_clock += 10;
            NqTimer_FireDue();
            while (NqEvent_DispatchOne()) {
            }
        }
        spent += now_ns() - t0;
    }
    double per_run = spent / double(state.iterations());
    if (g_timerfd_ns > 0) state.counters["x_timerfd"] = per_run / g_timerfd_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTimers);
}
BENCHMARK(BM_SuiteNetTimers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_net [benchmark options]\n"
                   "Posts 10,000 network timers (delays 1-10 ms, 100 at a time) and fires\n"
                   "them through the suite's framework loop on a clock the benchmark moves,\n"
                   "beside 10,000 timeouts through 100 Linux timerfds and one epoll instance;\n"
                   "x_timerfd is the suite's time over the timerfds' (target: at most 5).\n"))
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
            NqTimer_SetClock(bench_clock);
            NetTimerInit();
        },
        600,
        [] {
            NetTimerStop();
            NqTimer_SetClock(nullptr);
            NqEvent_Stop();
        });
}
