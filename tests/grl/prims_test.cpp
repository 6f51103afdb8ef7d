// Drawing primitives: lines, patterned fills, polygons, triangles, arcs, outlines and text, with
// their edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

using Points = std::set<std::pair<s32, s32>>;

Points set_pixels(Canvas<u16>& c, u16 bg = 0) {
    Points p;
    for (s32 y = 0; y < c.h; y++)
        for (s32 x = 0; x < c.w; x++)
            if (c.at(x, y) != bg) p.insert({x, y});
    return p;
}

TEST(Primitives, LinesCoverBothEndsAndOnePixelPerMajorStep) {
    struct Case {
        s32 x0, y0, x1, y1;
        size_t pixels;
    } cases[] = {{0, 0, 10, 0, 11}, {10, 0, 0, 0, 11}, {3, 2, 3, 9, 8}, {0, 0, 9, 3, 10},
                 {9, 3, 0, 0, 10},  {1, 11, 4, 0, 12}, {0, 0, 5, 5, 6}, {5, 0, 0, 5, 6}};
    for (const Case& k : cases) {
        Arena a;
        Canvas<u16> c(a, 16, 16);
        c.r->colour = 0xFFFF;
        fbr_16_line(c.r, k.x0, k.y0, k.x1, k.y1, 0);
        Points p = set_pixels(c);
        EXPECT_EQ(p.size(), k.pixels) << k.x0 << "," << k.y0 << "-" << k.x1 << "," << k.y1;
        EXPECT_TRUE(p.count({k.x0, k.y0}) && p.count({k.x1, k.y1}));
        // One pixel per step of the major axis.
        bool xmajor = std::abs(k.x1 - k.x0) >= std::abs(k.y1 - k.y0);
        std::set<s32> major;
        for (auto& q : p)
            major.insert(xmajor ? q.first : q.second);
        EXPECT_EQ(major.size(), p.size());
    }
}

TEST(Primitives, PatternSelectsColumnsOrRows) {
    struct Case {
        u32 pattern;
        bool (*want)(s32 x, s32 y);
    } cases[] = {{0, [](s32, s32) { return true; }},
                 {1, [](s32 x, s32) { return (x & 1) != 0; }},
                 {0x10000, [](s32, s32 y) { return (y & 1) != 0; }},
                 {0x60000, [](s32, s32 y) { return (y & 6) != 0; }}};
    for (const Case& k : cases) {
        Arena a;
        Canvas<u16> c(a, 8, 8);
        c.r->colour = 0x1234;
        fbr_16_fillrect_pattern(c.r, 0, 0, 8, 8, k.pattern);
        for (s32 y = 0; y < 8; y++)
            for (s32 x = 0; x < 8; x++)
                EXPECT_EQ(c.at(x, y), k.want(x, y) ? 0x1234 : 0) << k.pattern;
    }
}

TEST(Primitives, FillsAtTheEdgesOfTheCoordinateRangeAndAlphaLimits) {
    Arena a;
    Canvas<u16> c(a, 8, 8);
    c.r->colour = 0xFFFF;
    fbr_16_fillrect(c.r, 32767, 32767, 32767, 32767);
    fbr_16_fillrect(c.r, -32767, -32767, 2, 2);
    fbr_16_fillrect(c.r, 2, 2, 0, 5);
    fbr_16_fillrect(c.r, 2, 2, -3, 5);
    EXPECT_TRUE(set_pixels(c).empty());
    EXPECT_TRUE(damage_is_empty(c.damage));
    fbr_16_fillrect(c.r, -32767, 6, 65534, 1);
    EXPECT_EQ(set_pixels(c).size(), 8u);
    c.r->alpha = 0;
    fbr_16_fillrect(c.r, 0, 0, 8, 8);
    EXPECT_EQ(set_pixels(c).size(), 8u);
    c.r->alpha = 128;
    fbr_16_fillrect(c.r, 0, 0, 1, 1);
    EXPECT_EQ(c.at(0, 0), 0x8410);
    c.r->alpha = 255;
    c.r->mode = FBR_MODE_CLEAR;
    fbr_16_fillrect(c.r, 0, 6, 8, 1);
    EXPECT_EQ(set_pixels(c).size(), 1u);
}

