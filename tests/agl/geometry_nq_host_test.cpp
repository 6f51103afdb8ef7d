// The toolkit's geometry types: rectangle arithmetic and placement, points, paths.
#include <gtest/gtest.h>

#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "tests/browser/suite_fixture.h"

namespace {
class NqGeometryTest : public Suite {};
bool same(const NqRect& a, const NqRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

TEST_F(NqGeometryTest, RectArithmeticAndPlacement) {
    NqRect r = {0, 0, 10, 10};
    EXPECT_FALSE(r.intersect(NqRect{10, 0, 20, 10})); // touching: no area
    EXPECT_TRUE(same(r, {0, 0, 10, 10}));
    EXPECT_TRUE(r.intersect(NqRect{5, -5, 20, 8}));
    EXPECT_TRUE(same(r, {5, 0, 10, 8}));
    r = {0, 0, 10, 10};
    r.join(NqRect{5, 5, 5, 9}); // empty: unchanged
    EXPECT_TRUE(same(r, {0, 0, 10, 10}));
    r.join(NqRect{-3, 4, 2, 12});
    EXPECT_TRUE(same(r, {-3, 0, 10, 12}));
    hsGPoint pts[3] = {{5, 9}, {-2, 3}, {7, -1}};
    r.setBounds(pts, 3);
    EXPECT_TRUE(same(r, {-2, -1, 7, 9}));
    NqRect rounded;
    NqRect::round(NqRect{0x18000, 0x17FFF, -0x8000, -0x8001}, &rounded);
    EXPECT_TRUE(same(rounded, {2, 1, 0, -1}));
    struct Case {
        int32_t length, available, align, offset;
    } offsets[] = {{5, 10, 0, 0}, {5, 10, 1, 2}, {5, 10, 2, 5}, {5, 10, 3, 5}, {12, 10, 1, -1}};
    for (const Case& c : offsets)
        EXPECT_EQ(NqRect::alignOffset(c.length, c.available, c.align), c.offset) << c.align;
    struct Place {
        int32_t w, h, mode, align;
        NqRect want;
    } places[] = {
        {100, 50, 2, 1 | 1 << 2, {0, 10, 40, 30}}, // fitted, centred: 40 x 20, 10 below the top
        {50, 100, 2, 2 | 2 << 2, {20, 0, 40, 40}}, // fitted to the height, right and bottom
        {100, 50, 1, 0, {0, 0, 40, 40}},           // fill
        {10, 6, 0, 1 | 2 << 2, {15, 34, 25, 40}},  // unscaled, centred across, at the bottom
    };
    for (const Place& p : places) {
        NqRect out;
        NqRect::place(&out, p.w, p.h, NqRect{0, 0, 40, 40}, p.mode, p.align);
        EXPECT_TRUE(same(out, p.want))
            << out.left << " " << out.top << " " << out.right << " " << out.bottom;
    }
}

TEST_F(NqGeometryTest, PointsMatricesAndPaths) {
    NqPoint p = {3 << 16, 4 << 16};
    EXPECT_EQ(p.length(), 5 << 16);
    EXPECT_TRUE(p.normalize());
    EXPECT_NEAR(p.x, 0x9999, 1);
    NqPoint zero = {0, 0};
    EXPECT_FALSE(zero.normalize());
    EXPECT_EQ(zero.x, 0);
    NqMatrix m;
    const hsGFixed affine[6] = {2 << 16, 0, 0, 3 << 16, 10 << 16, 20 << 16};
    m.setAffine(affine);
    hsGFixed back[6];
    m.getAffine(back);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(back[i], affine[i]);
    m.postTranslateAffine(1 << 16, 0);
    hsGPoint q = {1 << 16, 1 << 16};
    m.mapPoints(&q, &q, 1);
    EXPECT_EQ(q.x, 13 << 16);
    EXPECT_EQ(q.y, 23 << 16);
    NqPath path;
    EXPECT_TRUE(path.isEmpty());
    path.moveTo(0, 0);
    EXPECT_TRUE(path.isEmpty()); // the move alone is pending
    path.lineTo(10 << 16, 4 << 16);
    EXPECT_FALSE(path.isEmpty());
    NqPath copy(path);
    copy.offset(1 << 16, 1 << 16);
    hsGRect a, b;
    ASSERT_TRUE(path.getBounds(&a, true));
    ASSERT_TRUE(copy.getBounds(&b, true));
    EXPECT_EQ(b.left, a.left + (1 << 16));
    NqPath none;
    copy = none;
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_FALSE(copy.getBounds(&b, true));
    copy.addPath(none);
    copy.addPoly(nullptr, 0, true);
    EXPECT_EQ(copy.path(), nullptr);
}
