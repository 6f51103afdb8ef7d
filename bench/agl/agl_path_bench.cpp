// The graphics engine's paths beside cairo: building, transforming and bounding 10 000 ovals
// and arcs, in one run on the simulated handset. Each engine benchmark reports its time as a
// ratio to cairo's on the same job ("x_cairo").
#include <benchmark/benchmark.h>

#include "bench_suite.h"
#include "bench_report.h"
#include <cairo.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "bench_kernel.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

const int kShapes = bench_scale(10000, 200);
double g_cairo_ns;
cairo_surface_t* g_surface;
cairo_t* g_cairo;

// The shape i: an oval and an arc of it, both turned by an angle and moved.
struct Shape {
    double l, t, w, h, start, sweep, angle, dx, dy;
};

Shape shape(int i) {
    return Shape{double(i % 97), double(i % 89), 10.0 + i % 50, 6.0 + i % 31, double(i % 360),
                 30.0 + i % 300, double(i % 180), 3.5, -2.25};
}

hsGFixed fx(double v) {
    return hsGFixed(std::lround(v * 65536));
}

double engine_job() {
    double sum = 0;
    for (int i = 0; i < kShapes; i++) {
        Shape s = shape(i);
        hsPath p;
        hsGRect r = {fx(s.l), fx(s.t), fx(s.l + s.w), fx(s.t + s.h)};
        p.AddOval(r);
        p.AddArc(r, fx(s.start), fx(s.sweep), false);
        hsGMatrix m;
        m.SetRotate(fx(s.angle), 0, 0);
        m.PostTranslate(fx(s.dx), fx(s.dy));
        p.Transform(&m);
        hsGRect b;
        p.ComputeBounds(&b, true);
        sum += b.right - b.left;
    }
    return sum;
}

// cairo measures angles from the x axis counter-clockwise on a y-down screen: the engine's
// start (clockwise from the top) is start - 90 degrees.
double cairo_job() {
    double sum = 0;
    const double rad = M_PI / 180;
    for (int i = 0; i < kShapes; i++) {
        Shape s = shape(i);
        cairo_t* c = g_cairo;
        cairo_new_path(c);
        cairo_identity_matrix(c);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, s.dx, s.dy);
        cairo_matrix_rotate(&m, s.angle * rad);
        cairo_transform(c, &m);
        cairo_save(c);
        cairo_translate(c, s.l + s.w / 2, s.t + s.h / 2);
        cairo_scale(c, s.w / 2, s.h / 2);
        cairo_arc(c, 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(c);
        cairo_new_sub_path(c);
        cairo_arc(c, 0, 0, 1, (s.start - 90) * rad, (s.start + s.sweep - 90) * rad);
        cairo_restore(c);
        cairo_identity_matrix(c);
        double x0, y0, x1, y1;
        cairo_path_extents(c, &x0, &y0, &x1, &y1);
        sum += x1 - x0;
    }
    return sum;
}

void BM_CairoOvalsAndArcs(benchmark::State& state) {
    g_cairo_ns = bench_mean_ns(state, [] { benchmark::DoNotOptimize(cairo_job()); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kShapes);
}

void BM_EngineOvalsAndArcs(benchmark::State& state) {
    double per_run = bench_mean_ns(state, [] { benchmark::DoNotOptimize(engine_job()); });
    if (g_cairo_ns > 0) state.counters["x_cairo"] = per_run / g_cairo_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kShapes);
}
BENCHMARK(BM_CairoOvalsAndArcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineOvalsAndArcs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_agl_paths [benchmark options]\n"
                   "Builds, transforms and bounds 10 000 ovals and arcs with the graphics\n"
                   "engine's paths and with cairo (cairo_arc, cairo_transform,\n"
                   "cairo_path_extents); x_cairo is the engine's time over cairo's.\n"))
        return 0;
    g_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    g_cairo = cairo_create(g_surface);
    int code = bench_in_kernel(argc, argv, bench_suite_boot);
    cairo_destroy(g_cairo);
    cairo_surface_destroy(g_surface);
    return code;
}