// Solid fills store whole blocks and then single pixels: every start and width from 0 to 41 on
// both depths, with colours whose bytes differ and agree, leave exactly their rectangle set.
template <typename T> void check_fills(u32 colour, void (*fill)(Fbr*, s32, s32, s32, s32)) {
    Arena a;
    const s32 W = 48;
    for (s32 x = 0; x < 7; x++)
        for (s32 w = 0; w <= 41; w++) {
            Canvas<T> c(a, W, 3, T(0x5A5A5A5A));
            c.r->colour = colour;
            fill(c.r, x, 1, w, 1);
            std::vector<T> want(size_t(W) * 3, T(0x5A5A5A5A));
            for (s32 i = x; i < x + w && i < W; i++)
                want[size_t(W) + i] = T(colour);
            ASSERT_EQ(c.pixels(), want) << "start " << x << " width " << w << " colour " << colour;
        }
}

TEST(Primitives, SolidFillsOfEveryStartAndWidth) {
    for (u32 colour : {0x39E7u, 0xFFFFu, 0x1212u})
        check_fills<u16>(colour, fbr_16_fillrect);
    for (u32 colour : {0xFF3C3C3Cu, 0u, 0x7F7F7F7Fu, 0x12345678u})
        check_fills<u32>(colour, fbr_32_fillrect);
}

// A fill through bands of whole scanlines (one run each), of two spans and of one narrower
// span, at full and half alpha, in both depths and the XOR kind: the pixels inside the clip and
// the rectangle, each band's damage, nothing else.
template <typename T>
void check_band_fill(u32 colour, u32 alpha, void (*fill)(Fbr*, s32, s32, s32, s32)) {
    Arena a;
    const s32 W = 29, H = 14;
    std::vector<GrlBox> clip = {{0, 0, W, 4},  {0, 4, 5, 6},       {9, 4, W, 6},
                                {0, 6, W, 11}, {2, 11, W - 3, 12}, {0, 12, W, 14}};
    Canvas<T> c(a, W, H, T(0x5A5A5A5A));
    Canvas<T> one(a, 1, 1, T(0x5A5A5A5A));
    c.r->clip = a.region(clip);
    c.r->colour = one.r->colour = colour;
    c.r->alpha = one.r->alpha = alpha;
    fill(one.r, 0, 0, 1, 1); // the pixel the rule gives over the background
    fill(c.r, 0, 1, W, 12);  // rows 1 .. 12
    for (s32 y = 0; y < H; y++)
        for (s32 x = 0; x < W; x++) {
            bool in = false;
            for (const GrlBox& b : clip)
                in |= x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
            in &= y >= 1 && y < 13;
            ASSERT_EQ(c.at(x, y), in ? one.at(0, 0) : T(0x5A5A5A5A))
                << "colour " << colour << " alpha " << alpha << " at " << x << "," << y;
        }
    EXPECT_EQ(c.damage->x0, 0);
    EXPECT_EQ(c.damage->x1, W);
    EXPECT_EQ(c.damage->y0, 1);
    EXPECT_EQ(c.damage->y1, 13);
}

TEST(Primitives, FillsThroughBandsOfWholeScanlines) {
    for (u32 alpha : {255u, 128u}) {
        check_band_fill<u16>(0x39E7, alpha, fbr_16_fillrect);
        check_band_fill<u16>(0x39E7, alpha, fbr_16x_fillrect);
        check_band_fill<u32>(0xFF3C3C3C, alpha, fbr_32_fillrect);
        check_band_fill<u32>(0x12345678, alpha, fbr_32RGB_fillrect);
    }
}

