// The YUV 4:2:0 blitter against the plain pixel-pair walk it replaced (kept here as the model):
// every rotation, full and half size, odd and negative placements, odd widths and heights, odd
// and wide scanlines, clip regions of several boxes; and every luma and chroma value through the
// converter.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "ruda/grl/fbr/yuv_wide.h"
#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

// --- the model: one pixel pair at a time, as the library drew it before ----------------------

struct ModelPlanes {
    const u8 *Y, *U, *V;
    s32 scan;
    bool half;
};

void model_pair(const ModelPlanes& p, s32 x, s32 y, s32 px, s32 py, u32 flags, u16 out[2]) {
    s32 ix = fbr_inv_x(flags, x - px, y - py), iy = fbr_inv_y(flags, x - px, y - py);
    s32 jx = fbr_inv_x(flags, x + 1 - px, y - py), jy = fbr_inv_y(flags, x + 1 - px, y - py);
    s64 l0, l1, c;
    if (p.half) {
        s64 lx = (s64(ix) * 2) & ~s64(3), ly = s64(iy) * 2;
        s64 mx = lx + 2 * s64(jx - ix), my = ly + 2 * s64(jy - iy);
        if (lx < 0 || ly < 0 || mx < 0 || my < 0) return;
        l0 = ly * p.scan + lx;
        l1 = my * p.scan + mx;
        c = l0;
    } else {
        if (ix < 0 || iy < 0 || jx < 0 || jy < 0) return;
        l0 = s64(iy) * p.scan + ix;
        l1 = s64(jy) * p.scan + jx;
        c = (s64(ix) + s64(p.scan) * (iy / 2)) / 2;
    }
    out[0] = u16(fbr_yuv_to_565(p.Y[l0], p.U[c], p.V[c]));
    out[1] = u16(fbr_yuv_to_565(p.Y[l1], p.U[c], p.V[c]));
}

void model_rect(u16* px, s32 stride, const ModelPlanes& p, s32 x0, s32 y0, s32 x1, s32 y1, s32 ox,
                s32 oy, u32 flags) {
    if (x1 <= x0 || y1 <= y0) return;
    auto at = [&](s32 x, s32 y) { return px + s64(y) * stride + x; };
    s32 ax = x0 + (x0 & 1);
    s32 bx = ax + ((x1 - ax) & ~1);
    s32 rows = (y1 - y0) & ~1;
    for (s32 y = y0; y < y0 + rows; y++)
        for (s32 x = ax; x < bx; x += 2)
            model_pair(p, x, y, ox, oy, flags, at(x, y));
    s32 last = rows < y1 - y0 ? y0 + rows : y1 - 1;
    for (s32 y = y0; y < y0 + rows; y++) {
        if (ax > x0 && ax < bx) *at(x0, y) = *at(ax, y);
        if (bx < x1 && bx > ax) *at(bx, y) = *at(bx - 1, y);
    }
    if (rows < y1 - y0 && rows > 0)
        for (s32 x = x0; x < x1; x++)
            *at(x, last) = *at(x, last - 1);
}

// The blit: each band of the clip inside the rotated source box (and the canvas) is one
// rectangle.
void model_blit(u16* px, s32 w, s32 h, const std::vector<GrlBox>& clip, const ModelPlanes& p,
                FbrRect src, s32 ox, s32 oy, u32 flags) {
    FbrRect d;
    fbr_rotated_rect(&d, flags, src, ox, oy);
    d = FbrRect{std::max(d.x0, 0), std::max(d.y0, 0), std::min(d.x1, w), std::min(d.y1, h)};
    for (const GrlBox& b : clip) {
        s32 x0 = std::max<s32>(b.x0, d.x0), x1 = std::min<s32>(b.x1, d.x1);
        s32 y0 = std::max<s32>(b.y0, d.y0), y1 = std::min<s32>(b.y1, d.y1);
        model_rect(px, w, p, x0, y0, x1, y1, ox, oy, flags);
    }
}

// --- the cases -------------------------------------------------------------------------------

struct Picture {
    std::vector<u8> Y, U, V;
    s32 scan;
};

Picture picture(std::mt19937& rng, s32 scan, s32 rows) {
    Picture p;
    p.scan = scan;
    // Chroma planes as large as the luma one: the half-size walk reads chroma at luma offsets.
    size_t n = size_t(scan) * rows;
    for (auto* v : {&p.Y, &p.U, &p.V}) {
        v->resize(n);
        for (u8& b : *v)
            b = u8(rng());
    }
    return p;
}

