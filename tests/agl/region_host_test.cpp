// Reference objects, regions (construction, operations, cursor, iterators, builder) and the
// region operations' result buffer on many thin bands.
#include <gtest/gtest.h>

#include <vector>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglRegion = Suite;
using RV = hsGRegion::Run;
constexpr RV S = hsGRegion::kRunSentinel;

std::vector<RV> runs_of(const hsGRegion& r) {
    return std::vector<RV>(r.Runs(), r.Runs() + (r.RunCount() > 0 ? r.RunCount() : 0));
}

class Counted : public hsGRefObject {
  public:
    explicit Counted(int* deaths) : fDeaths(deaths) {}
    ~Counted() override { ++*fDeaths; }
    int* fDeaths;
};

TEST_F(AglRegion, ReleaseRule) {
    int deaths = 0;
    Counted* c = new Counted(&deaths);
    c->AddRef();
    c->Release();
    EXPECT_EQ(c->RefCount(), 1);
    EXPECT_EQ(deaths, 0);
    c->Release();
    EXPECT_EQ(deaths, 1);
    // A count below 1 throws (an object in a broken state, kept alive here on the stack).
    struct Broken : hsGRefObject {
        void Break() { fRefCnt = 0; }
    } broken;
    broken.Break();
    EXPECT_EQ(thrown_by([&] { broken.Release(); }), 5000);
    broken.AddRef();
}

// Pixel sets of small regions, for checking operations pixel by pixel.
std::vector<bool> pixels_of(const hsGRegion& r) {
    std::vector<bool> px(40 * 40, false);
    for (int32_t y = 0; y < 40; y++)
        for (int32_t x = 0; x < 40; x++)
            px[size_t(y * 40 + x)] = r.Contains(x, y);
    return px;
}

hsGRegion region_of(std::initializer_list<hsGIRect> rects) {
    hsGRegion r;
    for (const hsGIRect& b : rects)
        r.Union(r, b);
    return r;
}

TEST_F(AglRegion, DifferencesFromRegionsThatMayCoverTheFirstAreThoseOfThePixels) {
    // Covering regions of several bands: whole, with a gap band, covered only by two spans
    // together, short of one edge by a pixel.
    const hsGRegion covers[] = {
        region_of({{0, 0, 30, 10}, {5, 10, 35, 20}, {0, 20, 40, 30}}),
        region_of({{0, 0, 30, 10}, {0, 11, 30, 30}}),
        region_of({{0, 0, 15, 30}, {15, 0, 30, 12}, {15, 14, 30, 30}}),
        region_of({{0, 0, 20, 30}, {21, 0, 30, 30}}),
        region_of({{2, 2, 28, 28}, {30, 0, 40, 40}}),
    };
    const hsGRegion firsts[] = {
        region_of({{5, 2, 25, 25}}),
        region_of({{2, 0, 28, 30}}),
        region_of({{5, 2, 12, 8}, {18, 15, 28, 25}}),
        region_of({{2, 2, 28, 28}}),
        region_of({{0, 0, 1, 1}}),
    };
    for (size_t i = 0; i < sizeof covers / sizeof covers[0]; i++)
        for (size_t j = 0; j < sizeof firsts / sizeof firsts[0]; j++) {
            hsGRegion d;
            bool left = d.Difference(firsts[j], covers[i]);
            std::vector<bool> a = pixels_of(firsts[j]), b = pixels_of(covers[i]), want(a.size());
            bool any = false;
            for (size_t k = 0; k < a.size(); k++) {
                want[k] = a[k] && !b[k];
                any = any || want[k];
            }
            EXPECT_EQ(pixels_of(d), want) << "cover " << i << ", first " << j;
            EXPECT_EQ(left, any) << "cover " << i << ", first " << j;
            EXPECT_EQ(d.IsEmpty(), !any) << "cover " << i << ", first " << j;
        }
}

