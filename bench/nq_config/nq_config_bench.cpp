// Integer reads of the browser suite's configuration: 100,000 NqConfigGetInt calls over 200
// keys of the "tmp:" store (the key checked, its store found in the registry, the node found in
// the store's tree), beside the same look-ups of the same key texts in a std::map<std::string,
// int>, in one run on the simulated handset. The suite benchmark reports its time as a ratio to
// the map's ("x_map").
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <cstdio>
#include <map>
#include <string>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

constexpr u32 kKeys = 200;
const u32 kReads = bench_scale(100000u, 2000u);
char g_keys[kKeys][32];
double g_map_ns;
volatile int32_t g_sum;

// Keys as the running browser keeps them below "tmp:": some at the top, most one level down
// in a handful of groups, a few index children.
void make_keys() {
    static const char* const kGroups[] = {"ui", "page", "net", "audio", "history"};
    for (u32 i = 0; i < kKeys; i++) {
        if (i % 10 == 0)
            snprintf(g_keys[i], sizeof g_keys[i], "tmp:value%u", i);
        else if (i % 10 == 1)
            snprintf(g_keys[i], sizeof g_keys[i], "tmp:list..%u", i);
        else
            snprintf(g_keys[i], sizeof g_keys[i], "tmp:%s.item%u", kGroups[i % 5], i);
    }
}

void BM_StdMapGetInt(benchmark::State& state) {
    std::map<std::string, int> values;
    for (u32 i = 0; i < kKeys; i++)
        values[g_keys[i]] = int(i);
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        int32_t sum = 0;
        for (u32 r = 0; r < kReads; r++) {
            auto it = values.find(g_keys[r % kKeys]);
            if (it != values.end()) sum += it->second;
        }
        g_sum = sum;
        spent += double(bench_now_ns() - t0);
    }
    g_map_ns = spent / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kReads);
}
BENCHMARK(BM_StdMapGetInt)->Unit(benchmark::kMillisecond);

void BM_ConfigGetInt(benchmark::State& state) {
    for (u32 i = 0; i < kKeys; i++)
        if (!NqConfigSetInt(g_keys[i], int32_t(i))) state.SkipWithError("a key was not stored");
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        int32_t sum = 0;
        for (u32 r = 0; r < kReads; r++) {
            int32_t v = 0;
            if (NqConfigGetInt(g_keys[r % kKeys], &v)) sum += v;
        }
        g_sum = sum;
        spent += double(bench_now_ns() - t0);
    }
    double per_run = spent / double(state.iterations());
    if (g_map_ns > 0) state.counters["x_map"] = per_run / g_map_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kReads);
}
BENCHMARK(BM_ConfigGetInt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_nq_config [benchmark options]\n"
            "Reads 200 integer keys of the browser suite's \"tmp:\" configuration store\n"
            "100,000 times through NqConfigGetInt, beside the same look-ups of the same key\n"
            "texts in a std::map<std::string, int>; x_map is the suite's time over the\n"
            "map's.\n"))
        return 0;
    make_keys();
    return bench_in_kernel(
        argc, argv,
        [] {
            bench_suite_boot();
            NqSetCurrAppCtx(0);
            NqEvent_Start();
            NqConfigAdminStart();
        },
        600,
        [] {
            NqConfigAdminStop();
            NqEvent_Stop();
        });
}
