// Curves and matrices: the cases of their users, in tables.
#include <gtest/gtest.h>

#include <cmath>

#include "browser/framework/agl/utils/hsGCurve.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "tests/browser/suite_fixture.h"

namespace {

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536 + (v < 0 ? -0.5 : 0.5));
}

TEST(AglCurve, ValidUnitDivide) {
    struct {
        hsGFixed n, d;
        int ok;
        hsGFixed t;
    } cases[] = {
        {1, 2, 1, 0x8000}, {2, 2, 0, 0}, {0, 5, 0, 0}, {-1, -4, 1, 0x4000},
        {-1, 4, 0, 0},     {1, 0, 0, 0}, {1, 0x7FFFFFFF, 0, 0}, {0xFFFF, 0x10000, 1, 0xFFFF},
        {INT32_MIN, INT32_MIN, 0, 0},
    };
    for (const auto& c : cases) {
        hsGFixed t = -7;
        EXPECT_EQ(hsGCurve::ValidUnitDivide(c.n, c.d, &t), c.ok) << c.n << "/" << c.d;
        if (c.ok) {
            EXPECT_EQ(t, c.t);
        }
    }
}

TEST(AglCurve, CubicExtremaAndTheSharedCoordinate) {
    hsGFixed t[2];
    EXPECT_EQ(hsGCurve::FindCubicExtrema(0, 1, 2, 3, t), 0);
    EXPECT_EQ(hsGCurve::FindCubicExtrema(F(0), F(10), F(10), F(0), t), 1);
    EXPECT_EQ(t[0], 0x8000);
    // y = 0, 30, -30, 0 turns twice, symmetrically about t = 0.5.
    ASSERT_EQ(hsGCurve::FindCubicExtrema(0, F(30), F(-30), 0, t), 2);
    EXPECT_LT(t[0], t[1]);
    EXPECT_NEAR(t[0] + t[1], 0x10000, 2);
    double r = (3 - std::sqrt(3.0)) / 6; // roots of the derivative 1 - 6t + 6t^2
    EXPECT_NEAR(t[0], r * 65536, 2);

    hsGPoint c[4] = {{0, 0}, {F(3), F(10)}, {F(7), F(10)}, {F(10), 0}}, out[8];
    ASSERT_EQ(hsGCurve::ChopCubicAtYExtrema(c, out), 1);
    EXPECT_EQ(out[1].y, out[2].y);
    EXPECT_EQ(out[2].y, out[3].y);
    EXPECT_EQ(out[2].x, F(5));

    hsGPoint s[4] = {{0, 0}, {F(10), F(30)}, {F(20), F(-30)}, {F(30), 0}};
    ASSERT_EQ(hsGCurve::ChopCubicAtYExtrema(s, out), 2);
    EXPECT_EQ(out[1].y, out[2].y);
    EXPECT_EQ(out[2].y, out[3].y);
    EXPECT_EQ(out[4].y, out[5].y);
    EXPECT_EQ(out[5].y, out[6].y);
    EXPECT_GT(out[2].y, 0);
    EXPECT_LT(out[5].y, 0);
    // The same curve turned a quarter: the x variant forces x.
    hsGPoint sx[4], outx[8];
    for (int i = 0; i < 4; i++)
        sx[i] = {s[i].y, s[i].x};
    ASSERT_EQ(hsGCurve::ChopCubicAtXExtrema(sx, outx), 2);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(outx[i].x, out[i].y) << i;
        EXPECT_EQ(outx[i].y, out[i].x) << i;
    }
}

