// The graphics library's renderers beside pixman doing the same operations and beside memcpy of
// the same bytes, on a 176 x 220 (the display) and a 1024 x 1024 image, in one run: solid fill,
// opaque RGB565 blit, ARGB alpha blend onto RGB565, RGB565 to ARGB conversion, and into 32-bit
// targets a solid fill, an opaque xRGB blit and an ARGB blend onto ARGB (pixman's SRC and OVER).
// The ratios
// (library time / pixman time, library time / memcpy time) are printed at the end.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_report.h"
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/region.h"

namespace {

constexpr s32 kMax = 1024;
alignas(64) u16 g_dst16[kMax * kMax];
alignas(64) u16 g_src16[kMax * kMax];
alignas(64) u32 g_src32[kMax * kMax];
alignas(64) u32 g_dst32[kMax * kMax];
s16 g_clip[11], g_bounds[11];
GrlRef g_clip_ref, g_bounds_ref, g_src16_ref, g_src32_ref;
Fbr g_fbr16, g_fbr32;
GrlImage g_img16, g_img32;
u32 g_model[3] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu};
GrlRef g_model_ref;

void set_rect(s16* r, s32 w, s32 h) {
    const s16 v[11] = {11, 0, 0, 0, s16(w), s16(h), 0, s16(h), 1, 0, s16(w)};
    memcpy(r, v, sizeof v);
}

// Renderers and images of w x h over the static buffers.
void setup(s32 w, s32 h) {
    set_rect(g_clip, w, h);
    set_rect(g_bounds, w, h);
    g_clip_ref = GrlRef{ptr_word(g_clip), 11u << 5 | 9};
    g_bounds_ref = GrlRef{ptr_word(g_bounds), 11u << 5 | 9};
    g_model_ref = GrlRef{ptr_word(g_model), 3u << 5 | 10};
    for (Fbr* f : {&g_fbr16, &g_fbr32}) {
        *f = Fbr{};
        f->alpha = 255;
        f->stride = w;
        f->clip = ptr_word(&g_clip_ref);
        f->colour = f == &g_fbr16 ? 0x39E7 : 0xFF3C3C3C;
    }
    g_fbr16.base = ptr_word(g_dst16);
    g_fbr32.base = ptr_word(g_dst32);
    g_src16_ref = GrlRef{ptr_word(g_src16), u32(w * h) << 5 | 9};
    g_src32_ref = GrlRef{ptr_word(g_src32), u32(w * h) << 5 | 10};
    for (GrlImage* im : {&g_img16, &g_img32}) {
        *im = GrlImage{};
        im->width = w;
        im->height = h;
        im->scanline = w;
        im->bounds = ptr_word(&g_bounds_ref);
        im->colour_model = ptr_word(&g_model_ref);
    }
    g_img16.pixels = ptr_word(&g_src16_ref);
    g_img16.format = 6;
    g_img32.pixels = ptr_word(&g_src32_ref);
    g_img32.format = 11;
    // Every benchmark starts from the same destination: the time of a blend may depend on what
    // it blends over, and the previous benchmark's iterations would otherwise decide it.
    memset(g_dst16, 0, sizeof g_dst16);
    memset(g_dst32, 0, sizeof g_dst32);
    for (s32 i = 0; i < w * h; i++) {
        g_src16[i] = u16(i * 2654435761u >> 16);
        g_src32[i] = (u32(i % 255) << 24) | (i * 2654435761u >> 8);
    }
}

enum Op { kFill, kBlit, kBlend, kConvert, kFill32, kBlit32, kBlend32 };
const char* const kOpNames[] = {"fill", "blit", "blend", "convert", "fill32", "blit32", "blend32"};

// Bytes written per operation (for memcpy of the same bytes).
size_t bytes_of(Op op, s32 w, s32 h) {
    return size_t(w) * h * (op >= kConvert ? 4 : 2);
}

void BM_Library(benchmark::State& state) {
    Op op = Op(state.range(0));
    s32 n = s32(state.range(1));
    setup(n, n == 176 ? 220 : n);
    s32 w = n, h = n == 176 ? 220 : n;
    for (auto _ : state) {
        switch (op) {
        case kFill:
            fbr_16_fillrect(&g_fbr16, 0, 0, w, h);
            break;
        case kBlit:
            fbr_16_16_blit(&g_fbr16, &g_img16, ptr_word(&g_bounds_ref), 0, 0);
            break;
        case kBlend:
            fbr_16_blitS32Alpha(&g_fbr16, &g_img32, ptr_word(&g_bounds_ref), 0, 0);
            break;
        case kConvert:
            fbr_32_blitS16Key(&g_fbr32, &g_img16, ptr_word(&g_bounds_ref), 0, 0);
            break;
        case kFill32:
            fbr_32_fillrect(&g_fbr32, 0, 0, w, h);
            break;
        case kBlit32:
            fbr_32RGB_32RGB_blit(&g_fbr32, &g_img32, ptr_word(&g_bounds_ref), 0, 0);
            break;
        case kBlend32:
            fbr_32_blitS32Alpha(&g_fbr32, &g_img32, ptr_word(&g_bounds_ref), 0, 0);
            break;
        }
        benchmark::ClobberMemory();
    }
}

