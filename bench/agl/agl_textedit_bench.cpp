// The text-edit engine beside Pango: a 4 KB text (2048 UTF-16 characters of words) in a 160-pixel
// wide text rectangle at 12 px; each of 1000 typed characters replaces one character of it, and
// the engine lays the text out again and draws it into a 176 x 208 565 bitmap. Beside it Pango
// (its FreeType font map, DejaVu Sans at 12 px, word-and-character wrapping) lays out the same
// text at the same width after the same change. "x_pango" is the engine's time over Pango's.
#include <benchmark/benchmark.h>

#include "bench_report.h"
#include "bench_suite.h"
#include <pango/pangoft2.h>

#include <cstring>
#include <string>

#include "bench_kernel.h"
#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"

namespace {

const int kTyped = bench_scale(1000, 50);
constexpr int kChars = 2048; // 4 KB of UTF-16
constexpr int kW = 176, kH = 208, kWrapPx = 160;
double g_pango_ns;
uint16_t g_pixels[kW * kH];
int32_t g_lines;

const char kWords[] =
    "the quick brown fox jumps over a lazy dog while five boxing wizards jump quickly ";

char text_char(int i) {
    return kWords[(i * 7 + i / 13) % (sizeof kWords - 1)];
}
// The place and the letter of typed character k.
int typed_at(int k) {
    return (k * 37) % kChars;
}
char typed_char(int k) {
    return char('a' + k % 26);
}

double engine_job() {
    hsGTextEdit* te = new hsGTextEdit(true);
    uint16_t chars[kChars];
    for (int i = 0; i < kChars; i++)
        chars[i] = uint16_t(text_char(i));
    te->InsertText(0, sizeof chars, chars);
    hsGRect rect = {2 << 16, 0, (2 + kWrapPx) << 16, kH << 16};
    hsGRect frame = {0, 0, kW << 16, kH << 16};
    te->SetTextRect(rect);
    te->SetFrame(frame);
    hsGBitmap bitmap;
    bitmap.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
    bitmap.SetPixels(g_pixels);
    hsGRasterDevice* device = new hsGRasterDevice(bitmap);
    hsGColor white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (int k = 0; k < kTyped; k++) {
        int at = typed_at(k) * 2;
        te->SetSelection(at, at + 2);
        te->TypeChar(uint16_t(typed_char(k)));
        bitmap.EraseColor(white);
        te->Draw(device);
    }
    g_lines = te->CountLines();
    device->Release();
    delete te;
    return double(g_pixels[kW * 10 + 10]);
}

PangoFontMap* g_fontmap;

double pango_job() {
    if (!g_fontmap) g_fontmap = pango_ft2_font_map_new();
    PangoContext* context = pango_font_map_create_context(g_fontmap);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, kWrapPx * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    std::string text;
    for (int i = 0; i < kChars; i++)
        text.push_back(text_char(i));
    int lines = 0;
    for (int k = 0; k < kTyped; k++) {
        text[size_t(typed_at(k))] = typed_char(k);
        pango_layout_set_text(layout, text.data(), int(text.size()));
        lines = pango_layout_get_line_count(layout);
    }
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    return double(lines);
}

void BM_PangoRelayout(benchmark::State& state) {
    g_pango_ns = bench_mean_ns(state, [] { benchmark::DoNotOptimize(pango_job()); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kTyped);
}

void BM_EngineRelayoutAndDraw(benchmark::State& state) {
    double per_run = bench_mean_ns(state, [] { benchmark::DoNotOptimize(engine_job()); });
    if (g_pango_ns > 0) state.counters["x_pango"] = per_run / g_pango_ns;
    state.counters["lines"] = g_lines;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTyped);
}
BENCHMARK(BM_PangoRelayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRelayoutAndDraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_agl_textedit [benchmark options]\n"
            "Types 1000 characters into a 4 KB text (2048 UTF-16 characters) of the text-edit\n"
            "engine, each replacing one, with the text laid out again at 160 pixels and drawn\n"
            "into a 176 x 208 565 bitmap after each; beside it Pango lays out the same text at\n"
            "the same width (DejaVu Sans, 12 px) after the same changes; x_pango is the\n"
            "engine's time over Pango's.\n"))
        return 0;
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
