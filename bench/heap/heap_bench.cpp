// The kernel heap beside the C library's malloc and free on the same allocation trace, in one
// run on the simulated handset.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace {

constexpr u32 kOps = 200000;
constexpr u32 kSlots = 512;

struct Op {
    u32 slot;
    u32 size; // 0: free the slot
};
Op* g_trace;

void make_trace() {
    g_trace = static_cast<Op*>(std::malloc(sizeof(Op) * kOps));
    u64 s = 88172645463325252ull;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return u32(s >> 11);
    };
    for (u32 i = 0; i < kOps; i++) {
        u32 k = next() % 1000;
        u32 size = k < 900 ? next() % 512 + 1 : k < 990 ? next() % 16384 + 1 : next() % 204800 + 1;
        g_trace[i] = {next() % kSlots, (next() % 3 == 0) ? 0 : size};
    }
}

template <typename Alloc, typename Free>
void replay(benchmark::State& state, Alloc alloc, Free release) {
    void* live[kSlots] = {};
    for (auto _ : state) {
        for (u32 i = 0; i < kOps; i++) {
            const Op& op = g_trace[i];
            void*& p = live[op.slot];
            if (p) {
                release(p);
                p = nullptr;
            }
            if (op.size) {
                p = alloc(op.size);
                static_cast<volatile u8*>(p)[0] = 1;
            }
        }
        for (void*& p : live)
            if (p) {
                release(p);
                p = nullptr;
            }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOps);
}

void BM_KernelHeap(benchmark::State& state) {
    replay(
        state, [](u32 n) { return emalloc(n); }, [](void* p) { efree(p); });
}
BENCHMARK(BM_KernelHeap)->Unit(benchmark::kMillisecond);

void BM_HostMalloc(benchmark::State& state) {
    replay(
        state, [](u32 n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_HostMalloc)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help") {
            std::printf("usage: heap_bench [benchmark options]\n"
                        "Replays one allocation trace through emalloc/efree and malloc/free.\n");
            return 0;
        }
    static int s_argc;
    static char** s_argv;
    s_argc = argc;
    s_argv = argv;
    make_trace();
    sim::testing::RunOptions o;
    o.timeout_s = 600;
    sim::testing::RunResult r = sim::testing::run_kernel(
        [] {
            boot_memory();
            benchmark::Initialize(&s_argc, s_argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            return 0;
        },
        o);
    std::fputs(r.output.c_str(), stdout);
    std::fputs(r.errors.c_str(), stderr);
    return r.exit_code;
}
