// The region iterator against a bitmap model, its edge cases and its bounds on broken regions;
// damage boxes.
#include <gtest/gtest.h>

#include <random>

#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

struct Span {
    s32 y, x0, x1;
    bool operator==(const Span& o) const { return y == o.y && x0 == o.x0 && x1 == o.x1; }
};

std::vector<Span> walk(u32 region, s32 x0, s32 y0, s32 x1, s32 y1) {
    std::vector<Span> out;
    Fri it;
    fri_init(&it, region);
    while (fri_begin(&it, grl_pack(x0, y0), grl_pack(x1, y1))) {
        do
            out.push_back({it.y, it.x0, it.x1});
        while (fri_next(&it));
    }
    return out;
}

TEST(Region, OneRectangleSeenFromOutsideGivesRowsZeroToNine) {
    Arena a;
    std::vector<Span> got = walk(a.rect(0, 0, 176, 220), -10, -10, 10, 10);
    ASSERT_EQ(got.size(), 10u);
    for (s32 i = 0; i < 10; i++)
        EXPECT_EQ(got[i], (Span{i, 0, 10}));
}

TEST(Region, SpansAreCutAtTheLimitsAndASpanAtXmaxIsLeftOut) {
    Arena a;
    u32 g = a.raw_region({13, 0, 0, 0, 30, 1, 0, 1, 2, 0, 10, 20, 30});
    EXPECT_EQ(walk(g, 5, 0, 25, 1), (std::vector<Span>{{0, 5, 10}, {0, 20, 25}}));
    EXPECT_EQ(walk(g, 5, 0, 20, 1), (std::vector<Span>{{0, 5, 10}}));
    EXPECT_EQ(walk(g, 10, 0, 20, 1), (std::vector<Span>{}));
}

TEST(Region, ABandStartingAtYmaxEndsTheWalkAndIsFoundAgainLater) {
    Arena a;
    u32 g = a.region({{0, 0, 4, 2}, {0, 5, 4, 7}});
    Fri it;
    fri_init(&it, g);
    ASSERT_TRUE(fri_begin_rect(&it, 0, 0, 4, 5));
    EXPECT_FALSE(fri_begin_rect(&it, 0, 0, 4, 5));
    EXPECT_FALSE(fri_begin_rect(&it, 0, 0, 4, 5));
    ASSERT_TRUE(fri_begin_rect(&it, 0, 0, 4, 8));
    EXPECT_EQ(it.y, 5);
    EXPECT_FALSE(fri_begin_rect(&it, 5, 0, 5, 8)) << "empty rectangle";
}

// Random unions of boxes against a bitmap: the built regions keep the band invariants and the
// iterator delivers every covered pixel of a random rectangle exactly once.
TEST(Region, RandomRegionsMatchABitmapModel) {
    std::mt19937 rng(25);
    constexpr s32 kW = 48, kH = 40, kOff = 8;
    auto coord = [&](s32 lim) { return s32(rng() % (lim + 2 * kOff)) - kOff; };
    for (int round = 0; round < 1500; round++) {
        Arena a;
        std::vector<GrlBox> bx;
        int n = 1 + rng() % 6;
        for (int i = 0; i < n; i++) {
            s32 x0 = coord(kW), y0 = coord(kH);
            bx.push_back({x0, y0, x0 + s32(rng() % 20), y0 + s32(rng() % 16)});
        }
        std::vector<s16> v = region_from_boxes(bx);
        ASSERT_EQ(v[0], s16(v.size()));
        // Band invariants.
        s32 prev_y1 = -1000;
        for (size_t b = 6; b < v.size();) {
            s32 y0 = v[b], y1 = v[b + 1], m = v[b + 2];
            ASSERT_LT(y0, y1);
            ASSERT_LE(prev_y1, y0);
            s32 prev_x1 = -1000;
            for (s32 k = 0; k < m; k++) {
                ASSERT_LT(v[b + 3 + 2 * k], v[b + 4 + 2 * k]);
                ASSERT_LT(prev_x1, v[b + 3 + 2 * k]);
                prev_x1 = v[b + 4 + 2 * k];
            }
            prev_y1 = y1;
            b += 3 + 2 * m;
        }
        u32 g = a.raw_region(v);
        s32 rx0 = coord(kW), ry0 = coord(kH), rx1 = coord(kW), ry1 = coord(kH);
        std::vector<int> got((kW + 2 * kOff + 40) * (kH + 2 * kOff + 40), 0);
        auto cell = [&](s32 x, s32 y) -> int& {
            return got[(y + 2 * kOff) * (kW + 2 * kOff + 40) + x + 2 * kOff];
        };
        for (const Span& s : walk(g, rx0, ry0, rx1, ry1))
            for (s32 x = s.x0; x < s.x1; x++)
                cell(x, s.y)++;
        for (s32 y = -kOff; y < kH + kOff + 16; y++)
            for (s32 x = -kOff; x < kW + kOff + 20; x++) {
                bool in = false;
                for (const GrlBox& b : bx)
                    in |= x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
                bool want = in && x >= rx0 && x < rx1 && y >= ry0 && y < ry1;
                ASSERT_EQ(cell(x, y), want ? 1 : 0) << "round " << round << " at " << x << "," << y;
            }
    }
}

