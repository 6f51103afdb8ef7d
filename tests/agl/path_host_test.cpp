// Paths: building, the contour state, iteration with inserted closing lines, shapes, bounds,
// whole-path operations and the point limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/browser/suite_fixture.h"

namespace {

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536 + (v < 0 ? -0.5 : 0.5));
}

using AglPath = Suite;

// The verbs as letters: m l q c z.
std::string verbs(const hsPath& p) {
    std::string s;
    for (int32_t i = 0; i < p.CountVerbs(); i++)
        s += "?mlqcz"[p.Verbs()[i] < 6 ? p.Verbs()[i] : 0];
    return s;
}

struct Step {
    hsPath::Verb verb;
    std::vector<hsGPoint> pts;
};

std::vector<Step> walk(const hsPath& path, bool forceClose) {
    std::vector<Step> steps;
    hsPath::Iter it(path, forceClose);
    hsGPoint p[4];
    for (int guard = 0; guard < 1000; guard++) {
        hsPath::Verb v = it.Next(p);
        int n = v == hsPath::kMove_Verb ? 1 : v == hsPath::kLine_Verb ? 2 : v == hsPath::kQuad_Verb ? 3 : v == hsPath::kCubic_Verb ? 4 : 0;
        steps.push_back({v, std::vector<hsGPoint>(p, p + n)});
        if (v == hsPath::kDone_Verb) break;
    }
    return steps;
}

TEST_F(AglPath, MovesReplaceOneAnotherAndCloseNeedsAContour) {
    hsPath p;
    p.MoveTo(F(1), F(1));
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(p.ContourState(), 1);
    hsGPoint last;
    ASSERT_TRUE(p.GetLastPt(&last));
    EXPECT_EQ(last, (hsGPoint{F(1), F(1)}));
    p.SetLastPt(F(4), F(4)); // replaces the pending move
    p.MoveTo(F(2), F(2));
    p.LineTo(F(3), F(3));
    EXPECT_EQ(verbs(p), "ml");
    EXPECT_EQ(p.CountPoints(), 2);
    hsGPoint first;
    ASSERT_TRUE(p.GetFirstPt(&first));
    EXPECT_EQ(first, (hsGPoint{F(2), F(2)}));

    hsPath q;
    q.MoveTo(F(5), F(5));
    q.Close();
    EXPECT_EQ(verbs(q), "");
    EXPECT_EQ(q.ContourState(), 0);
    EXPECT_FALSE(q.GetLastPt(nullptr));
    q.SetLastPt(F(6), F(6)); // state 0: recorded as the pending point, state stays
    EXPECT_EQ(q.ContourState(), 0);
    hsPath r;
    r.MoveTo(F(5), F(5));
    r.SetLastPt(F(7), F(8));
    r.LineTo(F(9), F(9));
    hsGPoint p0;
    ASSERT_TRUE(r.GetPoint(0, &p0));
    EXPECT_EQ(p0, (hsGPoint{F(7), F(8)}));
    EXPECT_FALSE(r.GetPoint(2, &p0));
    EXPECT_FALSE(r.GetPoint(-1, &p0));
    r.RLineTo(F(1), F(-2));
    ASSERT_TRUE(r.GetLastPt(&last));
    EXPECT_EQ(last, (hsGPoint{F(10), F(7)}));
}