// Draws through each vector form the processor has (the portable one, AVX2, AVX-512), then
// leaves the widest in use again.
template <typename Fn> void for_each_form(Fn&& fn) {
    for (u32 form : {0u, 1u, 2u}) {
        if (!fbr_yuv_use_lanes(form)) continue;
        SCOPED_TRACE(testing::Message() << "lanes form " << form);
        fn();
        if (testing::Test::HasFatalFailure()) break;
    }
    fbr_yuv_use_lanes(3);
}

struct SourceCase {
    s32 sw, sh, scan; // source rectangle and scanline
    std::vector<GrlBox> clip;
};

// Every case at every placement, full and half size, under all eight rotation flags, on a
// W x H canvas; the number of blits drawn.
s32 check_placements(Arena& a, std::mt19937& rng, s32 W, s32 H,
                     const std::vector<SourceCase>& cases,
                     const std::vector<std::pair<s32, s32>>& placements, s32 turn_shift) {
    s32 n = 0;
    for (const SourceCase& c : cases) {
        Picture pic = picture(rng, c.scan, 2 * c.sh + 8);
        for (bool half : {false, true})
            for (u32 flags = 0; flags < 8; flags++)
                for (auto [ox, oy] : placements) {
                    // Mirrored axes draw to the left of or above the position.
                    if (flags & (FBR_SWAP | FBR_MIRROR_X)) ox += turn_shift;
                    if (flags & (FBR_SWAP | FBR_MIRROR_Y)) oy += turn_shift;
                    Canvas<u16> got(a, W, H, 0x5A5A);
                    got.r->clip = a.region(c.clip);
                    std::vector<u16> want = got.pixels();
                    ModelPlanes mp{pic.Y.data(), pic.U.data(), pic.V.data(), pic.scan, half};
                    FbrRect src{0, 0, c.sw, c.sh};
                    model_blit(want.data(), W, H, c.clip, mp, src, ox, oy, flags);
                    u32 region = a.rect(0, 0, c.sw, c.sh);
                    if (half)
                        fbr_16_yuv_half_blit(got.r, pic.Y.data(), pic.U.data(), pic.V.data(),
                                             pic.scan, region, grl_pack(ox, oy), flags);
                    else
                        fbr_16_yuv420_blit(got.r, pic.Y.data(), pic.U.data(), pic.V.data(),
                                           pic.scan, region, grl_pack(ox, oy), flags);
                    EXPECT_EQ(got.pixels(), want)
                        << "source " << c.sw << "x" << c.sh << " scan " << c.scan << " half "
                        << half << " flags " << flags << " at " << ox << "," << oy;
                    if (testing::Test::HasFailure()) return n;
                    n++;
                }
    }
    return n;
}

TEST(YuvBlit, EveryRotationAndPlacementMatchesThePairWalk) {
    Arena a;
    std::mt19937 rng(4207);
    const s32 W = 61, H = 53; // odd canvas sides
    std::vector<SourceCase> cases = {
        {40, 30, 40, {{0, 0, W, H}}},
        {37, 29, 38, {{0, 0, W, H}}},                                     // odd source sides
        {48, 40, 47, {{0, 0, W, H}}},                                     // odd scanline
        {33, 33, 64, {{3, 1, 20, 40}, {25, 1, 58, 40}, {0, 44, 61, 51}}}, // several boxes
        {56, 50, 56, {{1, 0, 60, 7}, {2, 7, 59, 53}}},
    };
    std::vector<std::pair<s32, s32>> placements = {{0, 0},   {1, 1},    {5, 2},   {-7, -3},
                                                   {-20, 9}, {12, -15}, {30, 40}, {8, 50}};
    for_each_form(
        [&] { EXPECT_EQ(check_placements(a, rng, W, H, cases, placements, 30), 5 * 2 * 8 * 8); });
}