TEST_F(AglRegion, RectangleCasesAndTheirRuns) {
    hsGRegion r;
    EXPECT_FALSE(r.SetRect(0, 0, 0, 10));
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_TRUE(r.SetRect(0, 0, 1, 1));
    EXPECT_EQ(r.RunCount(), 0);

    hsGRegion a(hsGIRect{0, 0, 10, 10}), b(hsGIRect{10, 0, 20, 10}), u;
    u.Union(a, b);
    EXPECT_EQ(u.RunCount(), 0);
    EXPECT_EQ(u.Bounds(), (hsGIRect{0, 0, 20, 10}));

    hsGRegion c(hsGIRect{0, 20, 10, 30}), gap;
    gap.Union(a, c);
    EXPECT_EQ(runs_of(gap), (std::vector<RV>{0, 10, 0, 10, S, 20, S, 30, 0, 10, S, S}));
    EXPECT_EQ(gap.Bounds(), (hsGIRect{0, 0, 10, 30}));

    hsGRegion d;
    EXPECT_FALSE(d.Difference(a, a));
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_FALSE(d.Xor(a, a));
    EXPECT_TRUE(d.IsEmpty());
    // A 16.16 rectangle rounds its edges; far-off edges are cut to the 16-bit range.
    hsGRect f = {0x8000, 0x7FFF, 0x28000, 0x10000};
    d.SetRect(f);
    EXPECT_EQ(d.Bounds(), (hsGIRect{1, 0, 3, 1}));
    d.SetRect(-100000, -5, 100000, 5);
    EXPECT_EQ(d.Bounds(), (hsGIRect{-32767, -5, 32766, 5}));
}

// A region cut by a rectangle is the region cut by that rectangle's region, whatever the
// destination held before (nothing, a rectangle, runs of its own inline or on the heap, a span
// cursor) and when the destination is the source: rectangles inside, across, apart, inside
// out, past the coordinate range and around the source.
TEST_F(AglRegion, IntersectWithARectangleIsTheIntersectionWithItsRegion) {
    hsGRegion empty, rect(hsGIRect{5, 5, 30, 25});
    hsGRegion complex = region_of({{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 30, 30}});
    hsGRegion many;
    for (int32_t i = 0; i < 12; i++)
        many.Union(many, hsGIRect{i * 3, i * 3, i * 3 + 2, i * 3 + 2});
    ASSERT_GT(many.RunCount(), hsGRegion::kInlineRuns);
    const hsGRegion* sources[] = {&empty, &rect, &complex};
    const hsGIRect cuts[] = {{8, 8, 12, 12},          {-5, 3, 25, 22},         {31, 31, 40, 40},
                             {20, 20, 10, 10},        {-100000, -5, 100000, 27}, {-1, -1, 41, 41},
                             {5, 5, 30, 25},          {29, 24, 30, 25}};
    enum { kEmpty, kRect, kInline, kHeap, kCursor, kCount };
    auto start = [&](int kind, hsGRegion* d) {
        switch (kind) {
        case kEmpty: d->SetEmpty(); break;
        case kRect: d->SetRect(1, 1, 2, 2); break;
        case kInline: *d = complex; break;
        case kHeap: *d = many; break;
        case kCursor: {
            *d = complex;
            int32_t l = 0, r = 40;
            d->ClipSpan(25, &l, &r);
            break;
        }
        }
    };
    for (int source = 0; source < 3; source++)
        for (const hsGIRect& b : cuts) {
            const hsGRegion* a = sources[source];
            hsGRegion want;
            bool some = want.Intersect(*a, hsGRegion(b));
            for (int kind = 0; kind < kCount; kind++) {
                SCOPED_TRACE(testing::Message() << "source " << source << " cut " << b.left << ","
                                                << b.top << "," << b.right << "," << b.bottom << " into " << kind);
                hsGRegion got;
                start(kind, &got);
                EXPECT_EQ(got.Intersect(*a, b), some);
                EXPECT_TRUE(got == want);
                EXPECT_EQ(got.Bounds(), want.Bounds());
                EXPECT_EQ(pixels_of(got), pixels_of(want));
            }
            hsGRegion self = *a;
            EXPECT_EQ(self.Intersect(self, b), some);
            EXPECT_TRUE(self == want);
        }
}

