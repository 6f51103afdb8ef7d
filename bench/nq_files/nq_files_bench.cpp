// The suite's files beside the flash file system's own calls, the same work on both: open, read
// 4 KiB and close each of 1000 small files of the suite's tree on the user volume. The kernel
// runs in a forked child; the parent removes the flash image however the child ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "bench_suite_flash.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace {

constexpr u32 kPiece = 4096, kVolume = 1;
const u32 kFiles = bench_scale(1000u, 50u);
alignas(16) u8 g_data[kPiece];
char g_image[] = "/dev/shm/handset-bench-nqfiles-XXXXXX";
std::string g_image_path;

void device_name(char* out, u32 i) {
    snprintf(out, 32, "/Other/f%u", i);
}
void kernel_name(char* out, u32 i) {
    snprintf(out, 48, "/kelvane/Other/f%u", i);
}

void BM_DevFsOpenReadClose(benchmark::State& state) {
    char name[32];
    for (auto _ : state) {
        for (u32 i = 0; i < kFiles; i++) {
            device_name(name, i);
            int32_t h = DevFsOpen(name, kDevFsRead);
            if (h < 0 || DevFsRead(h, g_data, kPiece) != int32_t(kPiece) || DevFsClose(h))
                sim::testing::fail("device file %s", name);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_DevFsOpenReadClose)->Unit(benchmark::kMillisecond);

void BM_FfsOpenReadClose(benchmark::State& state) {
    char name[48];
    for (auto _ : state) {
        for (u32 i = 0; i < kFiles; i++) {
            kernel_name(name, i);
            FfsFile* f = ffs_open(kVolume, name, "r");
            if (is_error_ptr(f) || fs_read(g_data, 1, kPiece, f) != kPiece || ffs_close(f))
                sim::testing::fail("flash file %s", name);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_FfsOpenReadClose)->Unit(benchmark::kMillisecond);

int g_argc;
char** g_argv;

int run() {
    if (!bench_suite_flash_volume(g_image_path.c_str(), kVolume)) {
        sim::testing::out("bench_nq_files: cannot prepare volume 1\n");
        return 1;
    }
    char name[48];
    for (u32 i = 0; i < kFiles; i++) {
        kernel_name(name, i);
        FfsFile* f = ffs_open(kVolume, name, "w");
        if (is_error_ptr(f) || ffs_write(g_data, 1, kPiece, f) != kPiece || ffs_close(f))
            sim::testing::fail("write %s", name);
    }
    benchmark::Initialize(&g_argc, g_argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: bench_nq_files [benchmark options]\n"
                        "The suite's files beside the flash file system's own calls: open, read "
                        "4 KiB and close of 1000 small files.\n");
            return 0;
        }
    g_argc = argc;
    g_argv = argv;
    int fd = mkstemp(g_image);
    if (fd < 0 || ftruncate(fd, 64 << 20) != 0) {
        std::perror("bench_nq_files: scratch image in /dev/shm");
        if (fd >= 0) unlink(g_image);
        return 1;
    }
    close(fd);
    g_image_path = g_image;
    for (u32 i = 0; i < kPiece; i++)
        g_data[i] = u8(i * 7);
    sim::testing::RunOptions o;
    o.timeout_s = 3000;
    sim::testing::RunResult r = sim::testing::run_kernel(run, o);
    unlink(g_image);
    std::fputs(r.errors.c_str(), stderr);
    if (r.exit_code != 0) std::fputs(r.output.c_str(), stderr);
    return r.exit_code;
}
