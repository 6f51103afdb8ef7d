// The graphics engine's drawing beside cairo: filling and stroking 1000 anti-aliased circles
// and zig-zags into a 240 x 320 ARGB32 bitmap through the raster device, and cairo doing the
// same on an image surface, in one run on the simulated handset ("x_cairo" is the ratio).
#include <benchmark/benchmark.h>

#include "bench_suite.h"
#include "bench_report.h"
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "bench_kernel.h"

namespace {

const int kShapes = bench_scale(1000, 50);
constexpr int kW = 240, kH = 320;
double g_cairo_ns;

struct Shape {
    double cx, cy, r;
};
Shape shape(int i) {
    return Shape{10.0 + (i * 37) % 220, 10.0 + (i * 53) % 300, 3.0 + i % 23};
}
hsGFixed fx(double v) {
    return hsGFixed(std::lround(v * 65536));
}

uint32_t g_pixels[kW * kH];

double engine_job() {
    hsGBitmap b(hsGBitmap::kConfigARGB32);
    b.SetConfigAndSize(hsGBitmap::kConfigARGB32, kW, kH);
    b.SetPixels(g_pixels);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&b, false);
    d->Erase(0xFFFF, 0xFFFF, 0xFFFF);
    hsGAttribute* fill = new hsGAttribute(hsGAttribute::kSmooth_Flag);
    fill->SetColor(hsGColor::FromARGB(0xFF3060C0));
    hsGAttribute* stroke = new hsGAttribute(hsGAttribute::kSmooth_Flag | hsGAttribute::kStroke_Flag);
    stroke->SetColor(hsGColor::FromARGB(0xFF000000));
    stroke->SetStrokeWidth(fx(2));
    stroke->SetStrokeJoin(1);
    for (int i = 0; i < kShapes; i++) {
        Shape s = shape(i);
        hsPath c;
        c.AddCircle(fx(s.cx), fx(s.cy), fx(s.r));
        d->DrawPath(c, fill);
        d->DrawPath(c, stroke);
        hsPath z;
        z.MoveTo(fx(s.cx - 10), fx(s.cy));
        for (int k = 1; k <= 4; k++)
            z.LineTo(fx(s.cx - 10 + 5 * k), fx(s.cy + ((k & 1) ? -6 : 6)));
        d->DrawPath(z, stroke);
    }
    fill->Release();
    stroke->Release();
    d->Release();
    return double(g_pixels[kW * 20 + 20]);
}

double cairo_job() {
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(g_pixels),
                                                                CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
    cairo_t* c = cairo_create(surf);
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_paint(c);
    cairo_set_line_width(c, 2);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
    for (int i = 0; i < kShapes; i++) {
        Shape s = shape(i);
        cairo_new_path(c);
        cairo_arc(c, s.cx, s.cy, s.r, 0, 2 * M_PI);
        cairo_close_path(c);
        cairo_set_source_rgb(c, 0x30 / 255.0, 0x60 / 255.0, 0xC0 / 255.0);
        cairo_fill_preserve(c);
        cairo_set_source_rgb(c, 0, 0, 0);
        cairo_stroke(c);
        cairo_move_to(c, s.cx - 10, s.cy);
        for (int k = 1; k <= 4; k++)
            cairo_line_to(c, s.cx - 10 + 5 * k, s.cy + ((k & 1) ? -6 : 6));
        cairo_stroke(c);
    }
    cairo_destroy(c);
    cairo_surface_destroy(surf);
    return double(g_pixels[kW * 20 + 20]);
}

void BM_CairoCirclesAndZigzags(benchmark::State& state) {
    g_cairo_ns = bench_mean_ns(state, [] { benchmark::DoNotOptimize(cairo_job()); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kShapes);
}

void BM_EngineCirclesAndZigzags(benchmark::State& state) {
    double per_run = bench_mean_ns(state, [] { benchmark::DoNotOptimize(engine_job()); });
    if (g_cairo_ns > 0) state.counters["x_cairo"] = per_run / g_cairo_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kShapes);
}
BENCHMARK(BM_CairoCirclesAndZigzags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineCirclesAndZigzags)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_agl_draw [benchmark options]\n"
                   "Fills and strokes (width 2, round joins) 1000 anti-aliased circles and strokes\n"
                   "1000 zig-zags into a 240 x 320 ARGB32 bitmap through the graphics engine's\n"
                   "raster device and with cairo on an image surface; x_cairo is the engine's\n"
                   "time over cairo's.\n"))
        return 0;
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