TEST(AglCurve, QuadCutsAndPieces) {
    hsGPoint q[3] = {{0, 0}, {F(5), F(10)}, {F(10), 0}}, out[3];
    ASSERT_EQ(hsGCurve::ChopQuadAtYExtrema(q, out), 1);
    EXPECT_EQ(out[1], (hsGPoint{F(5), F(5)}));
    EXPECT_EQ(out[0].y, F(5));
    EXPECT_EQ(out[2].y, F(5));
    hsGPoint mono[3] = {{0, 0}, {F(5), F(5)}, {F(10), F(10)}};
    EXPECT_EQ(hsGCurve::ChopQuadAtYExtrema(mono, out), 0);
    EXPECT_EQ(hsGCurve::ChopQuadAtXExtrema(q, out), 0);

    hsGPoint whole[3];
    hsGCurve::ChopQuadBetween(q, 0, 0x10000, whole);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(whole[i].x, q[i].x, 1);
        EXPECT_NEAR(whole[i].y, q[i].y, 1);
    }
    hsGPoint mid[3];
    hsGCurve::ChopQuadBetween(q, 0x4000, 0xC000, mid);
    // The curve at 1/4 and at 3/4, up to the rounding of two cuts.
    EXPECT_NEAR(mid[0].x, F(2.5), 4);
    EXPECT_NEAR(mid[0].y, F(3.75), 4);
    EXPECT_NEAR(mid[2].x, F(7.5), 4);
    EXPECT_NEAR(mid[2].y, F(3.75), 4);
    hsGPoint cub[4] = {{0, 0}, {F(3), F(9)}, {F(6), F(-9)}, {F(9), 0}}, cpart[4];
    hsGCurve::ChopCubicBetween(cub, 0, 0x10000, cpart);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(cpart[i].x, cub[i].x, 2) << i;

    suite_start();
    struct {
        hsGFixed t0, t1;
    } bad[] = {{0x8000, 0x8000}, {-1, 0x8000}, {0, 0x10001}, {0x9000, 0x8000}};
    for (const auto& b : bad)
        EXPECT_EQ(thrown_by([&] { hsGCurve::ChopQuadBetween(q, b.t0, b.t1, mid); }), 5000)
            << b.t0 << " " << b.t1;
    EXPECT_EQ(thrown_by([&] { hsGCurve::ChopCubicBetween(cub, 0x10000, 0x10000, cpart); }),
              5000);
    EXPECT_EQ(thrown_by([&] { hsGCurve::ChopCubicBetween(cub, 0x8000, 0x8000, cpart); }), -1);
    suite_stop();

    hsGPoint cubic[4];
    hsGCurve::QuadToCubic(q, cubic);
    EXPECT_EQ(cubic[1], (hsGPoint{nq_math_fixed_mul(43690, F(5)), nq_math_fixed_mul(43690, F(10))}));
    EXPECT_EQ(cubic[3], q[2]);
}

TEST(AglCurve, IntersectSegments) {
    hsGPoint a[2] = {{0, 0}, {F(10), F(10)}}, b[2] = {{0, F(10)}, {F(10), 0}}, p;
    ASSERT_EQ(hsGCurve::IntersectSegments(a, b, &p), 1);
    EXPECT_EQ(p, (hsGPoint{F(5), F(5)}));
    hsGPoint c[2] = {{F(11), 0}, {F(20), F(-9)}}; // on a's line beyond its end
    EXPECT_EQ(hsGCurve::IntersectSegments(a, c, &p), 0);
    hsGPoint d[2] = {{F(1), 0}, {F(11), F(10)}}; // parallel
    EXPECT_EQ(hsGCurve::IntersectSegments(a, d, &p), 0);
    hsGPoint e[2] = {{F(10), F(10)}, {F(20), 0}}; // touching at an end only
    EXPECT_EQ(hsGCurve::IntersectSegments(a, e, &p), 0);
}

hsGMatrix make(std::initializer_list<hsGFixed> v) {
    hsGMatrix m;
    m.Reset();
    int i = 0;
    for (hsGFixed x : v)
        m.fMat[i++] = x;
    return m;
}

