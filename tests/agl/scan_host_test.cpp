// Anti-aliased scan conversion (supersampling sums, clipping, the aliased fall-back), hairlines
// (pixels of plain and anti-aliased lines, end clipping), the stroker's outlines, the path
// measure, dashes and the glow's kernel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/agl/effects/hsGDashPathEffect.h"
#include "browser/framework/agl/effects/hsGGlowMaskFilter.h"
#include "browser/framework/agl/effects/hsGPathMeasure.h"
#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/scan/hsGSuperBlitter.h"
#include "browser/framework/agl/impulse/stroke/hsGStroke.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglScan = Suite;

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536.0 + (v < 0 ? -0.5 : 0.5));
}

// Records pixel coverage: every BlitH pixel with its coverage (255 without one), anti-aliased
// rows run by run, and the rows that arrived.
class Coverage : public hsGBlitter {
  public:
    void BlitH(int32_t y, int32_t x, int32_t w) override {
        for (int32_t i = 0; i < w; i++)
            Put(x + i, y, fCoverage ? fCoverage[i] : 255);
        calls++;
    }
    void BlitRect(int32_t y, int32_t x, int32_t w, int32_t h) override {
        for (int32_t j = 0; j < h; j++)
            for (int32_t i = 0; i < w; i++)
                Put(x + i, y + j, 255);
    }
    void BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[], hsGBlitter*) override {
        rows.push_back(y);
        for (int32_t i = 0; runs[i] > 0 && runs[i] <= kRunEnd; i += runs[i])
            for (int32_t k = 0; k < runs[i]; k++)
                Put(x + i + k, y, alpha[i]);
    }
    void Put(int32_t x, int32_t y, int32_t v) {
        ASSERT_TRUE(x >= 0 && x < 64 && y >= 0 && y < 64) << x << "," << y;
        px[y][x] = v;
        if (v) drawn++;
    }
    int32_t At(int32_t x, int32_t y) const { return px[y][x]; }
    int32_t px[64][64] = {};
    int32_t drawn = 0, calls = 0;
    std::vector<int32_t> rows;
};

TEST_F(AglScan, SuperBlitterSums) {
    // One pixel row of four sub-rows: a span over a whole pixel on every sub-row sums to 255,
    // half a pixel (two sub-columns) to 4 x 32 - 1 = 127.
    Coverage* c = new Coverage();
    {
        hsGSuperBlitter* s = new hsGSuperBlitter(hsGIRect{0, 0, 8, 4}, nullptr, c, c);
        for (int32_t y = 0; y < 4; y++) {
            s->BlitH(y, 4, 4);  // pixel 1 whole
            s->BlitH(y, 8, 2);  // pixel 2, sub-columns 0 and 1
            s->BlitH(y, 13, 2); // pixel 3, sub-columns 1 and 2
        }
        s->BlitH(5, 21, 2); // row 1, a non-first sub-row: sub-columns 1 and 2 of pixel 5
        s->Release();
    }
    EXPECT_EQ(c->At(1, 0), 255);
    EXPECT_EQ(c->At(2, 0), 127);
    EXPECT_EQ(c->At(3, 0), 127);
    EXPECT_EQ(c->At(0, 0), 0);
    EXPECT_EQ(c->At(5, 1), 32);
    EXPECT_EQ(c->rows, (std::vector<int32_t>{0, 1}));
    c->Release();
}