TEST_F(AglPath, IteratorInsertsClosingLines) {
    hsPath p;
    p.MoveTo(0, 0);
    p.LineTo(F(10), 0);
    p.LineTo(F(10), F(10));
    auto steps = walk(p, true);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].verb, hsPath::kMove_Verb);
    EXPECT_EQ(steps[3].verb, hsPath::kLine_Verb);
    EXPECT_EQ(steps[3].pts[0], (hsGPoint{F(10), F(10)}));
    EXPECT_EQ(steps[3].pts[1], (hsGPoint{0, 0}));
    EXPECT_EQ(steps[4].verb, hsPath::kDone_Verb);
    EXPECT_EQ(walk(p, false).size(), 4u); // no force: no closing line

    // A close after an open contour gets its line; a second contour after force close too.
    hsPath q;
    q.MoveTo(0, 0);
    q.LineTo(F(4), 0);
    q.LineTo(F(4), F(4));
    q.Close();
    q.MoveTo(F(8), F(8));
    q.LineTo(F(9), F(8));
    q.MoveTo(F(20), F(20));
    q.QuadTo(F(21), F(21), F(20), F(20));
    std::string seen;
    for (const Step& s : walk(q, true))
        seen += "dmlqcz"[s.verb];
    EXPECT_EQ(seen, "mlllzmllmqd");
    seen.clear();
    for (const Step& s : walk(q, false))
        seen += "dmlqcz"[s.verb];
    EXPECT_EQ(seen, "mlllzmlmqd");
    EXPECT_EQ(q.CountContourSegments(0, false), 3);
    EXPECT_EQ(q.CountContourSegments(1, true), 2);
    EXPECT_EQ(q.CountContourSegments(1, false), 1);
    EXPECT_EQ(q.CountContourSegments(2, true), 1);
    EXPECT_EQ(q.CountContourSegments(3, true), 0);
    EXPECT_EQ(q.GetSegmentMasks(), hsPath::kLine_SegmentMask | hsPath::kQuad_SegmentMask);

    hsPath::Iter it(q, false);
    EXPECT_TRUE(it.IsClosedContour());
    hsPathTemp contour;
    ASSERT_TRUE(it.NextContour(&contour.path));
    EXPECT_EQ(verbs(contour.path), "mlllz"); // with the iterator's closing line
    EXPECT_FALSE(it.IsClosedContour());
    ASSERT_TRUE(it.NextContour(&contour.path));
    EXPECT_EQ(verbs(contour.path), "ml");
    ASSERT_TRUE(it.NextContour(&contour.path));
    EXPECT_EQ(verbs(contour.path), "mq");
    EXPECT_FALSE(it.NextContour(&contour.path));
}

TEST_F(AglPath, UnknownVerbsThrowAndTheIteratorUnlocks) {
    hsPath p, other;
    p.MoveTo(0, 0);
    p.LineTo(F(1), F(1));
    other.AddRect({0, 0, F(1), F(1)});
    // Damage the verbs as a broken writer would.
    const_cast<uint8_t*>(p.Verbs())[1] = 9;
    int verbsSeen = 0;
    EXPECT_EQ(thrown_by([&] {
                  hsPath::Iter it(p, false);
                  hsGPoint pts[4];
                  while (it.Next(pts) != hsPath::kDone_Verb)
                      verbsSeen++;
              }),
              4);
    EXPECT_EQ(verbsSeen, 1);
    EXPECT_EQ(NqMidGetLocks(p.PointHandle()), 0) << "the thrown walk unlocked the points";
    hsPathTemp copy;
    EXPECT_EQ(thrown_by([&] { copy.path.AddPath(p); }), 5000);
    EXPECT_EQ(NqMidGetLocks(p.PointHandle()), 0);
    {
        hsPath::Iter a(p, false), b;
        EXPECT_EQ(NqMidGetLocks(p.PointHandle()), 1);
        b.SetPath(p, true);
        EXPECT_EQ(NqMidGetLocks(p.PointHandle()), 2);
        b.SetPath(other, false);
        EXPECT_EQ(NqMidGetLocks(p.PointHandle()), 1);
        EXPECT_EQ(NqMidGetLocks(other.PointHandle()), 1);
    }
    EXPECT_EQ(NqMidGetLocks(p.PointHandle()), 0);
    EXPECT_EQ(NqMidGetLocks(other.PointHandle()), 0);
    // Bound while the path had no points: the handle made later was never locked by it.
    hsPath grows;
    new_asserts();
    {
        hsPath::Iter it(grows, false);
        grows.MoveTo(0, 0);
        grows.LineTo(F(1), 0);
    }
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression << " " << DevAssertLast().line;
    EXPECT_EQ(NqMidGetLocks(grows.PointHandle()), 0);
}

TEST_F(AglPath, RectanglesAndIsRect) {
    hsGRect r = {F(1), F(2), F(5), F(7)}, out;
    for (bool ccw : {false, true}) {
        hsPath p;
        p.AddRect(r, ccw);
        EXPECT_EQ(verbs(p), "mlllz");
        EXPECT_TRUE(p.IsRect(&out, false)) << ccw;
        EXPECT_EQ(out, r);
        EXPECT_FALSE(p.IsRect(&out, true)) << "four points need the strict flag clear";
        hsGPoint second;
        p.GetPoint(1, &second);
        EXPECT_EQ(second, ccw ? (hsGPoint{F(1), F(7)}) : (hsGPoint{F(5), F(2)}));
    }
    hsGPoint five[5] = {{F(1), F(2)}, {F(5), F(2)}, {F(5), F(7)}, {F(1), F(7)}, {F(1), F(2)}};
    hsPath closed;
    closed.AddPoly(5, five, false);
    EXPECT_TRUE(closed.IsRect(&out, true));
    five[4].x += 1;
    hsPath off;
    off.AddPoly(5, five, false);
    EXPECT_FALSE(off.IsRect(&out, false));
    hsGPoint skew[4] = {{0, 0}, {F(4), F(1)}, {F(4), F(5)}, {0, F(4)}};
    hsPath s;
    s.AddPoly(4, skew, true);
    EXPECT_FALSE(s.IsRect(&out, false));
}

