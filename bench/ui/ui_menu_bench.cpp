// Frames of uidemo's "menu" scene while down scrolls a 200-item list (a key press and release,
// then the menu's 176 x 80 redrawn into the 565 frame buffer), in one run on the simulated
// handset, beside pixman drawing the same frames into a 565 buffer: the four row rectangles
// filled and each row's text composited through a glyph mask that FreeType rendered once;
// "x_pixman" is the menu's time over pixman's.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

constexpr int32_t kItems = 200, kRows = 4, kRowH = 20, kWidth = 176, kBaseline = 16;
double g_pixman_ns;
pixman_image_t* g_dst;
std::vector<uint16_t>* g_peer;

struct Mask {
    pixman_image_t* image = nullptr;
    std::vector<uint8_t> bits;
    int32_t w = 0, h = 0, top = 0; // top: from the baseline up
};
std::vector<Mask>* g_masks;
int32_t g_sel = 0, g_top = 0;

// "Item K" for every row, rendered once: the glyphs' coverage side by side in an A8 mask.
void make_masks(int32_t pixelSize) {
    g_masks = new std::vector<Mask>(kItems);
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) ||
        FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face))
        return;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    int32_t ascent = int32_t(face->size->metrics.ascender >> 6);
    for (int32_t i = 0; i < kItems; i++) {
        Mask& m = (*g_masks)[size_t(i)];
        std::string text = "Item " + std::to_string(i);
        m.w = 96;
        m.h = kRowH;
        m.top = ascent;
        int32_t stride = (m.w + 3) & ~3;
        m.bits.assign(size_t(stride) * size_t(m.h), 0);
        int32_t pen = 0;
        for (char ch : text) {
            if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER)) continue;
            FT_GlyphSlot g = face->glyph;
            for (uint32_t y = 0; y < g->bitmap.rows; y++)
                for (uint32_t x = 0; x < g->bitmap.width; x++) {
                    int32_t px = pen + g->bitmap_left + int32_t(x);
                    int32_t py = ascent - g->bitmap_top + int32_t(y);
                    if (px >= 0 && px < m.w && py >= 0 && py < m.h)
                        m.bits[size_t(py * stride + px)] =
                            g->bitmap.buffer[y * uint32_t(g->bitmap.pitch) + x];
                }
            pen += int32_t(g->advance.x >> 6);
        }
        m.image = pixman_image_create_bits(PIXMAN_a8, m.w, m.h,
                                           reinterpret_cast<uint32_t*>(m.bits.data()), stride);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

void pixman_frame() {
    g_sel = (g_sel + 1) % kItems;
    if (g_sel == 0) g_top = 0;
    if (g_sel >= g_top + kRows) g_top = g_sel - kRows + 1;
    pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, blue = {0, 0, 0xFFFF, 0xFFFF},
                   black = {0, 0, 0, 0xFFFF};
    pixman_image_t* ink[2] = {pixman_image_create_solid_fill(&black),
                              pixman_image_create_solid_fill(&white)};
    for (int32_t row = 0; row < kRows; row++) {
        int32_t item = g_top + row;
        bool selected = item == g_sel;
        pixman_rectangle16_t r = {0, int16_t(row * kRowH), kWidth, kRowH};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, selected ? &blue : &white, 1, &r);
        const Mask& m = (*g_masks)[size_t(item)];
        if (m.image)
            pixman_image_composite(PIXMAN_OP_OVER, ink[selected ? 1 : 0], m.image, g_dst, 0, 0, 0,
                                   0, 0, int16_t(row * kRowH + kBaseline - m.top), uint16_t(m.w),
                                   uint16_t(m.h));
    }
    pixman_image_unref(ink[0]);
    pixman_image_unref(ink[1]);
}

// A press and release of down, then a millisecond on the fake clock, so that the timers the
// key starts (its repeat and the layer's focus scrolling) fall due and go as on the handset
// instead of piling up.
void menu_frame() {
    uidemo::harness_key(211, true);
    uidemo::harness_run(0);
    uidemo::harness_key(211, false);
    uidemo::harness_run(1);
}

void BM_PixmanMenuFrames(benchmark::State& state) {
    g_pixman_ns = bench_mean_ns(state, pixman_frame);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_MenuScrollFrames(benchmark::State& state) {
    double ns = bench_mean_ns(state, menu_frame);
    if (g_pixman_ns > 0) state.counters["x_pixman"] = ns / g_pixman_ns;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PixmanMenuFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuScrollFrames)->Unit(benchmark::kMicrosecond);

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    uidemo::scene_options().items = kItems;
    uidemo::scene_options().style = "wrap";
    NqApplication* app = uidemo::find_scene("menu")->build();
    NqAppContainer* ac = uidemo::harness_launch(app);
    uidemo::find_scene("menu")->setup(ac);
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
    uidemo::harness_set_logging(false);
    NqUISkin* skin = NqUISkin::GetCurrent();
    int32_t size = skin && skin->font(NqUISkin::kNormal_FontType).fSize
                       ? skin->font(NqUISkin::kNormal_FontType).fSize
                       : 12;
    if (skin) skin->Release();
    make_masks(size);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_ui_menu [benchmark options]\n"
            "Scrolls uidemo's \"menu\" scene of 200 items down a row a frame (a key press and\n"
            "release, then the 176 x 80 menu redrawn into the 565 frame buffer), and draws the\n"
            "same frames into a 565 buffer with pixman: the row rectangles filled and the rows'\n"
            "texts composited through glyph masks FreeType rendered once; x_pixman is the\n"
            "menu's time over pixman's.\n"))
        return 0;
    g_peer = new std::vector<uint16_t>(size_t(176) * 208);
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, 176, 208,
                                     reinterpret_cast<uint32_t*>(g_peer->data()), 176 * 2);
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    pixman_image_unref(g_dst);
    return code;
}
