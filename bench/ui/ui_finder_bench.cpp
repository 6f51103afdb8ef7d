// The finder opening a category folder of 500 files and drawing its first screen (the
// "cat:" request, the category's rows from the file data cache, the folder view inflated from
// its layout and the first rows drawn into the 565 frame buffer), then going back, in one run
// on the simulated handset; beside python3 listing a host folder of the same 500 names with
// os.scandir and sorting them by name, timed inside python. "x_python" is the finder's time
// over python's.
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
#include "browser/finder/NqFinder.h"
#include "browser/finder/NqFolderService.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/view/NqAppContainer.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

constexpr int kFiles = 500;
constexpr char kFolder[] = "/Photos";
double g_python_ns = 0;
NqFinder* g_finder = nullptr;

std::string file_name(int i) {
    char name[32];
    snprintf(name, sizeof name, "pic%03d.png", (i * 7919) % kFiles);
    return name;
}

// python3's mean time for one os.scandir of the host folder and a sort of its names.
double python_ns() {
    return python_folder_ns(kFiles, file_name, "names=sorted(e.name for e in os.scandir(d))", "names", 200, 5);
}

void open_and_back() {
    g_finder->openURL("cat:/Photos");
    uidemo::harness_run(0);
    g_finder->goBack();
    uidemo::harness_run(0);
}

void BM_PythonScandirSort(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_python_ns);
    state.counters["python_ns"] = g_python_ns;
}
// The rows the folder shows once opened (-1: no folder view on top).
int32_t rows_shown() {
    g_finder->openURL("cat:/Photos");
    uidemo::harness_run(0);
    int32_t rows = -1;
    if (g_finder->countLayers() == 2) {
        auto* view = static_cast<NqFolderServiceView*>(g_finder->getTopView());
        NqDataSource* shown = view->getMenu() ? view->getMenu()->getDataSource() : nullptr;
        rows = shown ? shown->getRowCount() : -1;
    }
    g_finder->goBack();
    uidemo::harness_run(0);
    return rows;
}

void BM_FinderOpensFolderOf500(benchmark::State& state) {
    int32_t rows = rows_shown();
    if (rows != kFiles) {
        state.SkipWithError(("the folder shows " + std::to_string(rows) + " rows").c_str());
        return;
    }
    double ns = bench_mean_ns(state, open_and_back);
    if (g_python_ns > 0) state.counters["x_python"] = ns / g_python_ns;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PythonScandirSort)->Iterations(1);
BENCHMARK(BM_FinderOpensFolderOf500)->Unit(benchmark::kMicrosecond);

char g_image[] = "/dev/shm/handset-bench-uifinder-XXXXXX";

void boot() {
    // The suite's files on a formatted flash volume (a scratch DiskOnChip image).
    if (!bench_suite_flash_volume(g_image, 1)) {
        fprintf(stderr, "bench_ui_finder: cannot prepare the flash volume\n");
        return;
    }
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    for (int i = 0; i < kFiles; i++) {
        std::string path = std::string(kFolder) + "/" + file_name(i);
        int32_t fd = NqFsOpen(path.c_str(), 770);
        if (fd >= 0) {
            NqFsWrite(fd, "x", 1);
            NqFsClose(fd);
        }
    }
    // The finder scene opens the home folder first; the folder of 500 goes on top of it.
    const uidemo::Scene* scene = uidemo::find_scene("finder");
    NqApplication* app = scene->build();
    NqAppContainer* ac = uidemo::harness_launch(app);
    scene->setup(ac);
    uidemo::harness_run(0);
    g_finder = static_cast<NqFinder*>(app);
    uidemo::harness_log().clear();
    uidemo::harness_set_logging(false);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_finder [benchmark options]\n"
                   "Opens a category folder of 500 files in uidemo's finder scene (the rows\n"
                   "listed, the folder view inflated and its first screen drawn) and goes back,\n"
                   "beside python3 listing a host folder of the same 500 names with os.scandir\n"
                   "and sorting them; x_python is the finder's time over python's.\n"))
        return 0;
    g_python_ns = python_ns();
    int fd = mkstemp(g_image);
    if (fd < 0 || ftruncate(fd, 64 << 20) != 0) {
        perror("bench_ui_finder: a scratch image in /dev/shm");
        if (fd >= 0) unlink(g_image);
        return 1;
    }
    close(fd);
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    unlink(g_image);
    return code;
}