TEST(AglMatrix, TypesAndMapping) {
    hsGMatrix m;
    m.SetScale(F(2), F(2), 0, 0);
    EXPECT_EQ(m.ComputeType(), 2u);
    m.Reset();
    m.fMat[hsGMatrix::kPersp0] = 5;
    EXPECT_EQ(m.ComputeType(), 0u);
    m.SetTranslate(F(1), 0);
    EXPECT_EQ(m.ComputeType(), 1u);
    m.SetSkew(F(0.5), 0, 0, 0);
    EXPECT_EQ(m.ComputeType(), 4u);

    // The type passed decides the formula: too small a type maps more cheaply.
    hsGMatrix s = make({F(2), F(1), F(3), 0, F(2), F(4)});
    hsGPoint p = {F(1), F(1)}, q;
    s.MapPoints(1, &p, &q, hsGMatrix::kUnknown_Type);
    EXPECT_EQ(q, (hsGPoint{F(6), F(6)}));
    s.MapPoints(1, &p, &q, 3);
    EXPECT_EQ(q, (hsGPoint{F(5), F(6)}));
    s.MapPoints(1, &p, &q, 1);
    EXPECT_EQ(q, (hsGPoint{F(4), F(5)}));
    s.MapPoints(1, &p, &q, 0);
    EXPECT_EQ(q, p);
    s.MapVectors(1, &p, &q);
    EXPECT_EQ(q, (hsGPoint{F(3), F(2)}));

    hsGRect r = {F(1), F(2), F(3), F(5)}, out;
    m.SetScale(-F(1), F(1), 0, 0);
    EXPECT_TRUE(m.MapRect(r, &out));
    EXPECT_EQ(out, (hsGRect{-F(3), F(2), -F(1), F(5)}));
    m.SetRotate(F(45), 0, 0);
    hsGRect sq = {-F(1), -F(1), F(1), F(1)};
    EXPECT_TRUE(m.MapRect(sq, &out));
    EXPECT_NEAR(out.left, -F(std::sqrt(2.0)), 4);
    EXPECT_NEAR(out.bottom, F(std::sqrt(2.0)), 4);
    // A mirroring skew keeps one turning order (both cross products negative).
    hsGMatrix mirror = make({F(1), F(2), 0, F(1), F(1), 0});
    EXPECT_TRUE(mirror.MapRect(r, &out, hsGMatrix::kAffine_Type));
    EXPECT_EQ(out, (hsGRect{F(5), F(3), F(13), F(8)}));
}

TEST(AglMatrix, ConcatWithTheReceiverAsOperand) {
    hsGMatrix a, b, sep, same;
    a.SetRotate(F(30), F(2), F(3));
    b.SetScale(F(2), F(0.5), F(1), 0);
    b.PostTranslate(F(4), F(5));
    sep.SetConcat(a, b);
    same = a;
    same.SetConcat(same, b);
    EXPECT_EQ(same, sep);
    same = b;
    same.SetConcat(a, same);
    EXPECT_EQ(same, sep);
    // The product equals mapping through b and then a.
    hsGPoint p = {F(7), F(-3)}, viaB, viaBoth, direct;
    b.MapPoints(1, &p, &viaB);
    a.MapPoints(1, &viaB, &viaBoth);
    sep.MapPoints(1, &p, &direct);
    EXPECT_NEAR(direct.x, viaBoth.x, 8);
    EXPECT_NEAR(direct.y, viaBoth.y, 8);
}

TEST(AglMatrix, Invert) {
    hsGMatrix m, inv;
    m.SetTranslate(F(5), F(-3));
    ASSERT_TRUE(m.Invert(&inv));
    hsGMatrix expected;
    expected.SetTranslate(F(-5), F(3));
    EXPECT_EQ(inv, expected);

    inv = expected;
    m.SetScale(0, F(1), 0, 0);
    EXPECT_FALSE(m.Invert(&inv));
    EXPECT_EQ(inv, expected) << "a failed inverse leaves the destination as it was";
    m.SetScale(1, F(1), 0, 0);
    EXPECT_FALSE(m.Invert(&inv));
    m.SetScale(F(4), F(0.5), 0, 0);
    m.PostTranslate(F(8), F(1));
    ASSERT_TRUE(m.Invert(&inv));
    EXPECT_EQ(inv.fMat[0], F(0.25));
    EXPECT_EQ(inv.fMat[2], F(-2));
    EXPECT_EQ(inv.fMat[4], F(2));
    EXPECT_EQ(inv.fMat[5], F(-2));
    // A translation whose inverse does not fit: 2^15 / (1/4) is out of range.
    m.SetScale(F(0.25), F(1), 0, 0);
    m.fMat[hsGMatrix::kTransX] = F(-16384);
    EXPECT_FALSE(m.Invert(&inv));

    m.SetRotate(F(30), F(2), F(3));
    ASSERT_TRUE(m.Invert(&inv));
    hsGMatrix prod;
    prod.SetConcat(inv, m);
    hsGMatrix id;
    id.Reset();
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(prod.fMat[i], id.fMat[i], i == 8 ? 0 : 8) << i;
    hsGMatrix singular = make({F(1), F(2), 0, F(2), F(4), 0});
    EXPECT_FALSE(singular.Invert(&inv));
}