TEST_F(AglRegion, ContainsAndClipSpan) {
    hsGRegion a(hsGIRect{0, 0, 10, 10}), b(hsGIRect{20, 0, 30, 10}), c(hsGIRect{0, 20, 30, 30}), ab, r;
    ab.Union(a, b);
    r.Union(ab, c);
    struct Case {
        int32_t x, y;
        bool in;
    } cases[] = {{0, 0, true}, {9, 9, true}, {10, 5, false}, {25, 5, true}, {15, 25, true}, {15, 15, false}, {30, 25, false}, {-1, 0, false}};
    for (const Case& k : cases)
        EXPECT_EQ(r.Contains(k.x, k.y), k.in) << k.x << "," << k.y;
    EXPECT_TRUE(r.Contains(hsGIRect{2, 21, 28, 30}));
    EXPECT_FALSE(r.Contains(hsGIRect{2, 5, 28, 25}));
    EXPECT_TRUE(r.Contains(hsGIRect{21, 1, 29, 9}));

    int32_t l = 5, rr = 25;
    EXPECT_TRUE(r.ClipSpan(3, &l, &rr));
    EXPECT_EQ(l, 5);
    EXPECT_EQ(rr, 10);
    l = 12, rr = 18; // between the spans
    EXPECT_FALSE(r.ClipSpan(3, &l, &rr));
    l = 9, rr = 10; // left = right - 1 inside a span
    EXPECT_TRUE(r.ClipSpan(3, &l, &rr));
    EXPECT_EQ(l, 9);
    EXPECT_EQ(rr, 10);
    l = 0, rr = 5;
    EXPECT_FALSE(r.ClipSpan(30, &l, &rr)); // at the bottom
    // The cursor goes back up.
    l = 0, rr = 40;
    EXPECT_TRUE(r.ClipSpan(25, &l, &rr));
    EXPECT_EQ(rr, 30);
    l = 0, rr = 40;
    EXPECT_TRUE(r.ClipSpan(0, &l, &rr));
    EXPECT_EQ(rr, 10);
}

TEST_F(AglRegion, SwapKeepsRunsInTheirOwnObject) {
    hsGRegion small, big, t;
    small.Union(hsGRegion(hsGIRect{0, 0, 10, 10}), hsGIRect{0, 20, 10, 30}); // 12 values
    for (int i = 0; i < 8; i++) {
        t = big;
        big.Union(t, hsGIRect{i * 20, i * 3, i * 20 + 10, i * 3 + 2});
    }
    ASSERT_LE(small.RunCount(), 32);
    ASSERT_GT(big.RunCount(), 32);
    std::vector<RV> s0 = runs_of(small), b0 = runs_of(big);
    small.Swap(big);
    EXPECT_EQ(runs_of(small), b0);
    EXPECT_EQ(runs_of(big), s0);
    EXPECT_TRUE(big.RunsInline());
    EXPECT_FALSE(small.RunsInline());
    hsGRegion copy(big);
    EXPECT_TRUE(copy == big);
    EXPECT_TRUE(copy.RunsInline());
}

// Many spans in one band united with many thin bands: each band of the result repeats the
// spans, past three times the larger operand's run count.
TEST_F(AglRegion, CombineGrowsItsResultBuffer) {
    hsGRegion combs, bands, t;
    for (int i = 0; i < 40; i++) {
        t = combs;
        combs.Union(t, hsGIRect{i * 4, 0, i * 4 + 2, 200});
    }
    for (int j = 0; j < 60; j++) {
        t = bands;
        bands.Union(t, hsGIRect{500, j * 3, 510, j * 3 + 1});
    }
    hsGRegion u, x;
    u.Union(combs, bands);
    x.Xor(combs, bands);
    int32_t larger = combs.RunCount() > bands.RunCount() ? combs.RunCount() : bands.RunCount();
    EXPECT_GT(u.RunCount(), 3 * larger);
    EXPECT_EQ(u, x); // disjoint operands
    for (int y = 0; y < 200; y++)
        for (int xx : {0, 1, 2, 157, 158, 500, 505, 509, 510})
            EXPECT_EQ(u.Contains(xx, y), combs.Contains(xx, y) || bands.Contains(xx, y)) << xx << "," << y;
}