TEST_F(AglScan, AntiFillPathCoverageClipAndFallBack) {
    // A 3 x 2 rectangle at (1.5, 2): its half-covered columns 127, the inside 255, and rows
    // without spans never reach the blitter.
    hsPathTemp p;
    p.path.AddRect(hsGRect{F(1.5), F(2), F(4.5), F(4)});
    Coverage* c = new Coverage();
    HSScan::AntiFillPath(p.path, nullptr, c, c);
    EXPECT_EQ(c->At(1, 2), 127);
    EXPECT_EQ(c->At(2, 2), 255);
    EXPECT_EQ(c->At(3, 3), 255);
    // The span's end fraction carries no first-row correction: 4 x 32.
    EXPECT_EQ(c->At(4, 3), 128);
    EXPECT_EQ(c->rows, (std::vector<int32_t>{2, 3}));
    c->Release();

    // A complex clip cuts every row to its spans; a rectangle clip with a pixel to spare
    // changes nothing.
    hsGRegion clip(hsGIRect{0, 0, 3, 10});
    clip.Union(clip, hsGIRect{4, 3, 10, 10});
    Coverage* cc = new Coverage();
    HSScan::AntiFillPath(p.path, &clip, cc, cc);
    EXPECT_EQ(cc->At(1, 2), 127);
    EXPECT_EQ(cc->At(2, 2), 255);
    EXPECT_EQ(cc->At(3, 2), 0);
    EXPECT_EQ(cc->At(3, 3), 0);
    EXPECT_EQ(cc->At(4, 3), 128);
    EXPECT_EQ(cc->At(4, 2), 0);
    cc->Release();
    hsGRegion roomy(hsGIRect{0, 1, 6, 5});
    Coverage* cr = new Coverage();
    HSScan::AntiFillPath(p.path, &roomy, cr, cr);
    EXPECT_EQ(cr->At(1, 2), 127);
    EXPECT_EQ(cr->At(4, 3), 128);
    cr->Release();

    // Bounds reaching x = 9000: filled without anti-aliasing through the opaque blitter.
    hsPathTemp far;
    hsGPoint tri[3] = {{F(1.5), F(1.5)}, {F(9000), F(2.5)}, {F(1.5), F(6.5)}};
    far.path.AddPoly(3, tri, true);
    hsGRegion small(hsGIRect{0, 0, 40, 40});
    Coverage* aa = new Coverage();
    Coverage* opaque = new Coverage();
    HSScan::AntiFillPath(far.path, &small, aa, opaque);
    EXPECT_EQ(aa->drawn, 0);
    EXPECT_GT(opaque->drawn, 0);
    aa->Release();
    opaque->Release();
    EXPECT_EQ(thrown_by([&] { HSScan::AntiFillPath(p.path, nullptr, nullptr, nullptr); }), 5000);
}

