// Progress-dialog updates: a progress dialog of range 100 is shown in a white application and
// every update moves its value by one (0 to 100 and round again); each update is carried out
// in the owner's context and the bar redrawn into the 176 x 208 565 frame buffer. Beside it
// pixman fills the same bar rectangles (left cap, full middle, empty middle, right cap) and
// composites the percent text's glyph masks, rendered once with FreeType, into a 565 buffer;
// the toolkit draws the same bar and its percentage. "x_pixman" is the toolkit's time per
// update over pixman's, the two measured in alternating blocks of one run.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

constexpr int32_t kScreenW = 176, kScreenH = 208;
// The bar as the built-in skin draws it in the dialog's content area.
constexpr int32_t kBarX = 4, kBarW = 168, kBarH = 8, kCap = 3;

uint32_t g_dialog;
int32_t g_entry, g_value;
pixman_image_t* g_dst;
std::vector<uint16_t>* g_peer;
struct Glyph {
    pixman_image_t* mask;
    int32_t left, top, advance;
};
std::vector<Glyph>* g_glyphs; // '0'-'9' and '%'
int32_t g_peerValue;

void update_step() {
    g_value = (g_value + 1) % 101;
    NqDialog::UpdateProgress(g_dialog, g_entry, g_value, nullptr);
    uidemo::harness_run(33);
    uidemo::harness_log().clear();
}

void pixman_step() {
    g_peerValue = (g_peerValue + 1) % 101;
    int32_t y = 40;
    pixman_color_t full = {0x3030, 0x6060, 0xC8C8, 0xFFFF};
    pixman_color_t empty = {0xC8C8, 0xC8C8, 0xC8C8, 0xFFFF};
    int32_t fill = kBarW * g_peerValue / 100;
    if (fill < kCap) fill = kCap;
    if (fill > kBarW - kCap) fill = kBarW - kCap;
    pixman_rectangle16_t left = {int16_t(kBarX), int16_t(y), uint16_t(kCap), uint16_t(kBarH)};
    pixman_rectangle16_t mid = {int16_t(kBarX + kCap), int16_t(y), uint16_t(fill - kCap),
                                uint16_t(kBarH)};
    pixman_rectangle16_t rest = {int16_t(kBarX + fill), int16_t(y), uint16_t(kBarW - kCap - fill),
                                 uint16_t(kBarH)};
    pixman_rectangle16_t right = {int16_t(kBarX + kBarW - kCap), int16_t(y), uint16_t(kCap),
                                  uint16_t(kBarH)};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &full, 1, &left);
    if (mid.width) pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &full, 1, &mid);
    if (rest.width) pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &empty, 1, &rest);
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, g_peerValue == 100 ? &full : &empty, 1,
                                 &right);
    char text[8];
    int n = snprintf(text, sizeof text, "%d%%", g_peerValue);
    pixman_color_t black = {0, 0, 0, 0xFFFF};
    pixman_image_t* ink = pixman_image_create_solid_fill(&black);
    int32_t x = kBarX + kBarW / 2 - n * 3;
    for (int i = 0; i < n; i++) {
        const Glyph& g = (*g_glyphs)[text[i] == '%' ? 10 : size_t(text[i] - '0')];
        if (g.mask)
            pixman_image_composite32(PIXMAN_OP_OVER, ink, g.mask, g_dst, 0, 0, 0, 0, x + g.left,
                                     y + 8 - g.top, pixman_image_get_width(g.mask),
                                     pixman_image_get_height(g.mask));
        x += g.advance;
    }
    pixman_image_unref(ink);
}

// Each side's steps are timed one by one (the iteration's time is that step's), and after every
// kBlock of them a block of the other side's steps runs, so that both sides meet the same host:
// the speed of a shared machine changes over a run (other guests, clock frequency), and measured
// one after the other the two sides could each meet a different one. The other side's block is
// timed too; its mean goes to *otherNs.
constexpr int64_t kBlock = 200;

