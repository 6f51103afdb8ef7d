// Full redraws of uidemo's "views" scene (the white application layer, five boxes and the focus
// frame through the views, the opaque view list and the canvas) into the 176 x 208 565 frame
// buffer, in one run on the simulated handset, beside pixman filling the same rectangles into a
// 565 buffer of that size (pixman_image_fill_rectangles); "x_pixman" is the views' time over
// pixman's.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

double g_pixman_ns;
NqAppContainer* g_ac;
pixman_image_t* g_dst;
std::vector<uint16_t>* g_peer;

void views_redraw() {
    g_ac->invalidate();
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
}

struct Fill {
    uint32_t colour;
    std::vector<pixman_rectangle16_t> rects;
};
std::vector<Fill>* g_fills;

void make_fills() {
    g_fills = new std::vector<Fill>();
    g_fills->push_back({0xFFFFFF, {{0, 0, 176, 208}}}); // the container's background
    g_fills->push_back({0xFFFFFF, {{0, 0, 176, 208}}}); // the application layer
    static const uint32_t kColours[5] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
    for (int i = 0; i < 5; i++)
        g_fills->push_back({kColours[i], {{8, int16_t(8 + 40 * i), 160, 32}}});
    g_fills->push_back(
        {0x000000, {{8, 8, 160, 2}, {8, 38, 160, 2}, {8, 10, 2, 28}, {166, 10, 2, 28}}});
}

void pixman_redraw() {
    for (const Fill& f : *g_fills) {
        pixman_color_t c = {uint16_t(((f.colour >> 16) & 255) * 257),
                            uint16_t(((f.colour >> 8) & 255) * 257),
                            uint16_t((f.colour & 255) * 257), 0xFFFF};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &c, int(f.rects.size()), f.rects.data());
    }
}

void BM_PixmanFills(benchmark::State& state) {
    g_pixman_ns = bench_mean_ns(state, pixman_redraw);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_ViewsRedraw(benchmark::State& state) {
    double ns = bench_mean_ns(state, views_redraw);
    if (g_pixman_ns > 0) state.counters["x_pixman"] = ns / g_pixman_ns;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PixmanFills)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewsRedraw)->Unit(benchmark::kMicrosecond);

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    NqApplication* app = uidemo::find_scene("views")->build();
    g_ac = uidemo::harness_launch(app);
    uidemo::find_scene("views")->setup(g_ac);
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
    uidemo::harness_set_logging(false);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_ui_views [benchmark options]\n"
            "Redraws uidemo's \"views\" scene whole into its 176 x 208 565 frame buffer through\n"
            "the views, and fills the same rectangles into a 565 buffer with pixman\n"
            "(pixman_image_fill_rectangles); x_pixman is the views' time over pixman's.\n"))
        return 0;
    g_peer = new std::vector<uint16_t>(size_t(176) * 208);
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, 176, 208,
                                     reinterpret_cast<uint32_t*>(g_peer->data()), 176 * 2);
    make_fills();
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    pixman_image_unref(g_dst);
    return code;
}
