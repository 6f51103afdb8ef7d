// The script machine beside lua5.4 on the same loop of integer adds, string concatenation and
// String.length (wmls_loop.py; 43478 turns, about 10^6 counted instructions): the machine runs
// it as browse wmls and the user agent do, in slices of 75 instructions until the function
// returns; Lua times its own loop (os.clock) in a run made before the kernel starts. x_lua is
// the machine's time over Lua's (target: at most 3).
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "bench/nq_engine/wmls_loop_unit.h"
#include "browser/engine/wmlsvm/wmlsvm.h"

namespace {

const int32_t kTurns = bench_scale(43478, 4348);
double g_lua_s;       // Lua's CPU seconds for the loop, 0 when it could not run
long long g_lua_sum;  // and its result

// Runs the Lua loop once in a child process; false without lua5.4.
bool run_lua() {
    char path[] = "/tmp/bench_wmls_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    bool ok = write(fd, kLuaLoop, std::strlen(kLuaLoop)) == ssize_t(std::strlen(kLuaLoop));
    close(fd);
    char command[128];
    std::snprintf(command, sizeof command, "lua5.4 %s %d 2>/dev/null", path, kTurns);
    FILE* p = ok ? popen(command, "r") : nullptr;
    ok = p && std::fscanf(p, "%lld %lf", &g_lua_sum, &g_lua_s) == 2;
    if (p) pclose(p);
    unlink(path);
    return ok;
}

void BM_LuaLoop(benchmark::State& state) {
    if (g_lua_s <= 0) {
        state.SkipWithError("lua5.4 is missing (./handset setup)");
        return;
    }
    for (auto _ : state) state.SetIterationTime(g_lua_s);
}

void BM_WmlsLoop(benchmark::State& state) {
    double total = 0;
    int64_t instructions = 0;
    for (auto _ : state) {
        WmlsVM* vm = VMCreate(75);
        WmlsUnit* unit = nullptr;
        StackElement n = VMMakeInteger(kTurns);
        if (!vm || VMLoadUnit(vm, kWmlsLoopUnit, int32_t(sizeof kWmlsLoopUnit), &unit) != kVMOk ||
            VMStackPush(vm, &n) != kVMOk) {
            state.SkipWithError("the unit does not load");
            return;
        }
        uint64_t t0 = bench_now_ns();
        int32_t status = VMCallByName(unit, "loop");
        instructions = 0;
        while (status == kVMOk || status == kVMYield) {
            status = VMRun(unit);
            instructions += VMSliceCount(vm);
        }
        double spent = double(bench_now_ns() - t0) / 1e9;
        StackElement r;
        bool same = status == kVMDone && VMStackPop(vm, &r) == kVMOk &&
                    (g_lua_s <= 0 || (long long)int32_t(r.value) == g_lua_sum);
        VMDestroy(vm);
        if (!same) {
            state.SkipWithError("the loop's result is not Lua's");
            return;
        }
        state.SetIterationTime(spent);
        total += spent;
    }
    state.counters["instructions"] = double(instructions);
    if (g_lua_s > 0) state.counters["x_lua"] = total / double(state.iterations()) / g_lua_s;
}
BENCHMARK(BM_LuaLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmlsLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_wmls [benchmark options]\n"
                   "The script machine beside lua5.4 on one loop of integer adds, string\n"
                   "concatenation and String.length (about 10^6 instructions); x_lua is the\n"
                   "machine's time over Lua's.\n"))
        return 0;
    run_lua();
    return bench_in_kernel(argc, argv, [] {
        bench_suite_boot();
        VMHeapInit();
    });
}