TEST_F(AglPath, CirclesArcsAndRoundRectsByVerbs) {
    struct {
        const char* what;
        void (*build)(hsPath*);
        const char* verbs;
    } cases[] = {
        {"circle 8u", [](hsPath* p) { p->AddCircle(F(10), F(10), 8); }, ""},
        {"circle -8u", [](hsPath* p) { p->AddCircle(F(10), F(10), -8); }, ""},
        {"circle 9u", [](hsPath* p) { p->AddCircle(F(10), F(10), 9); }, "mqqqqqqqqz"},
        {"oval", [](hsPath* p) { p->AddOval({0, 0, F(10), F(4)}, true); }, "mqqqqqqqqz"},
        {"arc 90", [](hsPath* p) { p->AddArc({0, 0, F(10), F(10)}, 0, F(90), false); }, "mqq"},
        {"arc 45", [](hsPath* p) { p->AddArc({0, 0, F(10), F(10)}, 0, F(45), false); }, "mq"},
        {"arc 45.5", [](hsPath* p) { p->AddArc({0, 0, F(10), F(10)}, 0, F(45.5), false); }, "mqq"},
        {"arc 0.5", [](hsPath* p) { p->AddArc({0, 0, F(10), F(10)}, 0, F(0.5), false); }, "mq"},
        {"arc 0", [](hsPath* p) { p->AddArc({0, 0, F(10), F(10)}, 0, 0, false); }, ""},
        {"arc 360", [](hsPath* p) { p->AddArc({0, 0, F(10), F(10)}, F(33), F(360), true); }, "mqqqqqqqqz"},
        {"wedge", [](hsPath* p) { p->AddArc({0, 0, F(10), F(10)}, F(10), F(100), true); }, "mqqqlz"},
        {"roundrect", [](hsPath* p) { p->AddRoundRect({0, 0, F(20), F(10)}, F(3), F(2)); }, "mclclclclz"},
        {"roundrect big", [](hsPath* p) { p->AddRoundRect({0, 0, F(20), F(10)}, F(10), F(5)); }, "mqqqqqqqqz"},
        {"roundrect thin", [](hsPath* p) { p->AddRoundRect({0, 0, F(20), F(10)}, 4, F(5)); }, "mlllz"},
        {"roundrect negative", [](hsPath* p) { p->AddRoundRect({0, 0, F(20), F(10)}, -F(3), F(5)); }, "mlllz"},
    };
    for (const auto& c : cases) {
        hsPath p;
        c.build(&p);
        EXPECT_EQ(verbs(p), c.verbs) << c.what;
    }
    // A negative sweep traces the same arc backwards.
    hsPath fwd, back;
    fwd.AddArc({0, 0, F(10), F(10)}, 0, F(90), false);
    back.AddArc({0, 0, F(10), F(10)}, F(90), -F(90), false);
    ASSERT_EQ(fwd.CountPoints(), back.CountPoints());
    for (int32_t i = 0; i < fwd.CountPoints(); i++) {
        hsGPoint a, b;
        fwd.GetPoint(i, &a);
        back.GetPoint(fwd.CountPoints() - 1 - i, &b);
        EXPECT_NEAR(a.x, b.x, 2) << i;
        EXPECT_NEAR(a.y, b.y, 2) << i;
    }
    hsGPoint start;
    fwd.GetPoint(0, &start);
    EXPECT_EQ(start, (hsGPoint{F(5), 0})); // angle 0 is the top of the oval
}

TEST_F(AglPath, ExactBoundsLeaveControlPointsOut) {
    hsPath p;
    p.MoveTo(0, 0);
    p.QuadTo(F(5), F(10), F(10), 0);
    hsGRect b;
    p.ComputeBounds(&b, false);
    EXPECT_EQ(b, (hsGRect{0, 0, F(10), F(10)}));
    p.ComputeBounds(&b, true);
    EXPECT_EQ(b, (hsGRect{0, 0, F(10), F(5)}));
    hsPath c;
    c.MoveTo(0, 0);
    c.CubicTo(F(-4), F(8), F(14), F(8), F(10), 0);
    c.ComputeBounds(&b, true);
    // The curve's own extremes (numpy, sampled): x from -0.58407 to 10.58407, y up to 6.
    EXPECT_EQ(b.top, 0);
    EXPECT_NEAR(b.bottom, F(6), 2);
    EXPECT_NEAR(b.left, F(-0.58407), 64);
    EXPECT_NEAR(b.right, F(10.58407), 64);
    hsPath empty;
    empty.MoveTo(F(3), F(3));
    empty.ComputeBounds(&b, true);
    EXPECT_EQ(b, (hsGRect{0, 0, 0, 0}));
}

