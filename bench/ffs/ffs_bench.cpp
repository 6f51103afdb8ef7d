// The flash file system on the simulated DiskOnChip beside the host's tmpfs, the same workload on
// both: a 4 MB file written and read sequentially, many small files written and read, the
// creation and the deletion of small files; and the flash file system's stat of a file in a
// directory of 2000 files beside one of 20. The kernel runs in a forked child; the parent removes the flash image and the
// host directory however the child ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace {

constexpr u32 kChunk = 65536, kSmall = 1024, kSmallFiles = 64, kBatch = 100, kCreated = 100;
const u32 kBig = bench_scale(4u << 20, 256u << 10);
alignas(16) u8 g_data[kChunk];
char g_image[] = "/dev/shm/handset-bench-ffs-XXXXXX";
char g_host_dir[] = "/dev/shm/handset-bench-tmpfs-XXXXXX";
// Names that host calls take, in host memory: the kernel's memory is not mapped for the host's
// system calls.
std::string g_image_path, g_host_dir_path;

std::string host_path(const char* name) {
    return g_host_dir_path + "/" + name;
}

// --- the flash file system -------------------------------------------------------------------

void ffs_put(const char* path, u32 bytes) {
    FfsFile* f = ffs_open(0, path, "w");
    if (is_error_ptr(f)) sim::testing::fail("open %s: %#x", path, ptr_word(f));
    for (u32 done = 0; done < bytes; done += kChunk) {
        u32 n = bytes - done < kChunk ? bytes - done : kChunk;
        if (ffs_write(g_data, 1, n, f) != n) sim::testing::fail("write %s", path);
    }
    if (ffs_close(f)) sim::testing::fail("close %s", path);
}

void BM_FfsWrite4MB(benchmark::State& state) {
    for (auto _ : state) {
        ffs_put("/big", kBig);
        state.PauseTiming();
        ffs_delete(0, "/big");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBig);
}
BENCHMARK(BM_FfsWrite4MB)->Unit(benchmark::kMillisecond);

