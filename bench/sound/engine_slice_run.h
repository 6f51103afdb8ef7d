// What the sound benchmarks share: the engine's side, run on a booted kernel. The command line's
// benchmarks run after boot, and the time of one mix slice comes back to the host through the
// kernel's output.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"
#include "ruda/port/print/print.h"
#include "sim/testing/harness.h"

// Nanoseconds per iteration of the benchmark named slice_bench, or 0 after a message that starts
// with program when the kernel run failed; the kernel's output in *output when given.
inline double engine_slice_ns(int argc, char** argv, void (*boot)(), const char* slice_bench,
                              const char* program, std::string* output = nullptr) {
    sim::testing::RunOptions o;
    o.timeout_s = 600;
    sim::testing::RunResult r = sim::testing::run_kernel(
        [&] {
            boot();
            benchmark::Initialize(&argc, argv);
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::Shutdown();
            kprintf("engine_ns_per_slice %d\n", int(reporter.ns[slice_bench]));
            return 0;
        },
        o);
    // The slices the kernel printed for a comparison (slice_compare.h) are not shown.
    for (size_t at = 0; at < r.output.size();) {
        size_t end = r.output.find('\n', at);
        end = end == std::string::npos ? r.output.size() : end + 1;
        if (r.output.compare(at, 13, "engine_slice ") != 0)
            fwrite(r.output.data() + at, 1, end - at, stdout);
        at = end;
    }
    fputs(r.errors.c_str(), stderr);
    if (output) *output = r.output;
    size_t at = r.output.find("engine_ns_per_slice ");
    if (r.exit_code != 0 || at == std::string::npos) {
        fprintf(stderr, "%s: the kernel run ended with %d\n", program, r.exit_code);
        return 0;
    }
    double ns = atof(r.output.c_str() + at + 20);
    if (ns <= 0) fprintf(stderr, "%s: no time from the engine\n", program);
    return ns;
}
