// The flash file system on the simulated DiskOnChip beside the host: a 4 MB file written and
// read sequentially, and many small files, each beside the same workload on a tmpfs file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ruda/arm/cpu.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/omap/mdoc.h"
#include "ruda/port/nv_cfg.h"
#include "ruda/port/osevent.h"
#include "sim/devices/devices.h"
#include "sim/sim.h"

extern "C" char __executable_start[], etext[], _end[];

namespace {

constexpr u32 kBig = 4u << 20, kChunk = 65536, kSmall = 1024, kSmallFiles = 64;
alignas(16) u8 g_main_stack[1 << 20];
alignas(16) u8 g_data[kChunk];
char g_image[] = "/dev/shm/ffs-bench-XXXXXX";
char g_host_dir[] = "/dev/shm/ffs-bench-host-XXXXXX";

void ffs_put_big() {
    FfsFile* f = ffs_open(0, "/big", "w");
    for (u32 done = 0; done < kBig; done += kChunk)
        ffs_write(g_data, 1, kChunk, f);
    ffs_close(f);
}

void BM_FfsWrite4MB(benchmark::State& state) {
    for (auto _ : state) {
        ffs_put_big();
        state.PauseTiming();
        ffs_delete(0, "/big");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBig);
}
BENCHMARK(BM_FfsWrite4MB)->Unit(benchmark::kMillisecond);

void BM_FfsRead4MB(benchmark::State& state) {
    ffs_put_big();
    for (auto _ : state) {
        FfsFile* f = ffs_open(0, "/big", "r");
        while (fs_read(g_data, 1, kChunk, f) == kChunk) {
        }
        ffs_close(f);
    }
    ffs_delete(0, "/big");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBig);
}
BENCHMARK(BM_FfsRead4MB)->Unit(benchmark::kMillisecond);

void BM_FfsSmallFiles(benchmark::State& state) {
    char name[32];
    for (auto _ : state) {
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "/small%u", i);
            FfsFile* f = ffs_open(0, name, "w");
            ffs_write(g_data, 1, kSmall, f);
            ffs_close(f);
        }
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "/small%u", i);
            FfsFile* f = ffs_open(0, name, "r");
            fs_read(g_data, 1, kSmall, f);
            ffs_close(f);
        }
        state.PauseTiming();
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "/small%u", i);
            ffs_delete(0, name);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallFiles);
}
BENCHMARK(BM_FfsSmallFiles)->Unit(benchmark::kMillisecond);

std::string host_path(const char* name) {
    return std::string(g_host_dir) + "/" + name;
}

void host_put_big() {
    int fd = open(host_path("big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (u32 done = 0; done < kBig; done += kChunk)
        if (write(fd, g_data, kChunk) != ssize_t(kChunk)) break;
    fsync(fd);
    close(fd);
}

void BM_HostTmpfsWrite4MB(benchmark::State& state) {
    for (auto _ : state) {
        host_put_big();
        state.PauseTiming();
        unlink(host_path("big").c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBig);
}
BENCHMARK(BM_HostTmpfsWrite4MB)->Unit(benchmark::kMillisecond);

void BM_HostTmpfsRead4MB(benchmark::State& state) {
    host_put_big();
    for (auto _ : state) {
        int fd = open(host_path("big").c_str(), O_RDONLY);
        while (read(fd, g_data, kChunk) == ssize_t(kChunk)) {
        }
        close(fd);
    }
    unlink(host_path("big").c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * kBig);
}
BENCHMARK(BM_HostTmpfsRead4MB)->Unit(benchmark::kMillisecond);

void BM_HostTmpfsSmallFiles(benchmark::State& state) {
    char name[32];
    for (auto _ : state) {
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "small%u", i);
            int fd = open(host_path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (write(fd, g_data, kSmall) != ssize_t(kSmall)) break;
            fsync(fd);
            close(fd);
        }
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "small%u", i);
            int fd = open(host_path(name).c_str(), O_RDONLY);
            if (read(fd, g_data, kSmall) < 0) break;
            close(fd);
        }
        state.PauseTiming();
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "small%u", i);
            unlink(host_path(name).c_str());
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallFiles);
}
BENCHMARK(BM_HostTmpfsSmallFiles)->Unit(benchmark::kMillisecond);

int g_argc;
char** g_argv;

void run(void*) {
    sim::doc_attach(g_image);
    osEventInit();
    nv_cfg_none();
    ffs_volumes_init();
    mount_tffs_volumes();
    ffs_mount_volume(0, 0);
    int rc = ffs_format(0) == 0 ? 0 : 1;
    if (!rc) {
        benchmark::Initialize(&g_argc, g_argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    sim::doc_attach(nullptr);
    unlink(g_image);
    rmdir(g_host_dir);
    sim::halt(rc, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    int fd = mkstemp(g_image);
    if (fd < 0 || ftruncate(fd, 64 << 20) != 0 || !mkdtemp(g_host_dir)) return 1;
    close(fd);
    for (u32 i = 0; i < kChunk; i++)
        g_data[i] = u8(i * 7);
    sim::Options o;
    o.virtual_time = true;
    o.debug = sim::DebugTarget::Fd;
    o.debug_fd = open("/dev/null", O_WRONLY);
    sim::init(o, {nullptr, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)});
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    sim::call_on_stack(run, nullptr, uintptr_t(g_main_stack + sizeof g_main_stack));
    return 0;
}