// Regions that break the rules (a count beyond the array, a band whose spans run past the end,
// a negative span count) are walked without reading outside the array: the test heap puts an
// unmapped page right after each array.
TEST(Region, BrokenRegionsAreNeverReadPastTheirArray) {
    const std::vector<std::vector<s16>> cases = {
        {400, 0, 0, 0, 10, 10, 0, 10, 1, 0, 10}, // count far beyond the array
        {11, 0, 0, 0, 10, 10, 0, 10, 30000, 0, 10},
        {11, 0, 0, 0, 10, 10, 0, 10, -5, 0, 10},
        {8, 0, 0, 0, 10, 10, 0, 10}, // band header cut off
        {2, 0},
    };
    for (const auto& c : cases) {
        Arena a;
        // The reference tells the length, as Java arrays do; the count alone is not trusted.
        u32 g = a.raw_region(c);
        std::vector<Span> got = walk(g, -100, -100, 100, 100);
        if (c[0] == 400)
            EXPECT_EQ(got.size(), 10u);
        else
            EXPECT_TRUE(got.empty());
    }
}

TEST(Region, DumpListsBandsAndFirstRowSpans) {
    Arena a;
    Fri it;
    fri_init(&it, a.region({{0, 0, 4, 2}, {6, 0, 8, 2}, {1, 5, 3, 6}}));
    host_kernel::take_output();
    fri_dump(&it);
    std::string out = host_kernel::take_output();
    EXPECT_NE(out.find(":\n y=0:2 0:4 6:8\n y=5:6 1:3\n"), std::string::npos) << out;
    s16 x0, y0, x1, y1;
    region_bounds(a.region({{0, 0, 4, 2}, {1, 5, 3, 6}}), &x0, &y0, &x1, &y1);
    EXPECT_EQ((std::vector<s16>{x0, y0, x1, y1}), (std::vector<s16>{0, 0, 4, 6}));
}

GrlDamage* g_hooked;
s32 g_hook_args[4];
void hook(GrlDamage* box, s32 x0, s32 y0, s32 x1, s32 y1) {
    g_hooked = box;
    g_hook_args[0] = x0;
    g_hook_args[1] = y0;
    g_hook_args[2] = x1;
    g_hook_args[3] = y1;
}

TEST(Damage, GrowsFromEmptyOrGoesToItsHook) {
    GrlDamage box{};
    damage_reset(&box);
    EXPECT_TRUE(damage_is_empty(&box));
    damage_add(&box, 3, 4, 5, 6);
    EXPECT_EQ((std::vector<s32>{box.x0, box.x1, box.y0, box.y1}), (std::vector<s32>{3, 5, 4, 6}));
    EXPECT_FALSE(damage_is_empty(&box));
    damage_add_packed(&box, grl_pack(-2, 5), grl_pack(4, 9));
    EXPECT_EQ((std::vector<s32>{box.x0, box.x1, box.y0, box.y1}), (std::vector<s32>{-2, 5, 4, 9}));
    damage_add(nullptr, 0, 0, 1, 1);

    GrlDamage hooked{};
    damage_reset(&hooked);
    hooked.hook = fn_word(hook);
    damage_add_packed(&hooked, grl_pack(1, 2), grl_pack(3, 4));
    EXPECT_EQ(g_hooked, &hooked);
    EXPECT_EQ((std::vector<s32>(g_hook_args, g_hook_args + 4)), (std::vector<s32>{1, 2, 3, 4}));
    EXPECT_TRUE(damage_is_empty(&hooked));
}

} // namespace