TEST(Primitives, PolygonsOfTwoThreeAndElevenPoints) {
    Arena a;
    Canvas<u16> c(a, 32, 32);
    c.r->colour = 0xFFFF;
    s32 xs2[] = {1, 20}, ys2[] = {1, 20};
    fbr_16_polygon(c.r, xs2, ys2, 2, 0, 0);
    EXPECT_TRUE(set_pixels(c).empty());

    s32 xs3[] = {2, 20, 8}, ys3[] = {1, 6, 18};
    fbr_16_polygon(c.r, xs3, ys3, 3, 1, 2);
    Points poly = set_pixels(c);
    Canvas<u16> t(a, 32, 32);
    t.r->colour = 0xFFFF;
    fbr_16_triangle(t.r, 3, 3, 21, 8, 9, 20);
    EXPECT_EQ(poly, set_pixels(t));
    EXPECT_TRUE(poly.count({3, 3}) && poly.count({21, 8}) && poly.count({9, 20}));

    // An 11-point star-free outline (a rough circle): from the heap, filled without holes.
    s32 xs[11], ys[11];
    for (int i = 0; i < 11; i++) {
        double ang = 6.283185307 * i / 11;
        xs[i] = s32(16 + 12 * std::cos(ang) + 0.5);
        ys[i] = s32(16 + 12 * std::sin(ang) + 0.5);
    }
    Canvas<u16> p(a, 32, 32);
    p.r->colour = 0xFFFF;
    long live = host_kernel::live_blocks();
    fbr_16_polygon(p.r, xs, ys, 11, 0, 0);
    EXPECT_EQ(host_kernel::live_blocks(), live);
    Points filled = set_pixels(p);
    EXPECT_TRUE(filled.count({16, 16}) && filled.count({27, 16}) && filled.count({5, 16}));
    for (s32 y = 0; y < 32; y++) {
        s32 first = -1, last = -1, n = 0;
        for (s32 x = 0; x < 32; x++)
            if (p.at(x, y)) {
                if (first < 0) first = x;
                last = x;
                n++;
            }
        if (n) {
            EXPECT_EQ(n, last - first + 1) << "row " << y << " has a hole";
        }
    }
    // Without memory for the edges nothing is drawn.
    Canvas<u16> q(a, 32, 32);
    q.r->colour = 0xFFFF;
    host_kernel::fail_allocations_from(0);
    fbr_16_polygon(q.r, xs, ys, 11, 0, 0);
    host_kernel::fail_allocations_from(-1);
    EXPECT_TRUE(set_pixels(q).empty());
}

TEST(Primitives, PolygonWithAStepCountsItsVerticesOnce) {
    Arena a;
    Canvas<u16> c(a, 24, 16);
    c.r->colour = 0xFFFF;
    // An L shape: the step's corners join sides going the same way.
    s32 xs[] = {0, 10, 10, 20, 20, 0}, ys[] = {0, 0, 5, 5, 10, 10};
    fbr_16_polygon(c.r, xs, ys, 6, 0, 0);
    for (s32 y = 0; y <= 10; y++)
        for (s32 x = 0; x < 24; x++) {
            bool want = (y < 5 && x <= 10) || (y >= 5 && x <= 20);
            EXPECT_EQ(c.at(x, y) != 0, want) << x << "," << y;
        }
}

TEST(Primitives, ArcsByExtent) {
    auto arc = [](s32 start, s32 extent) {
        Arena a;
        Canvas<u16> c(a, 24, 24);
        c.r->colour = 0xFFFF;
        fbr_16_arc(c.r, 2, 2, 20, 20, start, extent);
        return set_pixels(c);
    };
    EXPECT_TRUE(arc(0, 0).empty());
    EXPECT_EQ(arc(0, -90), arc(270, 90));
    EXPECT_EQ(arc(0, 360), arc(45, -400));
    Points q = arc(0, 90); // upper right quarter
    EXPECT_TRUE(q.count({20, 11}) && q.count({12, 3}) && !q.count({4, 12}) && !q.count({12, 20}));
    EXPECT_EQ(arc(0, 360).size(), arc(0, 90).size() + arc(90, 270).size() - 21);
}