TEST_F(AglPath, CopiesEqualityTransformsAndOffsets) {
    hsPath p;
    p.AddOval({0, 0, F(10), F(6)});
    p.MoveTo(F(3), F(4));
    p.SetFlags(1);
    hsPath q(p);
    EXPECT_TRUE(q == p);
    EXPECT_EQ(q.Flags(), 1);
    hsPath moved;
    p.Offset(F(2), F(-1), &moved);
    EXPECT_FALSE(moved == p);
    hsGRect b;
    moved.ComputeBounds(&b, true);
    EXPECT_EQ(b, (hsGRect{F(2), F(-1), F(12), F(5)}));
    hsGPoint pending;
    ASSERT_TRUE(moved.GetLastPt(&pending));
    EXPECT_EQ(pending, (hsGPoint{F(5), F(3)}));
    EXPECT_TRUE(p == q) << "the source of a transform into another path stays";
    hsGMatrix m;
    m.SetScale(F(2), F(3), 0, 0);
    q.Transform(&m);
    q.ComputeBounds(&b, false);
    EXPECT_EQ(b, (hsGRect{0, 0, F(20), F(18)}));
    EXPECT_EQ(thrown_by([&] { q.Transform(nullptr); }), 5000);
    hsPath same;
    p.Offset(0, 0, &same);
    EXPECT_TRUE(same == p);
    same.Swap(q);
    EXPECT_TRUE(q == p);
    q.Reset();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.Flags(), 1);
    EXPECT_EQ(verbs(q), "");
    q = q;
    hsPath none;
    same = none;
    EXPECT_TRUE(same.IsEmpty());
    EXPECT_EQ(same.CountVerbs(), 0);
    same.AddPath(p);
    EXPECT_EQ(verbs(same), verbs(p));
    same.AddPath(same);
    EXPECT_EQ(verbs(same), verbs(p) + verbs(p));
}

TEST_F(AglPath, ReverseAndConnect) {
    hsPath other;
    other.MoveTo(0, 0);
    other.LineTo(F(1), 0);
    other.QuadTo(F(2), F(1), F(3), 0);
    other.CubicTo(F(4), F(1), F(5), F(1), F(6), 0);
    hsPath p;
    p.MoveTo(F(6), 0);
    p.ReversePathTo(other);
    EXPECT_EQ(verbs(p), "mcql");
    hsGPoint pts[7];
    for (int i = 0; i < 7; i++)
        p.GetPoint(i, &pts[i]);
    EXPECT_EQ(pts[1], (hsGPoint{F(5), F(1)}));
    EXPECT_EQ(pts[2], (hsGPoint{F(4), F(1)}));
    EXPECT_EQ(pts[3], (hsGPoint{F(3), 0}));
    EXPECT_EQ(pts[4], (hsGPoint{F(2), F(1)}));
    EXPECT_EQ(pts[6], (hsGPoint{0, 0}));
    hsPath idle;
    idle.ReversePathTo(other); // state 0: nothing
    EXPECT_TRUE(idle.IsEmpty());
    hsPath c;
    c.MoveTo(F(-1), 0);
    c.ConnectPath(other);
    EXPECT_EQ(verbs(c), "mlqc");
}

TEST_F(AglPath, Subdivision) {
    hsPath p;
    p.MoveTo(0, 0);
    p.CubicTo(F(10), F(20), F(20), F(20), F(30), 0);
    p.LineTo(F(30), F(30));
    hsPath by_depth(p);
    by_depth.SubdivideByDepth(2, false);
    EXPECT_EQ(verbs(by_depth), "mccccl");
    by_depth = p;
    by_depth.SubdivideByDepth(9, true); // clamped to 4; lines to depth 3
    EXPECT_EQ(verbs(by_depth), "m" + std::string(16, 'c') + std::string(8, 'c'));
    by_depth = p;
    by_depth.SubdivideByDepth(0, true);
    EXPECT_TRUE(by_depth == p);
    hsGPoint end;
    ASSERT_TRUE(p.GetLastPt(&end));
    hsPath tol(p);
    tol.Subdivide(F(100), 5, false); // nothing is longer than the tolerance
    EXPECT_EQ(verbs(tol), "mcl");
    tol = p;
    tol.Subdivide(F(6), 5, false);
    EXPECT_GT(tol.CountVerbs(), 3);
    hsGPoint tend;
    ASSERT_TRUE(tol.GetLastPt(&tend));
    EXPECT_EQ(tend, end);
    hsGRect a, b;
    p.ComputeBounds(&a, true);
    tol.ComputeBounds(&b, true);
    EXPECT_NEAR(a.bottom, b.bottom, 4);
}