TEST_F(AglScan, HairLinePixels) {
    struct Case {
        double x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {0.2, 3.7, 5.6, 3.7, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {2.5, 2.5, 2.5, 2.5, {{2, 2}}},
        {3.5, 1, 3.5, 4, {{3, 1}, {3, 2}, {3, 3}}},
    };
    for (const Case& k : cases) {
        Coverage* c = new Coverage();
        HSScan::HairLine(hsGPoint{F(k.x0), F(k.y0)}, hsGPoint{F(k.x1), F(k.y1)}, nullptr, c);
        std::vector<std::pair<int, int>> got;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                if (c->At(x, y)) got.push_back({x, y});
        std::sort(got.begin(), got.end());
        std::vector<std::pair<int, int>> want = k.pixels;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1;
        c->Release();
    }
}

TEST_F(AglScan, AntiHairLineWeights) {
    // At y = 3.5 the line lies on row 3's centre: 255 and 0; at y = 4.0 the fraction 32 gives
    // 130 below and 125 above.
    Coverage* c = new Coverage();
    HSScan::AntiHairLine(hsGPoint{F(1), F(3.5)}, hsGPoint{F(6), F(3.5)}, nullptr, c);
    EXPECT_EQ(c->At(3, 3), 255);
    EXPECT_EQ(c->At(3, 4), 0);
    HSScan::AntiHairLine(hsGPoint{F(1), F(10)}, hsGPoint{F(6), F(10)}, nullptr, c);
    EXPECT_EQ(c->At(3, 9), 125);
    EXPECT_EQ(c->At(3, 10), 130);
    EXPECT_EQ(c->fCoverage, nullptr);
    // A zero-length line draws nothing here (one pixel as a plain hairline).
    Coverage* z = new Coverage();
    HSScan::AntiHairLine(hsGPoint{F(5), F(5)}, hsGPoint{F(5), F(5)}, nullptr, z);
    EXPECT_EQ(z->drawn, 0);
    // A sloped line's two pixels per column add up to the column's share.
    HSScan::AntiHairLine(hsGPoint{F(0.5), F(20.25)}, hsGPoint{F(30.5), F(26.75)}, nullptr, z);
    for (int x = 2; x < 29; x++) {
        int sum = 0;
        for (int y = 15; y < 32; y++)
            sum += z->At(x, y);
        EXPECT_NEAR(sum, 255, 1) << x;
    }
    c->Release();
    z->Release();
}

TEST_F(AglScan, HairLineClipping) {
    // From far outside a rectangle clip to its centre: the first pixel drawn lies on the edge.
    hsGRegion clip(hsGIRect{10, 10, 30, 30});
    Coverage* c = new Coverage();
    HSScan::HairLine(hsGPoint{F(-5000), F(20.5)}, hsGPoint{F(20.5), F(20.5)}, &clip, c);
    int first = -1;
    for (int x = 0; x < 64 && first < 0; x++)
        if (c->At(x, 20)) first = x;
    EXPECT_EQ(first, 10);
    EXPECT_EQ(c->drawn, 11); // columns 10 to 20
    // A line that misses the clip draws nothing; an anti-aliased one is cut with its coverage.
    Coverage* m = new Coverage();
    HSScan::HairLine(hsGPoint{F(0), F(0)}, hsGPoint{F(5), F(50)}, &clip, m);
    EXPECT_EQ(m->drawn, 0);
    HSScan::AntiHairLine(hsGPoint{F(-100), F(12.5)}, hsGPoint{F(20), F(12.5)}, &clip, m);
    EXPECT_EQ(m->At(9, 12), 0);
    EXPECT_EQ(m->At(10, 12), 255);
    hsGPoint p = {F(-10), F(5)};
    EXPECT_TRUE(HSScan::ClipLineEnd(hsGPoint{F(10), F(5)}, hsGRect{0, 0, F(20), F(20)}, &p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, F(5));
    hsGPoint q = {F(-10), F(-10)};
    EXPECT_FALSE(HSScan::ClipLineEnd(hsGPoint{F(-5), F(-20)}, hsGRect{0, 0, F(20), F(20)}, &q));
    c->Release();
    m->Release();
}

TEST_F(AglScan, HairPathWalksCurves) {
    hsPathTemp p;
    p.path.MoveTo(F(2), F(2));
    p.path.QuadTo(F(30), F(2), F(30), F(30));
    p.path.MoveTo(F(40), F(40));
    p.path.CubicTo(F(60), F(40), F(40), F(60), F(60), F(60));
    Coverage* c = new Coverage();
    HSScan::HairPath(p.path, nullptr, c, false);
    EXPECT_TRUE(c->At(2, 2) && c->At(29, 29) && c->At(40, 40) && c->At(59, 59));
    EXPECT_EQ(c->At(20, 20), 0);
    // Nothing joins the two contours.
    EXPECT_EQ(c->At(35, 35), 0);
    c->Release();
}

std::vector<std::string> verbs_of(const hsPath& p) {
    std::vector<std::string> out;
    hsPath::Iter it(p, false);
    hsGPoint pts[4];
    hsPath::Verb v;
    while ((v = it.Next(pts)) != hsPath::kDone_Verb) {
        static const char* const kNames[] = {"", "M", "L", "Q", "C", "Z"};
        std::string s = kNames[v];
        int n = v == hsPath::kMove_Verb ? 1 : v == hsPath::kLine_Verb ? 2 : v == hsPath::kQuad_Verb ? 3 : v == hsPath::kCubic_Verb ? 4 : 0;
        for (int i = v == hsPath::kMove_Verb ? 0 : 1; i < n; i++)
            s += " " + std::to_string(pts[i].x / 65536.0).substr(0, 5) + "," + std::to_string(pts[i].y / 65536.0).substr(0, 5);
        out.push_back(s);
    }
    return out;
}

int count_of(const hsPath& p, uint8_t verb) {
    int n = 0;
    for (int i = 0; i < p.CountVerbs(); i++)
        n += p.Verbs()[i] == verb;
    return n;
}

TEST_F(AglScan, StrokeCapsAndJoins) {
    hsPathTemp line;
    line.path.MoveTo(0, 0);
    line.path.LineTo(F(10), 0);
    hsPathTemp butt, square, round;
    hsGStroke::StrokePath(line.path, F(1), F(4), 0, &butt.path);
    hsGRect r;
    ASSERT_TRUE(butt.path.IsRect(&r, false));
    EXPECT_EQ(r, (hsGRect{0, F(-1), F(10), F(1)}));
    hsGStroke::StrokePath(line.path, F(1), F(4), hsGStroke::kSquareCap, &square.path);
    square.path.ComputeBounds(&r, true);
    EXPECT_EQ(r, (hsGRect{F(-1), F(-1), F(11), F(1)}));
    hsGRegion sq2;
    sq2.SetPath(square.path, false);
    EXPECT_TRUE(sq2.IsRect());
    EXPECT_EQ(sq2.Bounds(), (hsGIRect{-1, -1, 11, 1}));
    hsGStroke::StrokePath(line.path, F(1), F(4), hsGStroke::kRoundCap, &round.path);
    EXPECT_EQ(count_of(round.path, hsPath::kQuad_Verb), 8);
    round.path.ComputeBounds(&r, true);
    EXPECT_NEAR(r.left, F(-1), 64);
    EXPECT_NEAR(r.right, F(11), 64);

    // A right angle: the miter point at r x sqrt(2) from the corner with limit 4, bevelled
    // with limit 1, and with limits below 1 (0 included).
    hsPathTemp corner;
    corner.path.MoveTo(0, 0);
    corner.path.LineTo(F(10), 0);
    corner.path.LineTo(F(10), F(10));
    for (hsGFixed limit : {F(4), F(1), F(0.5), 0}) {
        hsPathTemp out;
        hsGStroke::StrokePath(corner.path, F(2), limit, 0, &out.path);
        out.path.ComputeBounds(&r, true);
        bool mitered = r.top == F(-2) && r.right == F(12);
        hsPathTemp probe;
        // The miter point (12, -2) is on the outline only when mitered.
        bool hasCorner = false;
        hsPathPoints pts(const_cast<NqMID*>(out.path.PointHandle()));
        for (int i = 0; i < pts.count(); i++)
            if (std::abs(pts.get()[i].x - F(12)) < 8 && std::abs(pts.get()[i].y - F(-2)) < 8) hasCorner = true;
        EXPECT_EQ(hasCorner, limit == F(4)) << limit;
        EXPECT_TRUE(mitered) << limit; // the bounds hold either way
    }
    // A closed square: the outer ring and the reversed inner ring.
    hsPathTemp sq, ring;
    sq.path.AddRect(hsGRect{0, 0, F(10), F(10)});
    hsGStroke::StrokePath(sq.path, F(1), F(4), 0, &ring.path);
    EXPECT_EQ(count_of(ring.path, hsPath::kMove_Verb), 2);
    EXPECT_EQ(count_of(ring.path, hsPath::kClose_Verb), 2);
    hsGRegion filled;
    filled.SetPath(ring.path, false);
    EXPECT_TRUE(filled.Contains(0, 5));
    EXPECT_FALSE(filled.Contains(5, 5));
    EXPECT_TRUE(filled.Contains(-1, -1));
    // Points 2 units apart are skipped; a negative radius or limit is refused.
    hsPathTemp tiny, none;
    tiny.path.MoveTo(F(5), F(5));
    tiny.path.LineTo(F(5) + 2, F(5));
    hsGStroke::StrokePath(tiny.path, F(1), F(4), 0, &none.path);
    EXPECT_TRUE(none.path.IsEmpty());
    EXPECT_EQ(thrown_by([&] { hsGStroke::StrokePath(line.path, -1, F(4), 0, &none.path); }), 5000);
    EXPECT_EQ(thrown_by([&] { hsGStroke::StrokePath(line.path, F(1), -1, 0, &none.path); }), 5000);
    EXPECT_EQ(thrown_by([&] { hsGStroke::StrokePath(line.path, F(1), F(4), 0, nullptr); }), 5000);
}

TEST_F(AglScan, PathMeasure) {
    hsPathTemp p;
    p.path.MoveTo(0, 0);
    p.path.LineTo(F(3), F(4));
    p.path.MoveTo(F(10), 0);
    p.path.QuadTo(F(20), F(10), F(30), 0);
    hsPath::Iter it(p.path, false);
    hsGPathMeasure m(&it);
    EXPECT_EQ(m.GetLength(), F(5));
    hsGPoint pos, tan;
    EXPECT_TRUE(m.GetPosTan(F(2.5), &pos, &tan, false));
    EXPECT_EQ(pos, (hsGPoint{F(1.5), F(2)}));
    EXPECT_NEAR(tan.x, F(0.6), 2);
    EXPECT_NEAR(tan.y, F(0.8), 2);
    hsPathTemp seg;
    m.GetSegment(F(-5), F(100), &seg.path, true);
    EXPECT_EQ(verbs_of(seg.path), (std::vector<std::string>{"M 0.000,0.000", "L 3.000,4.000"}));
    // The quadratic: a chord sum just under its arc length (about 22.96).
    EXPECT_TRUE(m.NextContour());
    EXPECT_NEAR(m.GetLength(), F(22.95), F(0.05));
    EXPECT_TRUE(m.GetPosTan(m.GetLength() / 2, &pos, &tan, false));
    EXPECT_NEAR(pos.x, F(20), F(0.05));
    EXPECT_NEAR(pos.y, F(5), F(0.05));
    EXPECT_FALSE(m.NextContour());
    // A contour of only a move (a path whose move is pending holds no verb) has no segments.
    hsPathTemp lone;
    lone.path.MoveTo(F(5), F(5));
    hsPath::Iter it2(lone.path, false);
    hsGPathMeasure m2(&it2);
    EXPECT_EQ(m2.GetLength(), 0);
    EXPECT_EQ(m2.SegmentCount(), 0);
    EXPECT_FALSE(m2.GetPosTan(0, &pos, &tan, false));
}

// The dash pieces of a straight contour of length len, as [from, to) pairs in pixels.
std::vector<std::pair<double, double>> dash_pieces(hsGDashPathEffect& d, double len) {
    hsPathTemp line, out;
    line.path.MoveTo(0, 0);
    line.path.LineTo(F(len), 0);
    hsGFixed width = F(1);
    hsGMatrix id;
    id.Reset();
    std::vector<std::pair<double, double>> pieces;
    if (!d.FilterPath(id, &width, line.path, &out.path)) return pieces;
    hsPath::Iter it(out.path, false);
    hsGPoint pts[4];
    hsPath::Verb v;
    while ((v = it.Next(pts)) != hsPath::kDone_Verb)
        if (v == hsPath::kLine_Verb) pieces.push_back({pts[0].x / 65536.0, pts[1].x / 65536.0});
    return pieces;
}

TEST_F(AglScan, DashPieces) {
    hsGFixed tens[2] = {F(10), F(10)};
    hsGDashPathEffect plain(2, tens, 0, false, 0), phased(2, tens, F(5), false, 0), fit(2, tens, 0, true, 0);
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(dash_pieces(plain, 45), (P{{0, 10}, {20, 30}, {40, 45}}));
    EXPECT_EQ(dash_pieces(phased, 45), (P{{5, 15}, {25, 35}}));
    EXPECT_EQ(dash_pieces(fit, 45), (P{{0, 11.25}, {22.5, 33.75}}));
    // Fitted to the longest contour 16.16 holds: 32767 px is nearest 2048 periods of 16 px,
    // one period past the largest 16.16 value; the pattern shrinks by 32767 / 32768.
    hsGFixed eights[2] = {F(8), F(8)};
    hsGDashPathEffect fit_long(2, eights, 0, true, 0);
    P long_pieces = dash_pieces(fit_long, 32767);
    ASSERT_EQ(long_pieces.size(), 2048u);
    EXPECT_NEAR(long_pieces.front().second, 8.0 * 32767 / 32768, 1.0 / 65536);
    EXPECT_NEAR(long_pieces.back().first, 32767 - 16.0 * 32767 / 32768, 2048.0 / 65536);
    EXPECT_LE(long_pieces.back().second, 32767);
    // A count of 3 keeps 2 intervals; a negative one acts as 0.
    hsGFixed three[3] = {F(4), F(-2), F(7)};
    hsGDashPathEffect odd(3, three, 0, false, 0);
    EXPECT_EQ(odd.Count(), 2);
    EXPECT_EQ(odd.Period(), F(4));
    EXPECT_EQ(dash_pieces(odd, 9), (P{{0, 4}, {4, 8}, {8, 9}}));
    // A fill is not dashed.
    hsPathTemp line, out;
    line.path.MoveTo(0, 0);
    line.path.LineTo(F(45), 0);
    hsGFixed fill = -F(1);
    hsGMatrix id;
    id.Reset();
    EXPECT_FALSE(plain.FilterPath(id, &fill, line.path, &out.path));
    EXPECT_TRUE(out.path.IsEmpty());
    // Patterns that cover no distance are refused; so are negative counts.
    hsGFixed zeros[2] = {0, 0}, negatives[2] = {F(-1), F(-3)};
    EXPECT_EQ(thrown_by([&] { hsGDashPathEffect z(2, zeros, 0, false, 0); }), 5000);
    EXPECT_EQ(thrown_by([&] { hsGDashPathEffect z(2, negatives, 0, false, 0); }), 5000);
    EXPECT_EQ(thrown_by([&] { hsGDashPathEffect z(-2, tens, 0, false, 0); }), 5000);
    EXPECT_EQ(thrown_by([&] { hsGDashPathEffect z(2, nullptr, 0, false, 0); }), 5000);
    // More pieces than the budget: the path is left undashed.
    hsGFixed tiny[2] = {1, 1};
    hsGDashPathEffect fine(2, tiny, 0, false, 0);
    EXPECT_TRUE(dash_pieces(fine, 1000).empty());
    // Flattened and read back at twice the reference size: the same pattern, scaled.
    hsGDashPathEffect ref(2, tens, F(5), false, F(12));
    uint8_t buf[64];
    ASSERT_EQ(ref.Flatten(nullptr), 17);
    ASSERT_EQ(ref.Flatten(buf), 17);
    const uint8_t* cursor = buf;
    hsGEffect* back = ref.GetFactory()(&cursor, F(24));
    EXPECT_EQ(cursor, buf + 17);
    EXPECT_EQ(dash_pieces(*static_cast<hsGDashPathEffect*>(back), 45), (P{{0, 20}, {40, 45}}));
    back->Release();
}

TEST_F(AglScan, GlowKernelAndStamp) {
    // Inner radius 1, outer 3 (slope 0x8000) under the identity.
    hsGGlowMaskFilter g(F(1), F(3), false, 0);
    hsGMatrix id;
    id.Reset();
    g.ComputeRadii(id);
    EXPECT_EQ(g.InnerRadius(), 1);
    EXPECT_EQ(g.OuterRadius(), 3);
    EXPECT_EQ(g.Slope(), 0x8000);
    const int want[][3] = {{0, 0, 255}, {1, 0, 255}, {1, 1, 203}, {2, 0, 128}, {2, 1, 98}, {2, 2, 22}, {3, 0, 0}};
    for (const auto& w : want)
        EXPECT_EQ(g.KernelAt(w[0], w[1]), w[2]) << w[0] << "," << w[1];

    // One pixel of 255 and one of 127 (its disc lowered by 64).
    uint8_t img[2] = {255, 127};
    hsGMask src;
    src.fBounds = {10, 10, 12, 11};
    src.fRowBytes = 2;
    src.fType = hsGMask::kAlpha_MaskType;
    src.SetImage(img);
    hsGMask out;
    g.FilterMask(id, src, &out);
    EXPECT_EQ(out.fBounds, (hsGIRect{7, 7, 15, 14}));
    uint8_t* o = out.LockImage();
    auto at = [&](int x, int y) { return int(o[(y - 7) * out.fRowBytes + (x - 7)]); };
    EXPECT_EQ(at(10, 10), 255);
    EXPECT_EQ(at(10, 12), 128);
    EXPECT_EQ(at(12, 10), 255 - 64); // (1, 0) from the 127 pixel, over 128 from the other
    EXPECT_EQ(at(13, 10), 128 - 64);
    EXPECT_EQ(at(14, 10), 0);
    out.UnlockImage();

    // Keep source: the centre is at least the source.
    hsGGlowMaskFilter keep(F(0), F(2), true, 0);
    uint8_t weak[1] = {40};
    hsGMask one;
    one.fBounds = {0, 0, 1, 1};
    one.fRowBytes = 1;
    one.fType = hsGMask::kAlpha_MaskType;
    one.SetImage(weak);
    hsGMask kept;
    keep.FilterMask(id, one, &kept);
    EXPECT_GE(kept.LockImage()[2 * kept.fRowBytes + 2], 40);
    kept.UnlockImage();

    // Sizes 0: copied unchanged and the bounds do not grow.
    hsGGlowMaskFilter zero(0, 0, false, 0);
    hsGMask copy;
    zero.FilterMask(id, src, &copy);
    EXPECT_EQ(copy.fBounds, src.fBounds);
    EXPECT_EQ(copy.LockImage()[1], 127);
    copy.UnlockImage();
    hsGIRect b = {0, 0, 4, 4};
    zero.ComputeBounds(id, &b);
    EXPECT_EQ(b, (hsGIRect{0, 0, 4, 4}));
    // A huge radius is clamped, so the mask stays bounded.
    hsGGlowMaskFilter huge(F(1000), F(30000), false, 0);
    huge.ComputeBounds(id, &b);
    EXPECT_EQ(huge.OuterRadius(), hsGGlowMaskFilter::kMaxRadius);
    EXPECT_EQ(b, (hsGIRect{-64, -64, 68, 68}));
    // A source that is not a coverage mask is refused.
    hsGMask bits;
    bits.fBounds = {0, 0, 8, 1};
    bits.fRowBytes = 1;
    bits.SetImage(img);
    EXPECT_EQ(thrown_by([&] { g.FilterMask(id, bits, &copy); }), 5000);
}

} // namespace