void BM_FfsRead4MB(benchmark::State& state) {
    ffs_put("/big", kBig);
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

// Each small file written, then each read back.
void BM_FfsSmallFiles(benchmark::State& state) {
    char name[32];
    for (auto _ : state) {
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "/small%u", i);
            ffs_put(name, kSmall);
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

// A batch of 100-byte files created in /d (which holds kCreated files already), or deleted.
void ffs_create_batch(u32 base) {
    char name[32];
    for (u32 i = 0; i < kBatch; i++) {
        snprintf(name, sizeof name, "/d/n%u", base + i);
        ffs_put(name, 100);
    }
}
void ffs_delete_batch(u32 base) {
    char name[32];
    for (u32 i = 0; i < kBatch; i++) {
        snprintf(name, sizeof name, "/d/n%u", base + i);
        if (ffs_delete(0, name)) sim::testing::fail("delete %s", name);
    }
}

void ffs_fill_dir(const char* dir, u32 files) {
    ffs_mkdir(0, dir);
    char name[32];
    for (u32 i = 0; i < files; i++) {
        snprintf(name, sizeof name, "%s/f%u", dir, i);
        FfsFile* f = ffs_open(0, name, "w");
        if (is_error_ptr(f)) sim::testing::fail("open %s: %#x", name, ptr_word(f));
        ffs_close(f);
    }
}

void BM_FfsCreate(benchmark::State& state) {
    ffs_fill_dir("/d", kCreated);
    for (auto _ : state) {
        ffs_create_batch(0);
        state.PauseTiming();
        ffs_delete_batch(0);
        state.ResumeTiming();
    }
    ffs_rmdir_tree(0, "/d");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void BM_FfsDelete(benchmark::State& state) {
    ffs_fill_dir("/d", kCreated);
    for (auto _ : state) {
        state.PauseTiming();
        ffs_create_batch(0);
        state.ResumeTiming();
        ffs_delete_batch(0);
    }
    ffs_rmdir_tree(0, "/d");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

// The stat of every file of a directory of range(0) files, in turn.
void BM_FfsStat(benchmark::State& state) {
    u32 files = u32(state.range(0));
    char dir[16], name[32];
    snprintf(dir, sizeof dir, "/s%u", files);
    ffs_fill_dir(dir, files);
    u32 i = 0;
    FfsStat st;
    for (auto _ : state) {
        snprintf(name, sizeof name, "%s/f%u", dir, i);
        if (ffs_stat(0, name, &st)) sim::testing::fail("stat %s", name);
        if (++i == files) i = 0;
    }
    ffs_rmdir_tree(0, dir);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// --- the host's tmpfs ------------------------------------------------------------------------

void host_put(const std::string& path, u32 bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) sim::testing::fail("open %s", path.c_str());
    for (u32 done = 0; done < bytes; done += kChunk) {
        u32 n = bytes - done < kChunk ? bytes - done : kChunk;
        if (write(fd, g_data, n) != ssize_t(n)) sim::testing::fail("write %s", path.c_str());
    }
    fsync(fd);
    close(fd);
}

void BM_TmpfsWrite4MB(benchmark::State& state) {
    for (auto _ : state) {
        host_put(host_path("big"), kBig);
        state.PauseTiming();
        unlink(host_path("big").c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBig);
}
BENCHMARK(BM_TmpfsWrite4MB)->Unit(benchmark::kMillisecond);

void BM_TmpfsRead4MB(benchmark::State& state) {
    host_put(host_path("big"), kBig);
    for (auto _ : state) {
        int fd = open(host_path("big").c_str(), O_RDONLY);
        while (read(fd, g_data, kChunk) == ssize_t(kChunk)) {
        }
        close(fd);
    }
    unlink(host_path("big").c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * kBig);
}
BENCHMARK(BM_TmpfsRead4MB)->Unit(benchmark::kMillisecond);

void BM_TmpfsSmallFiles(benchmark::State& state) {
    char name[32];
    for (auto _ : state) {
        for (u32 i = 0; i < kSmallFiles; i++) {
            snprintf(name, sizeof name, "small%u", i);
            host_put(host_path(name), kSmall);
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
BENCHMARK(BM_TmpfsSmallFiles)->Unit(benchmark::kMillisecond);

void host_create_batch(u32 base) {
    char name[32];
    for (u32 i = 0; i < kBatch; i++) {
        snprintf(name, sizeof name, "d/n%u", base + i);
        host_put(host_path(name), 100);
    }
}
void host_delete_batch(u32 base) {
    char name[32];
    for (u32 i = 0; i < kBatch; i++) {
        snprintf(name, sizeof name, "d/n%u", base + i);
        if (unlink(host_path(name).c_str())) sim::testing::fail("unlink %s", name);
    }
}

void host_fill_dir(const char* dir, u32 files) {
    mkdir(host_path(dir).c_str(), 0700);
    char name[32];
    for (u32 i = 0; i < files; i++) {
        snprintf(name, sizeof name, "%s/f%u", dir, i);
        host_put(host_path(name), 0);
    }
}

void BM_TmpfsCreate(benchmark::State& state) {
    for (auto _ : state) {
        host_create_batch(0);
        state.PauseTiming();
        host_delete_batch(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void BM_TmpfsDelete(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        host_create_batch(0);
        state.ResumeTiming();
        host_delete_batch(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

// Created and deleted files share their directory with kCreated others on both sides.
BENCHMARK(BM_FfsCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TmpfsCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FfsDelete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TmpfsDelete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FfsStat)->Arg(20)->Arg(2000);

int g_argc;
char** g_argv;

int run() {
    boot_memory();
    sim::doc_attach(g_image_path.c_str());
    osEventInit();
    nv_cfg_none();
    ffs_volumes_init();
    mount_tffs_volumes();
    ffs_mount_volume(0, 0);
    if (ffs_format(0) != 0) {
        sim::testing::out("bench_ffs: cannot format volume 0\n");
        return 1;
    }
    host_fill_dir("d", kCreated);
    benchmark::Initialize(&g_argc, g_argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: bench_ffs [benchmark options]\n"
                        "The flash file system on the simulated DiskOnChip beside tmpfs.\n");
            return 0;
        }
    g_argc = argc;
    g_argv = argv;
    int fd = mkstemp(g_image);
    if (fd < 0 || ftruncate(fd, 64 << 20) != 0 || !mkdtemp(g_host_dir)) {
        std::perror("bench_ffs: scratch files in /dev/shm");
        if (fd >= 0) unlink(g_image);
        return 1;
    }
    close(fd);
    g_image_path = g_image;
    g_host_dir_path = g_host_dir;
    for (u32 i = 0; i < kChunk; i++)
        g_data[i] = u8(i * 7);
    sim::testing::RunOptions o;
    o.timeout_s = 3000;
    sim::testing::RunResult r = sim::testing::run_kernel(run, o);
    unlink(g_image);
    nftw(
        g_host_dir, [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
    std::fputs(r.errors.c_str(), stderr);
    if (r.exit_code != 0) std::fputs(r.output.c_str(), stderr);
    return r.exit_code;
}