TEST_F(AglPath, AppendsPastTheLimitThrowAndLeaveThePath) {
    // The suite heap holds only a few such paths: no copies here.
    hsPathTemp big;
    std::vector<hsGPoint> pts(65534, hsGPoint{F(1), F(1)});
    big.path.AddPoly(int32_t(pts.size()), pts.data(), false);
    ASSERT_EQ(big.path.CountPoints(), 65534);
    big.path.LineTo(F(2), F(2)); // point 65535 still fits
    ASSERT_EQ(big.path.CountPoints(), 65535);
    const int32_t verbCount = big.path.CountVerbs();
    const uint16_t state = big.path.ContourState();
    auto unchanged = [&](const char* what) {
        hsGPoint last;
        EXPECT_EQ(big.path.CountPoints(), 65535) << what;
        EXPECT_EQ(big.path.CountVerbs(), verbCount) << what;
        EXPECT_EQ(big.path.ContourState(), state) << what;
        ASSERT_TRUE(big.path.GetLastPt(&last));
        EXPECT_EQ(last, (hsGPoint{F(2), F(2)})) << what;
    };
    EXPECT_EQ(thrown_by([&] { big.path.LineTo(F(3), F(3)); }), 5000);
    unchanged("line");
    EXPECT_EQ(thrown_by([&] { big.path.AddOval({0, 0, F(4), F(4)}); }), 5000);
    unchanged("oval");
    EXPECT_EQ(thrown_by([&] { big.path.AddCircle(0, 0, F(4)); }), 5000);
    EXPECT_EQ(thrown_by([&] { big.path.AddRoundRect({0, 0, F(9), F(9)}, F(2), F(2)); }), 5000);
    EXPECT_EQ(thrown_by([&] { big.path.AddArc({0, 0, F(9), F(9)}, 0, F(90), true); }), 5000);
    EXPECT_EQ(thrown_by([&] { big.path.Polyline(2, pts.data()); }), 5000);
    EXPECT_EQ(thrown_by([&] { big.path.AddPath(big.path); }), 5000);
    unchanged("shapes");
    EXPECT_EQ(thrown_by([&] { big.path.SubdivideByDepth(1, true); }), 5000);
    unchanged("subdivision");
    // A pending move counts: a quadratic needs three more points.
    hsPathTemp almost;
    almost.path.AddPoly(65533, pts.data(), false);
    almost.path.MoveTo(0, 0);
    EXPECT_EQ(thrown_by([&] { almost.path.QuadTo(F(1), 0, F(2), 0); }), 5000);
    EXPECT_EQ(almost.path.CountPoints(), 65533);
    EXPECT_EQ(almost.path.ContourState(), 1);
    almost.path.LineTo(F(5), 0); // two fit
    EXPECT_EQ(almost.path.CountPoints(), 65535);
}

TEST_F(AglPath, QuadOutlines) {
    // A square of off-curve points: four implied midpoints, four quadratics.
    hsGPoint pts[4] = {{0, 0}, {F(10), 0}, {F(10), F(10)}, {0, F(10)}};
    uint8_t off[4] = {0, 0, 0, 0};
    hsPath p;
    p.AddQuadOutline(4, pts, off, true);
    EXPECT_EQ(verbs(p), "mqqqqz");
    hsGPoint first;
    p.GetPoint(0, &first);
    EXPECT_EQ(first, (hsGPoint{F(5), 0}));
    uint8_t mixed[4] = {1, 0, 1, 1};
    hsPath q;
    q.AddQuadOutline(4, pts, mixed, true);
    EXPECT_EQ(verbs(q), "mqllz");
    uint8_t second_on[4] = {0, 1, 1, 1};
    hsPath r;
    r.AddQuadOutline(4, pts, second_on, true);
    EXPECT_EQ(verbs(r), "mllqz");
    hsGPoint last;
    r.GetPoint(r.CountPoints() - 1, &last);
    EXPECT_EQ(last, pts[1]);
    hsPath open;
    open.AddQuadOutline(4, pts, mixed, false);
    EXPECT_EQ(verbs(open), "mql");
}

} // namespace
