// The kernel heap beside the C library's malloc and free on the same allocation traces, in one
// run on the simulated handset: a mixed trace (mostly small blocks, some of up to 16 KB and a
// few of up to 200 KB) and a trace of small blocks only. The kernel heap's memory is mapped once;
// the C library as it ships maps and unmaps each block above its threshold, so its mixed trace
// runs twice: as shipped, then tuned to keep every block in its own heap and never give memory
// back (the small trace's peer is the tuned library too).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>

#include "bench_kernel.h"
#include "bench_support.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace {

const u32 kOps = bench_scale(200000u, 20000u);
constexpr u32 kSlots = 512;

struct Op {
    u32 slot;
    u32 size; // 0: free the slot
};
Op* g_trace;
Op* g_small_trace;

// A third of the operations only free their slot; the others free it and allocate again.
Op* make_trace(bool small) {
    Op* trace = static_cast<Op*>(std::malloc(sizeof(Op) * kOps));
    u64 s = 88172645463325252ull;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return u32(s >> 11);
    };
    for (u32 i = 0; i < kOps; i++) {
        u32 k = next() % 1000;
        u32 size = small     ? next() % 256 + 1
                   : k < 900 ? next() % 512 + 1
                   : k < 990 ? next() % 16384 + 1
                             : next() % 204800 + 1;
        trace[i] = {next() % kSlots, (next() % 3 == 0) ? 0 : size};
    }
    return trace;
}

template <typename Alloc, typename Free>
void replay(benchmark::State& state, const Op* trace, Alloc alloc, Free release) {
    void* live[kSlots] = {};
    for (auto _ : state) {
        for (u32 i = 0; i < kOps; i++) {
            const Op& op = trace[i];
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

void kernel_heap(benchmark::State& state, const Op* trace) {
    replay(
        state, trace, [](u32 n) { return emalloc(n); }, [](void* p) { efree(p); });
}
void host_malloc(benchmark::State& state, const Op* trace) {
    replay(
        state, trace, [](u32 n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_KernelHeap(benchmark::State& state) {
    kernel_heap(state, g_trace);
}
void BM_HostMalloc(benchmark::State& state) {
    host_malloc(state, g_trace);
}
// Runs after BM_HostMalloc: from here on the whole program's malloc keeps large blocks.
void BM_HostMallocNoMap(benchmark::State& state) {
    static const bool tuned = mallopt(M_MMAP_THRESHOLD, 16 << 20) == 1 &&
                              mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
    if (!tuned) {
        state.SkipWithError("mallopt refused");
        return;
    }
    host_malloc(state, g_trace);
}
void BM_KernelHeapSmall(benchmark::State& state) {
    kernel_heap(state, g_small_trace);
}
void BM_HostMallocSmall(benchmark::State& state) {
    host_malloc(state, g_small_trace);
}
BENCHMARK(BM_KernelHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostMalloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostMallocNoMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelHeapSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostMallocSmall)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_heap [benchmark options]\n"
                   "Replays allocation traces through emalloc/efree and malloc/free: the mixed trace\n"
                   "with the C library as it ships, then with it tuned not to map large blocks\n"
                   "(M_MMAP_THRESHOLD 16 MB, no trimming), the small-block trace after that.\n"))
        return 0;
    g_trace = make_trace(false);
    g_small_trace = make_trace(true);
    return bench_in_kernel(argc, argv, [] {
        boot_memory();
    });
}