// Pictures tall and wide enough for the widest lanes' blocks and rows (64 luma columns a
// block, 64 pixels a row step) and for every narrower step after them: sides that leave 32, 16
// and fewer than 16 rows or columns over, odd starts (a block's first luma column in the middle
// of a chroma sample), and clip boxes that cut blocks.
TEST(YuvBlit, WideLanesMatchThePairWalk) {
    Arena a;
    std::mt19937 rng(515);
    const s32 W = 190, H = 181;
    std::vector<SourceCase> cases = {
        {176, 144, 176, {{0, 0, W, H}}},
        {150, 118, 152, {{0, 0, W, H}}}, // 150 = 2 x 64 + 16 + 6
        {113, 161, 114, {{3, 2, 99, 90}, {101, 2, 187, 90}, {0, 93, 190, 180}}},
    };
    std::vector<std::pair<s32, s32>> placements = {{0, 0}, {1, 3}, {-9, -4}, {6, 11}};
    for_each_form(
        [&] { EXPECT_EQ(check_placements(a, rng, W, H, cases, placements, 170), 3 * 2 * 8 * 4); });
}

// The frame the video output draws (176 x 144, turned on the portrait screen and centred
// unturned), with rectangles that start and end on odd rows and columns.
TEST(YuvBlit, VideoFrameRectanglesMatchThePairWalk) {
    Arena a;
    std::mt19937 rng(99);
    const s32 W = 176, H = 220;
    Picture pic = picture(rng, 176, 144);
    ModelPlanes mp{pic.Y.data(), pic.U.data(), pic.V.data(), 176, false};
    struct Case {
        u32 flags;
        s32 ox, oy;
        s32 x0, y0, x1, y1;
    } cases[] = {{5, 16, 22 + 175, 16, 22, 160, 198}, {5, 16, 22 + 175, 17, 23, 158, 197},
                 {5, 16, 22 + 175, 19, 30, 42, 61},   {0, 0, 38, 0, 38, 176, 182},
                 {0, 0, 38, 3, 39, 171, 180},         {0, 1, 37, 5, 41, 170, 173},
                 {2, 0, 181, 0, 38, 176, 182},        {6, 159, 22, 16, 22, 160, 198}};
    for_each_form([&] {
        for (const Case& c : cases) {
            Canvas<u16> got(a, W, H, 0x1234);
            std::vector<u16> want = got.pixels();
            model_rect(want.data(), W, mp, c.x0, c.y0, c.x1, c.y1, c.ox, c.oy, c.flags);
            fbr_16_yuv420_rect(got.r, pic.Y.data(), pic.U.data(), pic.V.data(), 176,
                               grl_pack(c.x0, c.y0), grl_pack(c.x1, c.y1), grl_pack(c.ox, c.oy),
                               c.flags);
            EXPECT_EQ(got.pixels(), want) << "flags " << c.flags << " rect " << c.x0 << "," << c.y0;
        }
    });
}

// Every (Y, U, V): a 256 x 1024 picture whose chroma planes hold each (U, V) once, drawn 64
// times with the four luma samples of each chroma sample set to 4k .. 4k + 3.
TEST(YuvBlit, EveryValueConvertsAsTheScalarRule) {
    Arena a;
    const s32 S = 256, R = 1024;
    std::vector<u8> Y(size_t(S) * R), U(size_t(S / 2) * (R / 2)), V(U.size());
    for (size_t i = 0; i < U.size(); i++) {
        U[i] = u8(i);
        V[i] = u8(i >> 8);
    }
    Canvas<u16> c(a, S, R, 0);
    u32 region = a.rect(0, 0, S, R);
    for_each_form([&] {
        for (s32 k = 0; k < 64; k++) {
            for (s32 y = 0; y < R; y++)
                for (s32 x = 0; x < S; x++)
                    Y[size_t(y) * S + x] = u8(4 * k + (y & 1) * 2 + (x & 1));
            fbr_16_yuv420_blit(c.r, Y.data(), U.data(), V.data(), S, region, grl_pack(0, 0), 0);
            s32 bad = 0;
            for (s32 y = 0; y < R && bad < 5; y++)
                for (s32 x = 0; x < S && bad < 5; x++) {
                    size_t ci = size_t(y / 2) * (S / 2) + x / 2;
                    u32 want = fbr_yuv_to_565(Y[size_t(y) * S + x], U[ci], V[ci]);
                    if (c.at(x, y) != want) {
                        ADD_FAILURE()
                            << "Y " << int(Y[size_t(y) * S + x]) << " U " << int(U[ci]) << " V "
                            << int(V[ci]) << ": " << c.at(x, y) << " not " << want;
                        bad++;
                    }
                }
            ASSERT_EQ(bad, 0);
        }
    });
}

} // namespace
