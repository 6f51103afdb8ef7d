// The benchmark programs that time the simulated processor's own primitives, without a kernel:
// the simulator started in system mode with interrupts masked, the command line's benchmarks on
// a stack of their own; and the host's futex ping-pong between two threads, their peer figure.
#pragma once

#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <thread>

#include "ruda/arm/cpu.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"

extern "C" char __executable_start[], etext[], _end[];

inline void futex_wait(std::atomic<uint32_t>* a, uint32_t v) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(a), FUTEX_WAIT_PRIVATE, v, nullptr, nullptr, 0);
}
inline void futex_wake(std::atomic<uint32_t>* a) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(a), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

// One round trip a iteration: this thread wakes the other, which wakes it back; items_per_round
// items are counted for each.
inline void bench_host_futex_ping_pong(benchmark::State& state, int64_t items_per_round) {
    static std::atomic<uint32_t> turn;
    turn = 0;
    std::thread other([] {
        for (;;) {
            uint32_t t;
            while ((t = turn.load()) == 0)
                futex_wait(&turn, 0);
            if (t == 2) return;
            turn = 0;
            futex_wake(&turn);
        }
    });
    for (auto _ : state) {
        turn = 1;
        futex_wake(&turn);
        while (turn.load() == 1)
            futex_wait(&turn, 1);
    }
    turn = 2;
    futex_wake(&turn);
    other.join();
    state.SetItemsProcessed(state.iterations() * items_per_round);
}

// Starts the simulator, runs setup() on the processor (memory map at its minimum) and then the
// benchmarks that the command line selects; the simulator ends the program.
inline int bench_on_processor(int argc, char** argv, bool virtual_time, void (*setup)()) {
    static int s_argc;
    static char** s_argv;
    static void (*s_setup)();
    alignas(16) static u8 stack[1 << 20];
    s_argc = argc;
    s_argv = argv;
    s_setup = setup;
    sim::Options o;
    o.virtual_time = virtual_time;
    sim::init(o, {nullptr, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)});
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    sim::call_on_stack(
        [](void*) {
            sim::testing::minimal_memory_map();
            s_setup();
            benchmark::Initialize(&s_argc, s_argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            sim::halt(0, nullptr);
        },
        nullptr, uintptr_t(stack + sizeof stack));
    return 0;
}
