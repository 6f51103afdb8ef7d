// The cost of a hard fault on the paged region (read from flash, inflate, map) beside a plain
// copy of one page. Each iteration is a batch in a fresh simulated handset that times itself.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "tests/paging/paged_code.h"
#include "tests/paging/paging_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kBatch = 2000;

u64 now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return u64(ts.tv_sec) * 1000000000u + u64(ts.tv_nsec);
}

u8 copy_from[4096] __attribute__((aligned(64)));
u8 copy_to[4096] __attribute__((aligned(64)));

// Returns the seconds per batch and the number of hard faults it caused (0 for the copy).
double batch(bool faults, u32* hard) {
    static bool s_faults;
    s_faults = faults;
    ffstest::ScratchImage nand;
    static std::string s_path;
    s_path = nand.path;
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            pagetest::boot_paged(s_path);
            u32 before = vmip_counters().hard_faults;
            u64 start = now_ns();
            // Walking the functions in order with 20 % frames makes every call a hard fault.
            for (u32 i = 0; i < kBatch; i++) {
                if (s_faults) {
                    if (call_paged(i % kPagedFunctions, i) !=
                        expected_paged(i % kPagedFunctions, i))
                        fail("wrong result");
                } else {
                    copy_from[i & 4095] = u8(i);
                    memcpy(copy_to, copy_from, sizeof copy_to);
                    benchmark::DoNotOptimize(copy_to);
                }
            }
            u64 ns = now_ns() - start;
            out("ns=%llu hard=%u\n", (unsigned long long)ns, vmip_counters().hard_faults - before);
            return 0;
        },
        o);
    size_t at = r.output.find("ns=");
    size_t h = r.output.find("hard=");
    if (r.exit_code != 0 || at == std::string::npos || h == std::string::npos) return -1;
    *hard = u32(strtoul(r.output.c_str() + h + 5, nullptr, 10));
    return double(strtoull(r.output.c_str() + at + 3, nullptr, 10)) / 1e9;
}

void run(benchmark::State& state, bool faults) {
    u32 hard = 0;
    for (auto _ : state) {
        double s = batch(faults, &hard);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    state.counters["hard_faults_per_batch"] = hard;
}

void BM_PagedHardFault(benchmark::State& state) {
    run(state, true);
}
void BM_PageMemcpy(benchmark::State& state) {
    run(state, false);
}

} // namespace

BENCHMARK(BM_PagedHardFault)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PageMemcpy)->UseManualTime()->Iterations(3);
BENCHMARK_MAIN();
