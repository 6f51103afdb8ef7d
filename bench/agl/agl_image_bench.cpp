// The graphics engine's images and gradients beside pixman, in one run on the simulated handset:
// a 64 x 64 premultiplied 32-bit sprite drawn 10 000 times onto a 240 x 320 565 bitmap at paint
// alpha 255 and 0x80 (pixman: pixman_image_composite32 OVER, with a solid 0x80 mask for the
// second), the same with a 565 sprite (pixman: SRC, and OVER through the 0x80 mask), and the
// 240 x 320 565 bitmap filled 1000 times with a 3-stop linear gradient (pixman: a linear gradient
// image composited with SRC). "x_pixman" is the engine's time over pixman's.
#include <benchmark/benchmark.h>

#include "bench_suite.h"
#include "bench_report.h"
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "bench_kernel.h"
#include "browser/framework/agl/effects/hsGGradientShader.h"
#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGSpriteBlitter.h"
#include "sim/testing/harness.h"

namespace {

constexpr int kW = 240, kH = 320, kSide = 64;
const int kSprites = bench_scale(10000, 200);
const int kFills = bench_scale(1000, 20);

// Host memory of both sides, aligned as a frame buffer is; pixman's images are made once.
struct Images {
    std::vector<uint16_t> ours, theirs;
    std::vector<uint32_t> sprite32;
    std::vector<uint16_t> sprite16;
    pixman_image_t *dst, *src32, *src16, *half, *gradient;
};
Images* g;
double g_peer_ns[5];

uint32_t g_seed = 83;
uint32_t rnd() {
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

// Sprite positions inside the bitmap, the same for both sides.
int sprite_x(int i) {
    return (i * 37) % (kW - kSide);
}
int sprite_y(int i) {
    return (i * 53) % (kH - kSide);
}

hsGBitmap device_bitmap() {
    hsGBitmap b(hsGBitmap::kConfig565);
    b.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
    b.SetPixels(g->ours.data());
    return b;
}

template <int Alpha, bool Wide> void engine_sprites() {
    hsGBitmap dev = device_bitmap();
    hsGBitmap src(Wide ? hsGBitmap::kConfigARGB32 : hsGBitmap::kConfig565);
    src.SetConfigAndSize(src.GetConfig(), kSide, kSide);
    src.SetPixels(Wide ? static_cast<void*>(g->sprite32.data())
                       : static_cast<void*>(g->sprite16.data()));
    hsGColor colour = {uint16_t(Alpha * 257), 0xFFFF, 0xFFFF, 0xFFFF};
    // The blitter is made once and given each position, as the raster device does.
    hsGSpriteBlitter* b = hsGSpriteBlitter::Choose(dev, src, 0, 0, colour, nullptr);
    for (int i = 0; i < kSprites; i++)
        hsGSpriteBlitter::DrawSprite(dev, src, sprite_x(i), sprite_y(i), &colour, nullptr, nullptr,
                                     b);
    b->Release();
}

template <int Alpha, bool Wide> void pixman_sprites() {
    pixman_op_t op = !Wide && Alpha == 255 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    pixman_image_t* mask = Alpha == 255 ? nullptr : g->half;
    for (int i = 0; i < kSprites; i++)
        pixman_image_composite32(op, Wide ? g->src32 : g->src16, mask, g->dst, 0, 0, 0, 0,
                                 sprite_x(i), sprite_y(i), kSide, kSide);
}

hsGLinearGradient* make_gradient() {
    const hsGColor stops[3] = {hsGColor::FromARGB(0xFFFF0000), hsGColor::FromARGB(0xFF00FF00),
                               hsGColor::FromARGB(0xFF0000FF)};
    const hsGFixed pos[3] = {0, 0x4CCD, 0x10000};
    hsGLinearGradient* s = new hsGLinearGradient(hsGPoint{0, 0}, hsGPoint{kW << 16, 0});
    s->SetStops(3, stops, pos, hsGGradientShader::kTileClamp);
    return s;
}

void engine_gradient() {
    hsGBitmap dev = device_bitmap();
    hsGAttribute a(0);
    hsGLinearGradient* s = make_gradient();
    a.SetShader(s);
    s->Release();
    hsGRegion clip(hsGIRect{0, 0, kW, kH});
    for (int i = 0; i < kFills; i++) {
        hsGBlitter* b = a.GetBlitter(dev, 0, nullptr, nullptr);
        HSScan::FillIRect(0, 0, kW, kH, &clip, b);
        b->Release();
    }
}

void pixman_gradient() {
    for (int i = 0; i < kFills; i++)
        pixman_image_composite32(PIXMAN_OP_SRC, g->gradient, nullptr, g->dst, 0, 0, 0, 0, 0, 0, kW,
                                 kH);
}

template <void (*Job)()> void peer(benchmark::State& state, int slot, int items) {
    g_peer_ns[slot] = bench_mean_ns(state, Job);
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}
template <void (*Job)()> void ours(benchmark::State& state, int slot, int items) {
    double ns = bench_mean_ns(state, Job);
    if (g_peer_ns[slot] > 0) state.counters["x_pixman"] = ns / g_peer_ns[slot];
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

void BM_PixmanSprite32(benchmark::State& s) {
    peer<pixman_sprites<255, true>>(s, 0, kSprites);
}
void BM_EngineSprite32(benchmark::State& s) {
    ours<engine_sprites<255, true>>(s, 0, kSprites);
}
void BM_PixmanSprite32Alpha(benchmark::State& s) {
    peer<pixman_sprites<0x80, true>>(s, 1, kSprites);
}
void BM_EngineSprite32Alpha(benchmark::State& s) {
    ours<engine_sprites<0x80, true>>(s, 1, kSprites);
}
void BM_PixmanSprite565(benchmark::State& s) {
    peer<pixman_sprites<255, false>>(s, 2, kSprites);
}
void BM_EngineSprite565(benchmark::State& s) {
    ours<engine_sprites<255, false>>(s, 2, kSprites);
}
void BM_PixmanSprite565Alpha(benchmark::State& s) {
    peer<pixman_sprites<0x80, false>>(s, 3, kSprites);
}
void BM_EngineSprite565Alpha(benchmark::State& s) {
    ours<engine_sprites<0x80, false>>(s, 3, kSprites);
}
void BM_PixmanGradient(benchmark::State& s) {
    peer<pixman_gradient>(s, 4, kFills);
}
void BM_EngineGradient(benchmark::State& s) {
    ours<engine_gradient>(s, 4, kFills);
}
BENCHMARK(BM_PixmanSprite32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSprite32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanSprite32Alpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSprite32Alpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanSprite565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSprite565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanSprite565Alpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSprite565Alpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineGradient)->Unit(benchmark::kMillisecond);

void make_images() {
    g = new Images();
    g->ours.assign(size_t(kW) * kH, 0x1234);
    g->theirs.assign(size_t(kW) * kH, 0x1234);
    for (int i = 0; i < kSide * kSide; i++) {
        uint32_t a = rnd() & 0xFF;
        if (i % 3 == 0) a = 255;
        uint32_t r = (rnd() & 0xFF) * a / 255, gr = (rnd() & 0xFF) * a / 255,
                 b = (rnd() & 0xFF) * a / 255;
        g->sprite32.push_back(hsGPack32(r, gr, b, a));
        g->sprite16.push_back(uint16_t(rnd()));
    }
    g->dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH,
                                      reinterpret_cast<uint32_t*>(g->theirs.data()), kW * 2);
    g->src32 =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide, g->sprite32.data(), kSide * 4);
    g->src16 = pixman_image_create_bits(PIXMAN_r5g6b5, kSide, kSide,
                                        reinterpret_cast<uint32_t*>(g->sprite16.data()), kSide * 2);
    pixman_color_t half = {0, 0, 0, 0x8080};
    g->half = pixman_image_create_solid_fill(&half);
    pixman_point_fixed_t p0 = {0, 0}, p1 = {pixman_int_to_fixed(kW), 0};
    pixman_gradient_stop_t stops[3] = {{0, {0xFFFF, 0, 0, 0xFFFF}},
                                       {pixman_double_to_fixed(0.3), {0, 0xFFFF, 0, 0xFFFF}},
                                       {pixman_fixed_1, {0, 0, 0xFFFF, 0xFFFF}}};
    g->gradient = pixman_image_create_linear_gradient(&p0, &p1, stops, 3);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_agl_images [benchmark options]\n"
            "Draws a 64 x 64 sprite 10 000 times onto a 240 x 320 565 bitmap (a premultiplied\n"
            "32-bit sprite and a 565 sprite, each at paint alpha 255 and 0x80) and fills the\n"
            "bitmap 1000 times with a 3-stop linear gradient, with the graphics engine and\n"
            "with pixman (pixman_image_composite32 OVER or SRC, a solid 0x80 mask, a linear\n"
            "gradient image); x_pixman is the engine's time over pixman's.\n"))
        return 0;
    make_images();
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
