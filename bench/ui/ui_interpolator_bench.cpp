// 10,000 evaluations of a 4-value key pair timed by a cubic curve, through the toolkit's
// interpolator, beside a plain C function that finds the same curve's parameter by the same
// eight de Casteljau halvings and blends the same four values; x_plain_c is the interpolator's
// time over the function's, the two in one run. Both sums are compared, so the two sides do the
// same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_kernel.h"
#include "bench_support.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/animate/NqInterpolator.h"
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int kEvaluations = 10000;
constexpr uint32_t kEnd = 1000;
const NqTimingCurve kCurve = {0x4000, 0x1000, 0xC000, 0xF000};
const int32_t kFrom[4] = {0, 10 << 16, -(20 << 16), 300 << 16};
const int32_t kTo[4] = {136 << 16, 168 << 16, 40 << 16, -(5 << 16)};

double g_plain_ns;
int64_t g_plain_sum, g_interp_sum;

int32_t mul(int32_t a, int32_t b) {
    return int32_t((int64_t(a) * b) >> 16);
}

// The plain side: the curve's y at x, then the four values.
void plain(uint32_t t, int32_t out[4]) {
    int32_t x = int32_t((uint64_t(t) << 16) / kEnd), y;
    if (x <= 0) {
        y = 0;
    } else if (x >= kOne) {
        y = kOne;
    } else {
        int32_t p0 = 0, p1 = kCurve.bx, p2 = kCurve.cx, p3 = kOne, lo = 0, hi = kOne;
        for (int i = 0; i < 8; i++) {
            int32_t a = (p0 + p1) >> 1, h = (p1 + p2) >> 1, c = (p2 + p3) >> 1;
            int32_t b = (a + h) >> 1, d = (h + c) >> 1, m = (b + d) >> 1, mid = (lo + hi) >> 1;
            if (x < m) {
                p1 = a, p2 = b, p3 = m, hi = mid;
            } else {
                p0 = m, p1 = d, p2 = c, lo = mid;
            }
        }
        int32_t u = lo + int32_t(int64_t(x - p0) * (hi - lo) / (p3 - p0));
        int32_t by = kCurve.by, cy = kCurve.cy;
        y = mul(u, 3 * by + mul(u, 3 * cy - 6 * by + mul(u, 3 * by - 3 * cy + kOne)));
        y = y < 0 ? 0 : y > kOne ? kOne : y;
    }
    for (int j = 0; j < 4; j++)
        out[j] = int32_t(kFrom[j] + ((int64_t(y) * (int64_t(kTo[j]) - kFrom[j])) >> 16));
}

void BM_PlainCurve(benchmark::State& state) {
    double spent = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        int32_t v[4];
        sum = 0;
        for (int i = 0; i < kEvaluations; i++) {
            plain(uint32_t(i) % kEnd, v);
            sum += v[0] + v[1] + v[2] + v[3];
        }
        benchmark::DoNotOptimize(sum);
        spent += double(bench_now_ns() - t0);
    }
    g_plain_sum = sum;
    g_plain_ns = spent / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_InterpolatorCurve(benchmark::State& state) {
    NqInterpolator interp(4);
    interp.addKeyFrame(0, kFrom, uint8_t(0));
    interp.addKeyFrame(kEnd, kTo, kCurve);
    double spent = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        int32_t v[4];
        sum = 0;
        for (int i = 0; i < kEvaluations; i++) {
            interp.evaluate(uint32_t(i) % kEnd, v);
            sum += v[0] + v[1] + v[2] + v[3];
        }
        benchmark::DoNotOptimize(sum);
        spent += double(bench_now_ns() - t0);
    }
    g_interp_sum = sum;
    if (g_plain_sum != g_interp_sum) {
        state.SkipWithError("the two sides' values differ");
        return;
    }
    if (g_plain_ns > 0) state.counters["x_plain_c"] = spent / double(state.iterations()) / g_plain_ns;
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

BENCHMARK(BM_PlainCurve);
BENCHMARK(BM_InterpolatorCurve);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_interpolator [benchmark options]\n"
                   "10,000 evaluations of a cubic-timed 4-value key pair through the toolkit's\n"
                   "interpolator beside a plain C function of the same de Casteljau steps;\n"
                   "x_plain_c is the interpolator's time over the function's.\n"))
        return 0;
    return bench_in_kernel(
        argc, argv,
        [] {
            kt::boot();
            NqInitObject::InitToLevel(1001);
            NqExceptions_Init();
            NqMemoryManager_Init();
        },
        600, [] {});
}
