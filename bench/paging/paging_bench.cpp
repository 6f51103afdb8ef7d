// The cost of a hard fault on the paged region (read from flash, inflate, map) beside its
// floor: inflating the same pages and making one host mapping for each, with no simulator; and
// a plain copy of one page. Each kernel iteration is a batch in a fresh simulated handset that
// times itself.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "bench_support.h"

#include "tests/paging/paged_code.h"
#include "tests/paging/paging_fixture.h"

using namespace sim::testing;

namespace {

const u32 kBatch = bench_scale(2000u, 200u);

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
            u64 start = bench_now_ns();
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
            u64 ns = bench_now_ns() - start;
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

// The items of the fault batches are the hard faults that happened, counted by the kernel: some
// calls of a batch find their page still mapped.
void run(benchmark::State& state, bool faults) {
    u32 hard = 0;
    int64_t all_hard = 0;
    for (auto _ : state) {
        double s = batch(faults, &hard);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        if (faults && hard == 0) {
            state.SkipWithError("the batch caused no hard fault");
            return;
        }
        all_hard += hard;
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(faults ? all_hard : int64_t(state.iterations()) * kBatch);
    state.counters["hard_faults_per_batch"] = hard;
}

// The floor: the pages of the region as the flash holds them, each inflated into a page of a
// memory file and that page mapped at one host address (MAP_FIXED over the last one) and read
// there once, as the faulting access reads it, in the order the kernel batch faults them in.
void BM_InflatePageAndMap(benchmark::State& state) {
    cz::Image img;
    u32 start = pagetest::region_start();
    if (!cz::build(
            start, ptr_word(__ip_region_end),
            [](u32 i) { return word_ptr<const u8>(cz::kImageBase + i * cz::kPage); }, &img)) {
        state.SkipWithError("compress");
        return;
    }
    u32 first = (start - cz::kImageBase) / cz::kPage + 1;
    u32 pages = img.directory[0] - first; // the directory words of the region's pages
    int fd = memfd_create("handset-bench-page", MFD_CLOEXEC);
    void* at = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fd < 0 || ftruncate(fd, 4096) != 0 || at == MAP_FAILED) {
        state.SkipWithError("memory file");
        return;
    }
    u8* frame = static_cast<u8*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    z_stream zs{};
    inflateInit(&zs);
    for (auto _ : state) {
        u64 begin = bench_now_ns();
        for (u32 i = 0; i < kBatch; i++) {
            // The functions fill the region's first pages, one each.
            u32 p = (i % kPagedFunctions) % pages;
            u32 from = img.directory[first + p], to = img.directory[first + p + 1];
            inflateReset(&zs);
            zs.next_in = img.data.data() + from;
            zs.avail_in = to - from;
            zs.next_out = frame;
            zs.avail_out = 4096;
            if (inflate(&zs, Z_FINISH) != Z_STREAM_END) {
                state.SkipWithError("inflate");
                break;
            }
            if (mmap(at, 4096, PROT_READ | PROT_EXEC, MAP_SHARED | MAP_FIXED, fd, 0) ==
                MAP_FAILED) {
                state.SkipWithError("mmap");
                break;
            }
            benchmark::DoNotOptimize(*static_cast<volatile const u8*>(at));
        }
        state.SetIterationTime(double(bench_now_ns() - begin) / 1e9);
    }
    inflateEnd(&zs);
    munmap(frame, 4096);
    munmap(at, 4096);
    close(fd);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void BM_PagedHardFault(benchmark::State& state) {
    run(state, true);
}
void BM_PageMemcpy(benchmark::State& state) {
    run(state, false);
}

} // namespace

BENCHMARK(BM_PagedHardFault)->UseManualTime()->Iterations(bench_scale(3, 1));
BENCHMARK(BM_InflatePageAndMap)->UseManualTime()->Iterations(bench_scale(20, 1));
BENCHMARK(BM_PageMemcpy)->UseManualTime()->Iterations(bench_scale(3, 1));
BENCHMARK_MAIN();
