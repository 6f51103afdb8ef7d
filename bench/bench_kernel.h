// The benchmark programs that run their benchmarks inside a simulated kernel: the --help text and
// the run of the command line's benchmarks in a fresh kernel, whose output becomes the program's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bench_report.h"
#include "sim/testing/harness.h"

// Runs boot(), the benchmarks that the command line selects and then after() (when given) in a
// fresh kernel; the kernel's exit code.
inline int bench_in_kernel(int argc, char** argv, std::function<void()> boot,
                           unsigned timeout_s = 600, std::function<void()> after = nullptr) {
    static int s_argc;
    static char** s_argv;
    s_argc = argc;
    s_argv = argv;
    sim::testing::RunOptions o;
    o.timeout_s = timeout_s;
    sim::testing::RunResult r = sim::testing::run_kernel(
        [boot, after] {
            boot();
            benchmark::Initialize(&s_argc, s_argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            if (after) after();
            return 0;
        },
        o);
    std::fputs(r.output.c_str(), stdout);
    std::fputs(r.errors.c_str(), stderr);
    return r.exit_code;
}
