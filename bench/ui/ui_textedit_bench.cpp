// Multi-tap keystrokes: in the textedit scene's focused one-line field (alpha mode, at most 20
// characters) each keystroke is a key press and release on the digits 2-9 in turn, so that it
// commits the pending letter and starts the next one; the field redraws its line into the
// 176 x 208 565 frame buffer. After 19 letters the field is emptied (not timed apart). Beside it
// FreeType renders the same line's glyphs at the field's text size for every keystroke and pixman
// fills the field and composites the glyph masks into a 565 buffer. "x_pixman" is the toolkit's
// time per keystroke over the peer's.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

constexpr int32_t kScreenW = 176, kScreenH = 208;
// The field as the scene places it, and the letters multi-tap gives first on 2-9.
constexpr int32_t kFieldX = 8, kFieldY = 40, kFieldW = 160, kFieldH = 24, kTextPx = 12;
constexpr int32_t kLetters = 19;
const char kFirstLetters[] = "adgjmptw";

double g_pixman_ns;
NqTextEditView* g_field;
int32_t g_keys, g_peerKeys;
pixman_image_t* g_dst;
std::vector<uint16_t>* g_peer;
alignas(8) uint8_t g_ldb[1 << 20];
uint32_t g_ldb_size;
alignas(8) uint8_t g_udb[kT9UdbSize];
FT_Library g_lib;
FT_Face g_face;

// The field's engine over the build's English database, read from the host.
uint32_t open_udb(uint8_t** buffer) {
    *buffer = g_udb;
    return 0;
}
uint32_t load_ldb(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

void keystroke_step() {
    if (g_keys == kLetters) {
        g_field->setText("");
        g_keys = 0;
    }
    uint16_t key = uint16_t('2' + g_keys % 8);
    uidemo::harness_key(key, true);
    uidemo::harness_run(0);
    uidemo::harness_key(key, false);
    uidemo::harness_run(33);
    uidemo::harness_log().clear();
    g_keys++;
}

void peer_step() {
    if (g_peerKeys == kLetters) g_peerKeys = 0;
    g_peerKeys++;
    pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_rectangle16_t field = {int16_t(kFieldX), int16_t(kFieldY), uint16_t(kFieldW),
                                  uint16_t(kFieldH)};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &white, 1, &field);
    pixman_color_t black = {0, 0, 0, 0xFFFF};
    pixman_image_t* ink = pixman_image_create_solid_fill(&black);
    int32_t x = kFieldX + 2, baseline = kFieldY + 17;
    uint8_t bits[32 * 32];
    for (int32_t i = 0; i < g_peerKeys; i++) {
        if (FT_Load_Char(g_face, FT_ULong(kFirstLetters[i % 8]), FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = g_face->glyph;
        FT_Bitmap& b = g->bitmap;
        if (b.width && b.rows && b.width <= 32 && b.rows <= 32) {
            int stride = (int(b.width) + 3) & ~3;
            for (unsigned r = 0; r < b.rows; r++)
                for (unsigned c = 0; c < b.width; c++)
                    bits[r * unsigned(stride) + c] = b.buffer[int(r) * b.pitch + int(c)];
            pixman_image_t* mask = pixman_image_create_bits(
                PIXMAN_a8, int(b.width), int(b.rows), reinterpret_cast<uint32_t*>(bits), stride);
            pixman_image_composite32(PIXMAN_OP_OVER, ink, mask, g_dst, 0, 0, 0, 0,
                                     x + g->bitmap_left, baseline - g->bitmap_top, int(b.width),
                                     int(b.rows));
            pixman_image_unref(mask);
        }
        x += int32_t(g->advance.x >> 6);
    }
    pixman_image_unref(ink);
}

void BM_FreeTypePixmanKeystrokes(benchmark::State& state) {
    g_pixman_ns = bench_mean_ns(state, peer_step);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_MultiTapKeystrokes(benchmark::State& state) {
    double ns = bench_mean_ns(state, keystroke_step);
    // What was typed is in the field: the letter of the last key, pending or committed.
    NqString text;
    g_field->getText(0, -1, &text);
    if (g_keys > 0 &&
        (text.length() != g_keys || text.text()[g_keys - 1] != kFirstLetters[(g_keys - 1) % 8]))
        state.SkipWithError("the keystrokes did not type their letters");
    if (g_pixman_ns > 0) state.counters["x_pixman"] = ns / g_pixman_ns;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FreeTypePixmanKeystrokes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultiTapKeystrokes)->Unit(benchmark::kMicrosecond);

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    NqApplication* app = uidemo::find_scene("textedit")->build();
    DevT9Hooks = {open_udb, nullptr, load_ldb, nullptr};
    NqAppContainer* ac = uidemo::harness_launch(app);
    uidemo::find_scene("textedit")->setup(ac);
    uidemo::harness_run(0);
    g_field = static_cast<NqTextEditView*>(app->getFocusView());
    uidemo::harness_log().clear();
    uidemo::harness_set_logging(false);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_textedit [benchmark options]\n"
                   "Multi-tap keystrokes (2-9 in turn, each committing the pending letter) in\n"
                   "the textedit scene's focused field, each redrawn into the 176 x 208 565\n"
                   "frame buffer, beside FreeType rendering the same line's glyphs per keystroke\n"
                   "and pixman filling the field and compositing them into a 565 buffer;\n"
                   "x_pixman is the toolkit's time over the peer's.\n"))
        return 0;
    if (FT_Init_FreeType(&g_lib) ||
        FT_New_Face(g_lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &g_face)) {
        fprintf(stderr, "bench_ui_textedit: cannot open the face\n");
        return 1;
    }
    FT_Set_Pixel_Sizes(g_face, 0, kTextPx);
    if (FILE* f = fopen(UIDEMO_T9_LDB, "rb")) {
        g_ldb_size = uint32_t(fread(g_ldb, 1, sizeof g_ldb, f));
        fclose(f);
    }
    if (!g_ldb_size) {
        fprintf(stderr, "bench_ui_textedit: no T9 database at %s\n", UIDEMO_T9_LDB);
        return 1;
    }
    g_peer = new std::vector<uint16_t>(size_t(kScreenW) * kScreenH, 0xFFFF);
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                     reinterpret_cast<uint32_t*>(g_peer->data()), kScreenW * 2);
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    pixman_image_unref(g_dst);
    FT_Done_Face(g_face);
    FT_Done_FreeType(g_lib);
    return code;
}
