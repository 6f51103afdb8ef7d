// The graphics engine's fills beside pixman: 1000 random triangles (scan converted as paths)
// and 10 000 rectangles into a 240 x 320 565 bitmap, in one run on the simulated handset. pixman
// draws the same triangles as pairs of trapezoids through a 1-bit mask
// (pixman_composite_trapezoids) and the same rectangles with pixman_image_fill_rectangles;
// "x_pixman" is the engine's time over pixman's.
#include <benchmark/benchmark.h>

#include "bench_suite.h"
#include "bench_report.h"
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <cstdint>
#include <vector>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "bench_kernel.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr int kW = 240, kH = 320, kGuardRows = 64;
const int kTriangles = bench_scale(1000, 50);
const int kRects = bench_scale(10000, 500);
double g_pixman_tri_ns, g_pixman_rect_ns;
std::vector<uint16_t>* g_pixels;
pixman_image_t* g_dst;

struct Tri {
    double x[3], y[3];
};
std::vector<Tri>* g_tris;
std::vector<pixman_rectangle16_t>* g_rects;

uint32_t g_seed = 81;
double rnd(double lo, double hi) {
    g_seed = g_seed * 1103515245u + 12345u;
    return lo + (hi - lo) * double((g_seed >> 8) & 0xFFFF) / 65536.0;
}

void make_shapes() {
    g_tris = new std::vector<Tri>();
    for (int i = 0; i < kTriangles; i++) {
        Tri t;
        double cx = rnd(0, kW), cy = rnd(0, kH);
        for (int k = 0; k < 3; k++) {
            t.x[k] = cx + rnd(-40, 40);
            t.y[k] = cy + rnd(-40, 40);
        }
        g_tris->push_back(t);
    }
    g_rects = new std::vector<pixman_rectangle16_t>();
    for (int i = 0; i < kRects; i++) {
        int x = int(rnd(0, kW - 8)), y = int(rnd(0, kH - 8));
        int w = int(1 + rnd(0, 30)), h = int(1 + rnd(0, 30));
        // Cut to the bitmap: pixman fills the rectangles it is given without clipping them to an
        // image that has no clip region, and rows past the last would land beyond its pixels.
        w = std::min(w, kW - x);
        h = std::min(h, kH - y);
        g_rects->push_back({int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)});
    }
}

hsGFixed fx(double v) {
    return hsGFixed(v * 65536);
}

// The shapes are made before the timing on both sides: the engine's paths, pixman's trapezoids.
std::vector<hsPath*>* g_paths;
std::vector<pixman_trapezoid_t>* g_traps;

void make_paths() {
    g_paths = new std::vector<hsPath*>();
    for (const Tri& t : *g_tris) {
        hsPath* p = new hsPath();
        p->MoveTo(fx(t.x[0]), fx(t.y[0]));
        p->LineTo(fx(t.x[1]), fx(t.y[1]));
        p->LineTo(fx(t.x[2]), fx(t.y[2]));
        p->Close();
        g_paths->push_back(p);
    }
}

void engine_triangles() {
    if (!g_paths) make_paths();
    hsGBitmap b;
    b.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
    b.SetPixels(g_pixels->data());
    hsGAttribute a(0);
    a.SetColor(hsGColor::FromARGB(0xFF3366CC));
    hsGBlitter* bl = a.GetBlitter(b, 0, nullptr, nullptr);
    hsGRegion clip(hsGIRect{0, 0, kW, kH});
    for (const hsPath* p : *g_paths)
        HSScan::FillPath(*p, &clip, bl, false);
    bl->Release();
}

void engine_rects() {
    hsGBitmap b;
    b.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
    b.SetPixels(g_pixels->data());
    hsGAttribute a(0);
    a.SetColor(hsGColor::FromARGB(0xFFCC6633));
    hsGBlitter* bl = a.GetBlitter(b, 0, nullptr, nullptr);
    hsGRegion clip(hsGIRect{0, 0, kW, kH});
    for (const pixman_rectangle16_t& r : *g_rects)
        HSScan::FillIRect(r.x, r.y, r.x + r.width, r.y + r.height, &clip, bl);
    bl->Release();
}