TEST_F(AglRegion, IteratorsAndBlit) {
    hsGRegion a(hsGIRect{0, 0, 4, 2}), r;
    r.Union(a, hsGIRect{6, 1, 8, 3});
    std::vector<hsGIRect> rects;
    hsGRegion::RectIter it(r);
    hsGIRect q;
    while (it.Next(&q))
        rects.push_back(q);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], (hsGIRect{0, 0, 4, 1}));
    EXPECT_EQ(rects[1], (hsGIRect{0, 1, 4, 2}));
    EXPECT_EQ(rects[2], (hsGIRect{6, 1, 8, 2}));
    EXPECT_EQ(rects[3], (hsGIRect{6, 2, 8, 3}));
    hsGRegion::ClipRectIter ci(r, hsGIRect{3, 1, 7, 2});
    rects.clear();
    while (ci.Next(&q))
        rects.push_back(q);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (hsGIRect{3, 1, 4, 2}));
    EXPECT_EQ(rects[1], (hsGIRect{6, 1, 7, 2}));

    std::vector<std::vector<int32_t>> down, up;
    int32_t y, l, rr;
    hsGRegion::SpanIter sd(r);
    while (sd.Next(&y, &l, &rr))
        down.push_back({y, l, rr});
    hsGRegion::SpanIter su(r, true);
    while (su.Next(&y, &l, &rr))
        up.push_back({y, l, rr});
    EXPECT_EQ(down, (std::vector<std::vector<int32_t>>{{0, 0, 4}, {1, 0, 4}, {1, 6, 8}, {2, 6, 8}}));
    EXPECT_EQ(up, (std::vector<std::vector<int32_t>>{{2, 6, 8}, {1, 6, 8}, {1, 0, 4}, {0, 0, 4}}));
    hsGRegion rect(hsGIRect{0, 0, 1, 1});
    EXPECT_EQ(thrown_by([&] { hsGRegion::SpanIter bad(rect); }), 5000);

    // Offset far enough to leave the 16-bit range: what would leave it is cut off.
    hsGRegion o;
    r.Offset(32760, 0, &o);
    EXPECT_EQ(o.Bounds(), (hsGIRect{32760, 0, 32764, 2}));
    EXPECT_TRUE(o.Contains(32763, 1));
}

TEST_F(AglRegion, BuilderMergesRowsAndSpans) {
    hsGRegionBuilder b;
    b.BlitH(5, 0, 3);
    b.BlitH(5, 3, 2); // joins the span before
    b.BlitH(6, 0, 5); // same spans: the band grows
    b.BlitH(9, 1, 1); // a gap band first
    int32_t n;
    const RV* runs = b.Finish(&n);
    EXPECT_EQ(std::vector<RV>(runs, runs + n), (std::vector<RV>{5, 7, 0, 5, S, 9, S, 10, 1, 2, S, S}));
}

TEST_F(AglRegion, SetPathRectangleAndTriangle) {
    hsPathTemp p;
    p.path.AddRect(hsGRect{0x8000, 0x8000, 0x28000, 0x28000});
    hsGRegion r;
    r.SetPath(p.path, false);
    EXPECT_EQ(r.RunCount(), 0);
    EXPECT_EQ(r.Bounds(), (hsGIRect{1, 1, 3, 3}));
    // Intersecting with an empty region changes nothing.
    hsGRegion e;
    EXPECT_FALSE(e.SetPath(p.path, true));
    EXPECT_TRUE(e.IsEmpty());

    hsPathTemp t;
    t.path.MoveTo(0, 0);
    t.path.LineTo(0x84CCC, 0); // 8.3: no crossing on a pixel's centre
    t.path.LineTo(0, 0x84CCC);
    t.path.Close();
    hsGRegion tri;
    tri.SetPath(t.path, false);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 9; x++)
            EXPECT_EQ(tri.Contains(x, y), x + 0.5 < 8.3 - (y + 0.5)) << x << "," << y;
    hsGRegion clip(hsGIRect{0, 0, 4, 4});
    clip.SetPath(t.path, true);
    EXPECT_EQ(clip.Bounds(), (hsGIRect{0, 0, 4, 4}));
    EXPECT_TRUE(clip.Contains(3, 3));
    EXPECT_FALSE(clip.Contains(3, 4));
}

} // namespace