// Shapes as large as the coordinates allow only look at what the clip can show.
TEST(Primitives, HugeShapesDrawTheirVisiblePartQuickly) {
    Arena a;
    Canvas<u16> c(a, 8, 8);
    c.r->colour = 0xFFFF;
    fbr_16_ellipse_arc(c.r, -32767, -32767, 65534, 65534, 0, 360, 0);
    EXPECT_TRUE(set_pixels(c).empty());
    fbr_16_arc(c.r, -32767, -32767, 65534, 65534, 0, 360);
    EXPECT_EQ(set_pixels(c).size(), 64u);
    Canvas<u16> q(a, 8, 8);
    q.r->colour = 0xFFFF;
    fbr_16_arc(q.r, -32767, -32767, 65534, 65534, 0, 90); // the quarter right of and above (0, 0)
    EXPECT_EQ(set_pixels(q),
              (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
    s32 xs[] = {-32767, 32767, 32767, -32767}, ys[] = {-32767, -32767, 32767, 32767};
    Canvas<u16> p(a, 8, 8);
    p.r->colour = 0xFFFF;
    fbr_16_polygon(p.r, xs, ys, 4, 0, 0);
    EXPECT_EQ(set_pixels(p).size(), 64u);
}

TEST(Primitives, EllipseOutlineIsClosedAndThin) {
    Arena a;
    Canvas<u16> c(a, 40, 30);
    c.r->colour = 0xFFFF;
    fbr_16_ellipse_arc(c.r, 2, 3, 30, 20, 0, 360, 0);
    Points p = set_pixels(c);
    EXPECT_TRUE(p.count({2, 13}) && p.count({32, 13}) && p.count({17, 3}) && p.count({17, 23}));
    EXPECT_FALSE(p.count({17, 13}));
    // Every outline pixel has two neighbours on the outline (8-connected, closed).
    for (auto& q : p) {
        int n = 0;
        for (s32 dy = -1; dy <= 1; dy++)
            for (s32 dx = -1; dx <= 1; dx++)
                if ((dx || dy) && p.count({q.first + dx, q.second + dy})) n++;
        EXPECT_GE(n, 2) << q.first << "," << q.second;
    }
    Canvas<u16> half(a, 40, 30);
    half.r->colour = 0xFFFF;
    fbr_16_ellipse_arc(half.r, 2, 3, 30, 20, 0, 180, 0);
    for (auto& q : set_pixels(half))
        EXPECT_LE(q.second, 13);
}

TEST(Primitives, TextWithUnderlineFillsOneRowBelowTheBaseline) {
    Arena a;
    Canvas<u16> c(a, 40, 16), u(a, 40, 16);
    c.r->colour = u.r->colour = 0xFFFF;
    const u16 text[] = {'H', 'i'};
    fbr_16_text(c.r, 0, text, 2, grl_pack(2, 10), false, 0, false);
    fbr_16_text(u.r, 0, text, 2, grl_pack(2, 10), false, 0, true);
    Points pc = set_pixels(c), pu = set_pixels(u);
    for (auto& q : pc)
        EXPECT_TRUE(pu.count(q));
    for (auto& q : pu)
        if (!pc.count(q)) {
            EXPECT_EQ(q.second, 11);
        }
    for (s32 x = 2; x < 16; x++)
        EXPECT_TRUE(pu.count({x, 11})) << x;
    // Anti-aliased text through the grey glyphs draws the same shapes.
    Canvas<u16> g(a, 40, 16);
    g.r->colour = 0xFFFF;
    fbr_16_text(g.r, 0, text, 2, grl_pack(2, 10), true, 0, false);
    EXPECT_EQ(set_pixels(g), pc);
}

} // namespace
