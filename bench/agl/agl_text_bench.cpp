// The graphics engine's text beside cairo: 1000 lines of 40 characters at 12 px of DejaVu Sans
// into a 240 x 320 565 bitmap through the toolkit's canvas and paint, and cairo showing the same
// text with the same face (unhinted, grey anti-aliasing) on a 565 image surface ("x_cairo" is the
// ratio).
#include <benchmark/benchmark.h>

#include "bench_suite.h"
#include "bench_report.h"
#include <cairo.h>

#include <cstring>

#include "bench_kernel.h"
#include "browser/framework/graphics/NqCanvas.h"

namespace {

const int kLines = bench_scale(1000, 50);
constexpr int kW = 240, kH = 320;
double g_cairo_ns;
uint16_t g_pixels[kW * kH];

const char kWords[] =
    "the quick brown fox jumps over a lazy dog while five boxing wizards jump quickly ";

// Line i: 40 characters of the words, starting at a place that moves from line to line.
void line_text(int i, char out[41]) {
    int n = int(sizeof kWords) - 1;
    for (int k = 0; k < 40; k++)
        out[k] = kWords[(i * 7 + k) % n];
    out[40] = 0;
}
int line_y(int i) {
    return 12 + (i * 14) % 300;
}

double engine_job() {
    NqBitmap b;
    b.setConfig(NqBitmap::kRGB16Config, kW, kH);
    b.setPixels(g_pixels);
    NqCanvas* canvas = new NqCanvas(&b);
    canvas->drawARGB(255, 255, 255, 255);
    NqPaint paint;
    paint.setTextSize(12 << 16);
    char text[41];
    for (int i = 0; i < kLines; i++) {
        line_text(i, text);
        canvas->drawText(text, 40, 2 << 16, line_y(i) << 16, paint);
    }
    delete canvas;
    return double(g_pixels[kW * 10 + 10]);
}

double cairo_job() {
    cairo_surface_t* surf = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(g_pixels), CAIRO_FORMAT_RGB16_565, kW, kH, kW * 2);
    cairo_t* c = cairo_create(surf);
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_paint(c);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(c, o);
    cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, 12);
    cairo_set_source_rgb(c, 0, 0, 0);
    char text[41];
    for (int i = 0; i < kLines; i++) {
        line_text(i, text);
        cairo_move_to(c, 2, line_y(i));
        cairo_show_text(c, text);
    }
    cairo_font_options_destroy(o);
    cairo_destroy(c);
    cairo_surface_destroy(surf);
    return double(g_pixels[kW * 10 + 10]);
}

void BM_CairoTextLines(benchmark::State& state) {
    g_cairo_ns = bench_mean_ns(state, [] { benchmark::DoNotOptimize(cairo_job()); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

void BM_EngineTextLines(benchmark::State& state) {
    double per_run = bench_mean_ns(state, [] { benchmark::DoNotOptimize(engine_job()); });
    if (g_cairo_ns > 0) state.counters["x_cairo"] = per_run / g_cairo_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_CairoTextLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineTextLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_agl_text [benchmark options]\n"
            "Draws 1000 lines of 40 characters at 12 px of DejaVu Sans into a 240 x 320 565\n"
            "bitmap through the graphics engine's raster device and with cairo on a 565\n"
            "image surface (unhinted, grey anti-aliasing); x_cairo is the engine's time over\n"
            "cairo's.\n"))
        return 0;
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
