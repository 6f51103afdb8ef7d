// Interrupt entry and latency on the simulated processor, beside a host reference in the same
// run: an interrupt raised by a device thread and taken through the signal path while the
// processor runs its own code; its latency (raise to handler) in own code, in a host library
// call inside the host-call bracket and in one outside it; the peer of the entry, a plain host
// signal sent by another thread to a thread that computes, its handler noting it; and the
// futex ping-pong between two host threads (one wake-up and switch of the host scheduler each
// way).
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <thread>

#include "bench_processor.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/vectors.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"

namespace {

uint64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// The device: on each request it stamps the time and raises the line. It polls for requests, so
// that the processor makes no host call to ask.
std::atomic<uint32_t> g_request{0};
std::atomic<uint64_t> g_raised_at{0};
std::atomic<uint32_t> g_taken{0};
uint64_t g_latency_sum;

void device(void*) {
    uint32_t seen = 0;
    for (;;) {
        uint32_t r;
        while ((r = g_request.load()) == seen)
            __builtin_ia32_pause();
        seen = r;
        g_raised_at.store(now_ns());
        sim::set_irq_line(true);
    }
}

void irq(ArmTrapFrame*) {
    g_latency_sum += now_ns() - g_raised_at.load();
    sim::set_irq_line(false);
    g_taken.fetch_add(1);
}

enum class Busy { OwnCode, BracketedHostCall, UnbracketedHostCall };

char g_text[256];

// One interrupt while the processor is busy the given way; returns when it was taken.
void one_interrupt(Busy busy) {
    uint32_t before = g_taken.load();
    g_request.fetch_add(1);
    volatile double x = 1.5;
    while (g_taken.load() == before) {
        switch (busy) {
        case Busy::OwnCode:
            x = x * 1.0000001;
            break;
        case Busy::BracketedHostCall:
            sim::blocking_begin();
            snprintf(g_text, sizeof g_text, "%.17g %.17g %.17g", double(x), double(x) * 3,
                     double(x) / 7);
            sim::blocking_end();
            break;
        case Busy::UnbracketedHostCall:
            snprintf(g_text, sizeof g_text, "%.17g %.17g %.17g", double(x), double(x) * 3,
                     double(x) / 7);
            break;
        }
    }
}

void interrupts(benchmark::State& state, Busy busy) {
    arm_cpsr_write(PSR_SYS); // IRQs on
    g_latency_sum = 0;
    uint64_t deferred = sim::counters().irqs_deferred, latched = sim::counters().irqs_latched;
    for (auto _ : state)
        one_interrupt(busy);
    state.counters["deferred"] =
        double(sim::counters().irqs_deferred - deferred) / double(state.iterations());
    state.counters["latched"] =
        double(sim::counters().irqs_latched - latched) / double(state.iterations());
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    state.counters["latency_us"] = double(g_latency_sum) / 1000.0 / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_InterruptEntryThroughTheSignal(benchmark::State& state) {
    interrupts(state, Busy::OwnCode);
}
BENCHMARK(BM_InterruptEntryThroughTheSignal)->UseRealTime();

void BM_InterruptLatencyInABracketedHostCall(benchmark::State& state) {
    interrupts(state, Busy::BracketedHostCall);
}
BENCHMARK(BM_InterruptLatencyInABracketedHostCall)->UseRealTime();

void BM_InterruptLatencyInAnUnbracketedHostCall(benchmark::State& state) {
    interrupts(state, Busy::UnbracketedHostCall);
}
BENCHMARK(BM_InterruptLatencyInAnUnbracketedHostCall)->UseRealTime();

// The peer: the same request, stamp and wait, with a host signal and a handler that notes it.
std::atomic<uint32_t> g_signal_request{0};
std::atomic<bool> g_signaller_stop{false};
pid_t g_busy_tid;

void on_peer_signal(int) {
    g_latency_sum += now_ns() - g_raised_at.load();
    g_taken.fetch_add(1);
}

void BM_HostSignalToABusyThread(benchmark::State& state) {
    struct sigaction sa {
    }, old{};
    sa.sa_handler = on_peer_signal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &sa, &old);
    g_busy_tid = pid_t(syscall(SYS_gettid));
    g_signaller_stop = false;
    // The signaller starts from the request count before the first request.
    std::thread signaller([seen = g_signal_request.load()]() mutable {
        while (!g_signaller_stop.load()) {
            uint32_t r = g_signal_request.load();
            if (r == seen) {
                __builtin_ia32_pause();
                continue;
            }
            seen = r;
            g_raised_at.store(now_ns());
            syscall(SYS_tgkill, getpid(), g_busy_tid, SIGUSR2);
        }
    });
    g_latency_sum = 0;
    volatile double x = 1.5;
    for (auto _ : state) {
        uint32_t before = g_taken.load();
        g_signal_request.fetch_add(1);
        while (g_taken.load() == before)
            x = x * 1.0000001;
    }
    g_signaller_stop = true;
    signaller.join();
    sigaction(SIGUSR2, &old, nullptr);
    state.counters["latency_us"] = double(g_latency_sum) / 1000.0 / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostSignalToABusyThread)->UseRealTime();

void BM_HostFutexPingPong(benchmark::State& state) {
    bench_host_futex_ping_pong(state, 1);
}
BENCHMARK(BM_HostFutexPingPong)->UseRealTime();

void setup() {
    vector_install(VEC_IRQ, fn_word(irq));
    sim::start_device_thread(device, nullptr, "bench device");
}

} // namespace

int main(int argc, char** argv) {
    return bench_on_processor(argc, argv, false, setup);
}