void BM_Pixman(benchmark::State& state) {
    Op op = Op(state.range(0));
    s32 w = s32(state.range(1)), h = w == 176 ? 220 : w;
    setup(w, h);
    pixman_image_t* d16 =
        pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t*>(g_dst16), w * 2);
    pixman_image_t* s16 =
        pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t*>(g_src16), w * 2);
    pixman_image_t* s32i = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, g_src32, w * 4);
    pixman_image_t* d32 = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, g_dst32, w * 4);
    pixman_image_t* x32 = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, g_src32, w * 4);
    pixman_color_t grey = {0x3C3C, 0x3C3C, 0x3C3C, 0xFFFF};
    pixman_box32_t box = {0, 0, w, h};
    for (auto _ : state) {
        switch (op) {
        case kFill:
            pixman_image_fill_boxes(PIXMAN_OP_SRC, d16, &grey, 1, &box);
            break;
        case kBlit:
            pixman_image_composite32(PIXMAN_OP_SRC, s16, nullptr, d16, 0, 0, 0, 0, 0, 0, w, h);
            break;
        case kBlend:
            pixman_image_composite32(PIXMAN_OP_OVER, s32i, nullptr, d16, 0, 0, 0, 0, 0, 0, w, h);
            break;
        case kConvert:
            pixman_image_composite32(PIXMAN_OP_SRC, s16, nullptr, d32, 0, 0, 0, 0, 0, 0, w, h);
            break;
        case kFill32:
            pixman_image_fill_boxes(PIXMAN_OP_SRC, d32, &grey, 1, &box);
            break;
        case kBlit32:
            pixman_image_composite32(PIXMAN_OP_SRC, x32, nullptr, d32, 0, 0, 0, 0, 0, 0, w, h);
            break;
        case kBlend32:
            pixman_image_composite32(PIXMAN_OP_OVER, s32i, nullptr, d32, 0, 0, 0, 0, 0, 0, w, h);
            break;
        }
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* i : {d16, s16, s32i, d32, x32})
        pixman_image_unref(i);
}

void BM_Memcpy(benchmark::State& state) {
    Op op = Op(state.range(0));
    s32 w = s32(state.range(1)), h = w == 176 ? 220 : w;
    size_t n = bytes_of(op, w, h);
    for (auto _ : state) {
        memcpy(op >= kConvert ? static_cast<void*>(g_dst32) : g_dst16, g_src32, n);
        benchmark::ClobberMemory();
    }
}

void args(benchmark::internal::Benchmark* b) {
    for (int op = kFill; op <= kBlend32; op++)
        for (int n : {176, 1024})
            b->Args({op, n});
}

BENCHMARK(BM_Library)->Apply(args);
BENCHMARK(BM_Pixman)->Apply(args);
BENCHMARK(BM_Memcpy)->Apply(args);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help") {
            std::printf(
                "usage: bench_grl [benchmark options]\n"
                "Fill, blit, blend and 565-to-ARGB conversion, and 32-bit fill, blit and blend,\n"
                "through the renderers, pixman and memcpy;\nprints library/pixman and "
                "library/memcpy time ratios.\n");
            return 0;
        }
    // Each of the 42 cases runs a tenth of a second a repetition unless the command line asks
    // for less (the library's default is half a second): enough iterations of the 3 us to 8 ms
    // operations for a steady median, and three repetitions take about 20 s in place of 100.
    std::vector<char*> args_with_time{argv[0], const_cast<char*>("--benchmark_min_time=0.1")};
    for (int i = 1; i < argc; i++) {
        const char* longer = "--benchmark_min_time=";
        if (!strncmp(argv[i], longer, strlen(longer)) && atof(argv[i] + strlen(longer)) > 0.1)
            continue;
        args_with_time.push_back(argv[i]);
    }
    int count = int(args_with_time.size());
    args_with_time.push_back(nullptr);
    benchmark::Initialize(&count, args_with_time.data());
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n%-8s %-10s %14s %14s\n", "op", "size", "lib/pixman", "lib/memcpy");
    for (int op = kFill; op <= kBlend32; op++)
        for (int n : {176, 1024}) {
            std::string key = "/" + std::to_string(op) + "/" + std::to_string(n);
            double lib = rep.ns["BM_Library" + key], pix = rep.ns["BM_Pixman" + key],
                   mem = rep.ns["BM_Memcpy" + key];
            if (lib <= 0 || pix <= 0 || mem <= 0) continue;
            std::printf("%-8s %-10s %14.2f %14.2f\n", kOpNames[op],
                        n == 176 ? "176x220" : "1024x1024", lib / pix, lib / mem);
        }
    benchmark::Shutdown();
    return 0;
}