// A triangle as two trapezoids, split at its middle vertex.
void make_traps() {
    std::vector<pixman_trapezoid_t>& traps = *(g_traps = new std::vector<pixman_trapezoid_t>());
    for (const Tri& t : *g_tris) {
        int o[3] = {0, 1, 2};
        std::sort(o, o + 3, [&](int a, int b) { return t.y[a] < t.y[b]; });
        double x0 = t.x[o[0]], y0 = t.y[o[0]], x1 = t.x[o[1]], y1 = t.y[o[1]], x2 = t.x[o[2]], y2 = t.y[o[2]];
        auto pt = [](double x, double y) { return pixman_point_fixed_t{pixman_double_to_fixed(x), pixman_double_to_fixed(y)}; };
        pixman_line_fixed_t longEdge = {pt(x0, y0), pt(x2, y2)};
        pixman_line_fixed_t upper = {pt(x0, y0), pt(x1, y1)}, lower = {pt(x1, y1), pt(x2, y2)};
        double xm = y2 > y0 ? x0 + (x2 - x0) * (y1 - y0) / (y2 - y0) : x0;
        bool longLeft = xm < x1;
        pixman_trapezoid_t a = {pixman_double_to_fixed(y0), pixman_double_to_fixed(y1),
                                longLeft ? longEdge : upper, longLeft ? upper : longEdge};
        pixman_trapezoid_t b = {pixman_double_to_fixed(y1), pixman_double_to_fixed(y2),
                                longLeft ? longEdge : lower, longLeft ? lower : longEdge};
        traps.push_back(a);
        traps.push_back(b);
    }
}

void pixman_triangles() {
    pixman_color_t c = {0x3333, 0x6666, 0xCCCC, 0xFFFF};
    pixman_image_t* src = pixman_image_create_solid_fill(&c);
    pixman_composite_trapezoids(PIXMAN_OP_OVER, src, g_dst, PIXMAN_a1, 0, 0, 0, 0, int(g_traps->size()),
                                g_traps->data());
    pixman_image_unref(src);
}

void pixman_rects() {
    pixman_color_t c = {0xCCCC, 0x6666, 0x3333, 0xFFFF};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &c, int(g_rects->size()), g_rects->data());
}

template <void (*Job)()> double timed(benchmark::State& state) {
    return bench_mean_ns(state, Job);
}

void BM_PixmanTriangles(benchmark::State& state) {
    g_pixman_tri_ns = timed<pixman_triangles>(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
}
void BM_EngineTriangles(benchmark::State& state) {
    double ns = timed<engine_triangles>(state);
    if (g_pixman_tri_ns > 0) state.counters["x_pixman"] = ns / g_pixman_tri_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
}
void BM_PixmanRects(benchmark::State& state) {
    g_pixman_rect_ns = timed<pixman_rects>(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRects);
}
void BM_EngineRects(benchmark::State& state) {
    double ns = timed<engine_rects>(state);
    if (g_pixman_rect_ns > 0) state.counters["x_pixman"] = ns / g_pixman_rect_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRects);
}
BENCHMARK(BM_PixmanTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanRects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_agl_fills [benchmark options]\n"
                   "Fills 1000 random triangles and 10 000 rectangles into a 240 x 320 565 bitmap\n"
                   "with the graphics engine and with pixman (pixman_composite_trapezoids with a\n"
                   "1-bit mask, pixman_image_fill_rectangles); x_pixman is the engine's time over\n"
                   "pixman's.\n"))
        return 0;
    g_pixels = new std::vector<uint16_t>(size_t(kW) * kH);
    // pixman's bitmap is followed by guard rows that neither side may touch.
    std::vector<uint16_t> peer(size_t(kW) * (kH + kGuardRows), 0x5A5A);
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(peer.data()), kW * 2);
    make_shapes();
    make_traps();
    int code = bench_in_kernel(argc, argv, bench_suite_boot, 600, [&peer] {
        for (size_t i = size_t(kW) * kH; i < peer.size(); i++)
            if (peer[i] != 0x5A5A) {
                std::printf("pixman wrote below its bitmap, row %zu\n", i / kW);
                std::fflush(stdout);
                _exit(1);
            }
    });
    pixman_image_unref(g_dst);
    return code;
}
