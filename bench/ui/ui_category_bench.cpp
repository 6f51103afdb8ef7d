// The content manager listing a category folder of 2,000 files to its last row (the category
// content made, its rows filled batch by batch through its own events, every row's name read
// once the listing ends), in one run on the simulated handset; beside python3 listing a host
// folder of the same 2,000 names with os.scandir and a stat of each, timed inside python.
// "x_python" is the content manager's time over python's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "bench_kernel.h"
#include "bench_report.h"
#include "bench_suite_flash.h"
#include "bench_support.h"
#include "ui_folder_peer.h"
#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"

namespace {

constexpr int kFiles = 2000;
constexpr char kFolder[] = "/Photos";
double g_python_ns = 0;

std::string file_name(int i) {
    char name[32];
    snprintf(name, sizeof name, "pic%04d.png", (i * 7919) % kFiles);
    return name;
}

// python3's mean time for one os.scandir of the host folder with a stat of each entry.
double python_ns() {
    return python_folder_ns(kFiles, file_name, "rows=[(e.name,e.stat().st_size) for e in os.scandir(d)]", "rows", 50, 3);
}

// Lists the folder to its last row; the rows listed.
int32_t list_to_the_end() {
    auto* content = new NqCategoryContent(kFolder, nullptr, 0, nullptr);
    NqCategoryDatasourceManager* manager = content->getManager();
    // The batches follow each other through the content's own events; the clock moves on
    // when nothing is queued, until the rows stop growing and the listing has ended.
    int32_t quiet = 0, rounds = 0, shown = -1;
    while (quiet < 100 && rounds < 10000000) {
        rounds++;
        NqDataSource* now = content->getEntries();
        int32_t count = now ? now->getRowCount() : 0;
        bool changed = count != shown;
        shown = count;
        if (NqEvent_DispatchOne()) {
            quiet = 0;
            continue;
        }
        uidemo::harness_run(10);
        quiet = changed || (manager && manager->IsListing()) ? 0 : quiet + 1;
    }
    NqDataSource* rows = content->getEntries();
    int32_t count = rows ? rows->getRowCount() : -1;
    for (int32_t r = 0; r < count; r++) {
        NqString name;
        rows->getString(&name, 0, r);
        benchmark::DoNotOptimize(name.length());
    }
    content->Release();
    uidemo::harness_run(0);
    return count;
}

void BM_PythonScandirStat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_python_ns);
    state.counters["python_ns"] = g_python_ns;
}

void BM_CategoryListsFolderOf2000(benchmark::State& state) {
    int32_t rows = list_to_the_end();
    if (rows != kFiles) {
        state.SkipWithError(("the folder lists " + std::to_string(rows) + " rows").c_str());
        return;
    }
    double ns = bench_mean_ns(state, [] { list_to_the_end(); });
    if (g_python_ns > 0) state.counters["x_python"] = ns / g_python_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_PythonScandirStat)->Iterations(1);
BENCHMARK(BM_CategoryListsFolderOf2000)->Unit(benchmark::kMicrosecond);

char g_image[] = "/dev/shm/handset-bench-uicategory-XXXXXX";

void boot() {
    // The suite's files on a formatted flash volume (a scratch DiskOnChip image).
    if (!bench_suite_flash_volume(g_image, 1)) {
        fprintf(stderr, "bench_ui_category: cannot prepare the flash volume\n");
        return;
    }
    NqHeapConfigure(8192, 512);
    uidemo::harness_start();
    for (int i = 0; i < kFiles; i++) {
        std::string path = std::string(kFolder) + "/" + file_name(i);
        int32_t fd = NqFsOpen(path.c_str(), 770);
        if (fd >= 0) {
            NqFsWrite(fd, "x", 1);
            NqFsClose(fd);
        }
    }
    NqFileDataCache_Start();
    // No application runs: the content's events go through the system queue.
    NqSetCurrAppCtx(0);
    uidemo::harness_set_logging(false);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_category [benchmark options]\n"
                   "Lists a category folder of 2,000 files with the content manager to its last\n"
                   "row, beside python3 listing a host folder of the same 2,000 names with\n"
                   "os.scandir and a stat of each; x_python is the content manager's time over\n"
                   "python's.\n"))
        return 0;
    g_python_ns = python_ns();
    int fd = mkstemp(g_image);
    if (fd < 0 || ftruncate(fd, 64 << 20) != 0) {
        perror("bench_ui_category: a scratch image in /dev/shm");
        if (fd >= 0) unlink(g_image);
        return 1;
    }
    close(fd);
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    unlink(g_image);
    return code;
}
