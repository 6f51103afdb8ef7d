// The browser engine's formatter beside glibc's snprintf on the same fixed mix of formats
// (numbers with flags, widths and precisions, texts, characters, plain text), in one run;
// x_snprintf is the engine's time over snprintf's.
#include <benchmark/benchmark.h>

// The mix formats into a buffer too small on purpose.
#pragma GCC diagnostic ignored "-Wformat-truncation"

#include "bench_support.h"

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/util/strutil.h"

namespace {

double g_snprintf_ns;

template <typename Fn> void mix(benchmark::State& state, bool peer, Fn fn) {
    char buf[128];
    long big = 1234567890123L;
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        fn(buf, int(sizeof buf), "%5d|%-5d|%05d|%#x|%+d", 42, -42, 7, 255, 9);
        fn(buf, int(sizeof buf), "%ld %s %.3s %10s", big, "text", "abcdef", "right");
        fn(buf, int(sizeof buf), "plain text without conversions, a little longer", 0);
        fn(buf, int(sizeof buf), "%c%c %u %o %X %.4d", 'o', 'k', 4000000000u, 511, 0xBEEF, 12);
        fn(buf, 12, "%s and a little more than fits", "cut");
        benchmark::DoNotOptimize(buf);
        spent += double(bench_now_ns() - t0);
    }
    double per = spent / double(state.iterations());
    if (peer)
        g_snprintf_ns = per;
    else if (g_snprintf_ns > 0)
        state.counters["x_snprintf"] = per / g_snprintf_ns;
    state.SetItemsProcessed(state.iterations() * 5);
}

void BM_HostSnprintf(benchmark::State& state) {
    mix(state, true,
        [](char* b, int n, const char* f, auto... a) { snprintf(b, size_t(n), f, a...); });
}
void BM_StrFormat(benchmark::State& state) {
    mix(state, false, [](char* b, int n, const char* f, auto... a) { StrFormat(b, n, f, a...); });
}
BENCHMARK(BM_HostSnprintf);
BENCHMARK(BM_StrFormat);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: bench_nq_engine [benchmark options]\n"
                        "The browser engine's formatter StrFormat beside glibc's snprintf on the\n"
                        "same mix of formats; x_snprintf is the engine's time over snprintf's.\n");
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
