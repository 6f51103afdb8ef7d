// Popup-open slides of uidemo's "softkeys" scene: the soft-key popup slides up from the bottom
// edge in 33 ms steps, and every step is drawn whole, once, into the 176 x 208 565 frame buffer
// (the application, the dimmer, the popup layer with its dialog frame and menu, the soft-key
// bar). Beside it pixman draws the same picture at the same positions into a 565 buffer: the
// background filled, the dimmer's bands, and pictures of the popup's and the bar's size
// composited over it (drawn once, as a slide moves drawn pictures). "x_pixman" is the toolkit's
// time per step over pixman's. Closing a finished slide's popup and opening the next are no
// steps (pixman has neither) and are not timed; "open_us" is the opening's own time (the popup
// built and its first frame drawn).
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqRootView.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

constexpr int32_t kSteps = 10; // 330 ms in 33 ms steps
constexpr int32_t kPopupHeight = 54, kBarHeight = 16, kScreenW = 176, kScreenH = 208;

double g_pixman_ns;
NqAppContainer* g_ac;
int32_t g_step = kSteps;
pixman_image_t* g_dst;
pixman_image_t* g_popup;
pixman_image_t* g_dimmer;
pixman_image_t* g_bar;
std::vector<uint16_t>* g_peer;
std::vector<uint32_t>* g_popupPixels;
std::vector<uint32_t>* g_barPixels;

void press(uint16_t key) {
    uidemo::harness_key(key, true);
    uidemo::harness_key(key, false);
}

double g_open_ns;
int64_t g_opens;

// A finished slide's popup closed (its closing slide run out) and the next one opened.
void next_slide() {
    if (g_ac->skDialogCount()) {
        press(224);
        uidemo::harness_run(400);
    }
    uint64_t t0 = bench_now_ns();
    press(213);
    uidemo::harness_run(0);
    g_open_ns += double(bench_now_ns() - t0);
    g_opens++;
    uidemo::harness_log().clear();
}

// One step of a slide: the step moves the popup, and the one redraw that asks for covers the
// whole screen, marked dirty before it.
void popup_step() {
    NqRect all;
    all.set(0, 0, kScreenW << 16, kScreenH << 16);
    NqRootView::InvalidateRect(all);
    uidemo::harness_run(33);
}

int32_t g_peerStep = 0;
void pixman_step() {
    pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_rectangle16_t all = {0, 0, kScreenW, kScreenH};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &white, 1, &all);
    // The dimmer leaves out its dialog's layer inset by 2 pixels; the popup's layer is the
    // screen's size, so it dims the four 2-pixel bands at the edges.
    constexpr int32_t kRim = 2;
    const pixman_rectangle16_t bands[4] = {{0, 0, kScreenW, kRim},
                                           {0, kScreenH - kRim, kScreenW, kRim},
                                           {0, kRim, kRim, kScreenH - 2 * kRim},
                                           {kScreenW - kRim, kRim, kRim, kScreenH - 2 * kRim}};
    for (const pixman_rectangle16_t& b : bands)
        pixman_image_composite32(PIXMAN_OP_OVER, g_dimmer, nullptr, g_dst, 0, 0, 0, 0, b.x, b.y,
                                 b.width, b.height);
    int32_t rest = kScreenH - kBarHeight - kPopupHeight;
    int32_t y = rest + kPopupHeight - kPopupHeight * (g_peerStep + 1) / kSteps;
    pixman_image_composite32(PIXMAN_OP_OVER, g_popup, nullptr, g_dst, 0, 0, 0, 0, 0, y, kScreenW,
                             kPopupHeight);
    pixman_image_composite32(PIXMAN_OP_OVER, g_bar, nullptr, g_dst, 0, 0, 0, 0, 0,
                             kScreenH - kBarHeight, kScreenW, kBarHeight);
    g_peerStep = (g_peerStep + 1) % kSteps;
}

void BM_PixmanPopupSteps(benchmark::State& state) {
    g_pixman_ns = bench_mean_ns(state, pixman_step);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_PopupSlideSteps(benchmark::State& state) {
    double spent = 0;
    g_open_ns = 0;
    g_opens = 0;
    for (auto _ : state) {
        if (g_step >= kSteps) {
            state.PauseTiming();
            next_slide();
            g_step = 0;
            state.ResumeTiming();
        }
        uint64_t t0 = bench_now_ns();
        popup_step();
        spent += double(bench_now_ns() - t0);
        g_step++;
    }
    double ns = spent / double(state.iterations());
    if (g_pixman_ns > 0) state.counters["x_pixman"] = ns / g_pixman_ns;
    if (g_opens) state.counters["open_us"] = g_open_ns / double(g_opens) / 1000.0;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PixmanPopupSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopupSlideSteps)->Unit(benchmark::kMicrosecond);

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    NqApplication* app = uidemo::find_scene("softkeys")->build();
    g_ac = uidemo::harness_launch(app);
    uidemo::find_scene("softkeys")->setup(g_ac);
    uidemo::harness_run(0);
    press('3');
    uidemo::harness_run(10);
    uidemo::harness_log().clear();
    uidemo::harness_set_logging(false);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_popup [benchmark options]\n"
                   "Steps of the soft-key popup's opening slide in uidemo's \"softkeys\" scene,\n"
                   "each drawn whole, once, into the 176 x 208 565 frame buffer, beside pixman\n"
                   "filling the background and compositing the dimmer's bands, a popup picture\n"
                   "at the same positions and the soft-key bar's picture into a 565 buffer;\n"
                   "x_pixman is the toolkit's time over\n"
                   "pixman's. Closing and opening the popup between slides is not timed;\n"
                   "open_us is the opening's own time.\n"))
        return 0;
    g_peer = new std::vector<uint16_t>(size_t(kScreenW) * kScreenH);
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                     reinterpret_cast<uint32_t*>(g_peer->data()), kScreenW * 2);
    g_popupPixels = new std::vector<uint32_t>(size_t(kScreenW) * kPopupHeight, 0xFFE0E0E8);
    for (int32_t x = 0; x < kScreenW; x++)
        for (int32_t y : {0, 1, 2, kPopupHeight - 3, kPopupHeight - 2, kPopupHeight - 1})
            (*g_popupPixels)[size_t(y) * kScreenW + x] = 0xFF404060;
    g_popup = pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kPopupHeight,
                                       g_popupPixels->data(), kScreenW * 4);
    // The soft-key bar with its labels, drawn once: a light bar under a dark line.
    g_barPixels = new std::vector<uint32_t>(size_t(kScreenW) * kBarHeight, 0xFFCECBCE);
    for (int32_t x = 0; x < kScreenW; x++)
        (*g_barPixels)[size_t(x)] = 0xFF636163;
    g_bar = pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kBarHeight, g_barPixels->data(),
                                     kScreenW * 4);
    pixman_color_t dim = {0, 0, 0, 0x6666};
    g_dimmer = pixman_image_create_solid_fill(&dim);
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    pixman_image_unref(g_popup);
    pixman_image_unref(g_bar);
    pixman_image_unref(g_dimmer);
    pixman_image_unref(g_dst);
    return code;
}