TEST(AglMatrix, PolyToPolyAndRectToRect) {
    hsGPoint src[5] = {{0, 0}, {F(1), 0}, {F(0), F(1)}, {F(1), F(1)}, {F(2), F(2)}};
    hsGPoint dst[5] = {{0, 0}, {0, F(1)}, {F(-1), 0}, {F(5), F(5)}, {F(3), F(3)}};
    hsGMatrix m, before;
    before.SetTranslate(F(9), F(9));
    for (int n : {4, 5}) {
        m = before;
        EXPECT_FALSE(m.SetPolyToPoly(n, src, dst)) << n;
        EXPECT_EQ(m, before) << n;
    }
    ASSERT_TRUE(m.SetPolyToPoly(0, src, dst));
    hsGMatrix id;
    id.Reset();
    EXPECT_EQ(m, id);
    ASSERT_TRUE(m.SetPolyToPoly(1, src + 3, dst + 3));
    EXPECT_EQ(m.fMat[2], F(4));
    ASSERT_TRUE(m.SetPolyToPoly(2, src, dst));
    hsGMatrix rot = make({0, F(-1), 0, F(1), 0, 0});
    EXPECT_EQ(m, rot);
    // Three points: an affine map, checked on every point.
    hsGPoint s3[3] = {{F(1), F(1)}, {F(3), F(1)}, {F(1), F(4)}};
    hsGPoint d3[3] = {{F(10), F(0)}, {F(14), F(2)}, {F(7), F(6)}};
    ASSERT_TRUE(m.SetPolyToPoly(3, s3, d3));
    for (int i = 0; i < 3; i++) {
        hsGPoint q;
        m.MapPoints(1, &s3[i], &q);
        EXPECT_NEAR(q.x, d3[i].x, 16) << i;
        EXPECT_NEAR(q.y, d3[i].y, 16) << i;
    }
    hsGPoint same[2] = {{F(1), F(1)}, {F(1), F(1)}};
    m = before;
    EXPECT_FALSE(m.SetPolyToPoly(2, same, dst));
    EXPECT_EQ(m, before);

    hsGRect a = {F(1), F(2), F(3), F(6)}, b = {F(10), F(20), F(14), F(22)}, out;
    m.SetRectToRect(a, b);
    EXPECT_TRUE(m.MapRect(a, &out));
    EXPECT_EQ(out, b);
    hsGRect flat = {F(1), F(2), F(1), F(6)};
    m.SetRectToRect(flat, b);
    EXPECT_EQ(m.fMat[0], INT32_MIN);
}

TEST(AglMatrix, ReflectAndSkew) {
    hsGMatrix m;
    m.SetReflect(F(2), F(3), F(2), F(3));
    hsGPoint p = {F(5), F(7)}, q;
    m.MapPoints(1, &p, &q);
    EXPECT_EQ(q, (hsGPoint{F(-1), F(-1)}));
    // Across the diagonal y = x: (5, 7) becomes (7, 5).
    m.SetReflect(0, 0, F(1), F(1));
    m.MapPoints(1, &p, &q);
    EXPECT_NEAR(q.x, F(7), 8);
    EXPECT_NEAR(q.y, F(5), 8);
    m.SetSkew(F(0.5), 0, 0, F(2));
    hsGPoint pivot = {F(1), F(2)};
    m.MapPoints(1, &pivot, &q);
    EXPECT_EQ(q, pivot);
}

} // namespace
