// The text marquee in a menu row whose text is cut by scrolling: the row's text shows cut with
// an ellipsis, after 500 ms whole and moving left three pixels every 200 ms through two cycles,
// then cut again; a text that fits never moves, and only the scrolling row is repainted.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/browser/menu/menu_fixture.h"

namespace {

constexpr int32_t kWidth = 60, kRowH = 20;

// Columns of the row band in the frame buffer, each the count of its dark pixels.
std::vector<int32_t> profile(int32_t row) {
    std::vector<int32_t> p(kWidth, 0);
    const uint16_t* px = uidemo::harness_pixels();
    for (int32_t y = row * kRowH; y < (row + 1) * kRowH; y++)
        for (int32_t x = 0; x < kWidth; x++)
            if (((px[y * 176 + x] >> 5) & 0x3F) < 32) p[size_t(x)]++;
    return p;
}

// Whether b is a moved left by dx pixels (compared where both show the text).
bool shifted(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int32_t dx) {
    for (int32_t x = 0; x + dx < kWidth; x++)
        if (b[size_t(x)] != a[size_t(x + dx)]) return false;
    return true;
}

std::string scroll_box(const char* type, const char* color, const char* ink) {
    return std::string("<box type='") + type + "' height='20'><rect width='-1' style='solid' "
           "color='" + color + "'/><text crop='scroll' color='" + ink + "'/></box>";
}

TEST_F(MenuSuite, ScrollCroppedTextMovesAcrossItsCellAndStartsAgain) {
    TestRows* r = rows(0);
    r->append("ok");
    r->append("Scrolling text far too long for the cell");
    NqMenuView* m = menu(r, "", kWidth, 2 * kRowH,
                         scroll_box("normal", "#ffffffff", "#ff000000") +
                             scroll_box("selected", "#ffffffff", "#ff000000"));
    uidemo::harness_run(0);
    const std::vector<int32_t> still = profile(0), start = profile(1);
    int32_t ink = 0;
    for (int32_t c : start)
        ink += c;
    ASSERT_GT(ink, 0) << "the long row draws its text";
    // The pause at the start, cut with the ellipsis.
    uidemo::harness_run(490);
    EXPECT_EQ(profile(1), start);
    // Then whole, clipped to the cell.
    uidemo::harness_run(10);
    const std::vector<int32_t> whole = profile(1);
    EXPECT_NE(whole, start);
    ASSERT_GT(whole[kWidth - 1] + whole[kWidth - 2] + whole[kWidth - 3], 0)
        << "the long text reaches the cell's end";
    // Then three pixels a step.
    uidemo::harness_run(200);
    EXPECT_TRUE(shifted(whole, profile(1), 3));
    uidemo::harness_log().clear();
    uidemo::harness_run(200);
    EXPECT_TRUE(shifted(whole, profile(1), 6));
    // A step repaints inside the scrolling row only.
    std::vector<std::string> painted = repaints();
    EXPECT_FALSE(painted.empty());
    for (const std::string& l : painted) {
        int32_t x, y, w, h;
        ASSERT_EQ(sscanf(l.c_str() + l.find(" repaint ") + 9, "%d %d %d %d", &x, &y, &w, &h), 4)
            << l;
        EXPECT_TRUE(x >= 0 && x + w <= kWidth && y >= kRowH && y + h <= 2 * kRowH) << l;
    }
    EXPECT_EQ(profile(0), still) << "a text that fits stays";
    // The whole text goes by twice, then it is cut again and stays so.
    int32_t steps = 0;
    bool back = false;
    for (; steps < 600 && !back; steps++) {
        uidemo::harness_run(200);
        back = profile(1) == start;
    }
    EXPECT_TRUE(back) << "the text is cut again";
    EXPECT_GT(steps, 40) << "the whole text went by first";
    uidemo::harness_log().clear();
    uidemo::harness_run(2000);
    EXPECT_TRUE(repaints().empty()) << "no steps after the last cycle";
    EXPECT_EQ(profile(1), start);
    EXPECT_EQ(profile(0), still);
    (void)m;
}

} // namespace