template <typename Mine, typename Other>
double interleaved_mean_ns(benchmark::State& state, Mine mine, Other other, double* otherNs) {
    double spent = 0, otherSpent = 0;
    int64_t n = 0, m = 0;
    for (auto _ : state) {
        double t0 = double(bench_now_ns());
        mine();
        double t = double(bench_now_ns()) - t0;
        spent += t;
        state.SetIterationTime(t * 1e-9);
        if (++n % kBlock == 0) {
            double o0 = double(bench_now_ns());
            for (int64_t i = 0; i < kBlock; i++)
                other();
            otherSpent += double(bench_now_ns()) - o0;
            m += kBlock;
        }
    }
    *otherNs = m > 0 ? otherSpent / double(m) : 0;
    return n > 0 ? spent / double(n) : 0;
}

void BM_PixmanProgressUpdates(benchmark::State& state) {
    double dialog_ns;
    interleaved_mean_ns(state, pixman_step, update_step, &dialog_ns);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_ProgressDialogUpdates(benchmark::State& state) {
    double pixman_ns;
    double ns = interleaved_mean_ns(state, update_step, pixman_step, &pixman_ns);
    // Over pixman's steps run between this run's blocks.
    if (pixman_ns > 0) state.counters["x_pixman"] = ns / pixman_ns;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PixmanProgressUpdates)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_ProgressDialogUpdates)->Unit(benchmark::kMicrosecond)->UseManualTime();

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    NqApplication* app = uidemo::find_scene("dialogs")->build();
    NqAppContainer* ac = uidemo::harness_launch(app);
    uidemo::find_scene("dialogs")->setup(ac);
    uidemo::harness_run(0);
    NqDialog* d = new NqDialog(NqDialog::kNotice_Intent);
    g_entry = d->addProgressEntry(0, 100, true, true, nullptr);
    g_dialog = NqDialog::show(d, app, nullptr);
    uidemo::harness_run(10);
    uidemo::harness_log().clear();
    uidemo::harness_set_logging(false);
}

// The glyph masks of the digits and '%', rendered once at 10 pixels.
bool render_glyphs() {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib)) return false;
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face)) return false;
    FT_Set_Pixel_Sizes(face, 0, 10);
    g_glyphs = new std::vector<Glyph>;
    for (char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '%'}) {
        Glyph g = {nullptr, 0, 0, 6};
        if (!FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER)) {
            FT_Bitmap& b = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.advance = int32_t(face->glyph->advance.x >> 6);
            if (b.width && b.rows) {
                int stride = (int(b.width) + 3) & ~3;
                auto* bits = new uint8_t[size_t(stride) * b.rows]();
                for (unsigned r = 0; r < b.rows; r++)
                    for (unsigned x = 0; x < b.width; x++)
                        bits[r * unsigned(stride) + x] = b.buffer[int(r) * b.pitch + int(x)];
                g.mask = pixman_image_create_bits(PIXMAN_a8, int(b.width), int(b.rows),
                                                  reinterpret_cast<uint32_t*>(bits), stride);
            }
        }
        g_glyphs->push_back(g);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_ui_progress [benchmark options]\n"
            "Updates of a progress dialog (range 100, the value one further each time)\n"
            "carried out in the owner's context and drawn into the 176 x 208 565 frame\n"
            "buffer, beside pixman filling the same bar rectangles and compositing the\n"
            "percent text's glyph masks (rendered once with FreeType) into a 565 buffer;\n"
            "x_pixman is the toolkit's time over pixman's, the two timed in alternating\n"
            "blocks of one run.\n"))
        return 0;
    if (!render_glyphs()) {
        fprintf(stderr, "bench_ui_progress: cannot render the glyphs\n");
        return 1;
    }
    g_peer = new std::vector<uint16_t>(size_t(kScreenW) * kScreenH, 0xFFFF);
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                     reinterpret_cast<uint32_t*>(g_peer->data()), kScreenW * 2);
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    pixman_image_unref(g_dst);
    return code;
}
