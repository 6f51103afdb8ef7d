// Line boxes: each drawable's part in a line's metrics (text by its style's measurements, boxes
// by alignment, floats never), the height and baseline of a closed line with the minimum height
// shared 2 above and 3 below for 5 spare pixels, and the vertical place of a drawable on it.
#include <gtest/gtest.h>

#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/line_metrics.h"
#include "tests/browser/suite_fixture.h"

namespace {

// A font with ascent 12 and descent 3.
void tall_font(const char*, int32_t length, const TextAttr*, int16_t* width, int16_t* ascent,
               int16_t* descent) {
    if (width) *width = int16_t(6 * length);
    if (ascent) *ascent = 12;
    if (descent) *descent = 3;
}

class Lines : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        DispTextSetMeasure(tall_font);
        LayoutResetState();
    }
    void TearDown() override {
        DispTextSetMeasure(nullptr);
        LayoutResetState();
        Suite::TearDown();
    }
    static Drawable text() {
        Drawable d{};
        d.type = kKindText;
        return d;
    }
    static Drawable box(int16_t h, uint8_t placement = 0) {
        Drawable d{};
        d.type = kKindImg;
        d.height = h;
        d.placement = placement;
        return d;
    }
};

TEST_F(Lines, ClosingTable) {
    struct Item {
        Drawable d;
        int32_t align;
        int16_t drop;
    };
    const struct {
        const char* name;
        int16_t minHeight;
        std::vector<Item> items;
        int16_t height, baseline;
    } cases[] = {
        {"empty", 20, {}, 0, 0},
        {"text 12/3 with minimum 20: 2 above, 3 below", 20, {{text(), 0, 0}}, 20, 14},
        {"an image of 10 at the baseline", 4, {{box(10), 0, 0}}, 10, 10},
        {"an image of 10 below a minimum of 14", 14, {{box(10), 0, 0}}, 14, 12},
        {"a middle box of 16 beside text", 0, {{text(), 0, 0}, {box(16), 4, 0}}, 17, 12},
        {"a float never counts", 0, {{text(), 0, 0}, {box(90, 3), 0, 0}, {box(90, 4), 7, 0}}, 15, 12},
        {"a top box taller than the text", 0, {{text(), 0, 0}, {box(30), 1, 0}}, 30, 12},
        {"a bottom box taller than the text", 0, {{text(), 0, 0}, {box(30), 7, 0}}, 30, 27},
        {"a baseline box with a drop", 0, {{text(), 0, 0}, {box(20), 0, 5}}, 20, 15},
    };
    for (const auto& c : cases) {
        LineMetrics m;
        LineMetricsReset(&m, c.minHeight);
        for (const Item& i : c.items) LineMetricsAdd(&m, &i.d, i.align, i.drop, 40);
        LineBox b;
        EXPECT_EQ(LineCloseMetrics(&m, &b), c.height) << c.name;
        EXPECT_EQ(b.baseline, c.baseline) << c.name;
    }
}

TEST_F(Lines, PlacesByAlignment) {
    LineMetrics m;
    LineMetricsReset(&m, 0);
    Drawable t = text(), middle = box(16);
    LineMetricsAdd(&m, &t, 0, 0, 10);
    LineMetricsAdd(&m, &middle, 4, 0, -5);
    LineBox b;
    ASSERT_EQ(LineCloseMetrics(&m, &b), 17);
    EXPECT_EQ(b.quarter, 3);
    EXPECT_EQ(b.freeWidth, 0); // a negative free width closes as 0
    EXPECT_EQ(LineHeightOf(&m), 12 + 3);
    const struct {
        int32_t align;
        int16_t h, a, want;
    } cases[] = {
        {0, 15, 12, 0},      // text at the baseline
        {4, 16, 16, 12 - 3 - 8},
        {1, 10, 10, 0},
        {7, 10, 10, 7},
        {3, 5, 5, 0},        // the text top
        {6, 5, 5, 15 - 5},   // the text bottom
        {5, 4, 4, 9},        // sub
        {2, 20, 20, -1},     // super above the line top: it stays
    };
    for (const auto& c : cases) EXPECT_EQ(LinePlaceOffset(&b, c.align, c.h, c.a), c.want) << c.align;
}

// A line that would end past the 16-bit range ends at the page limit, never wrapped negative.
TEST_F(Lines, LineEndPastTheRangeIsThePageLimit) {
    LayoutState state;
    LayoutStateInit(&state, 176, 7);
    const struct {
        int16_t y;
        int32_t addGap;
        int16_t want;
    } cases[] = {{100, 0, int16_t(100 + state.lineHeight)}, {32760, 0, kMaxPageHeight}, {32766, 1, kMaxPageHeight}};
    for (const auto& c : cases) {
        state.curY = c.y;
        LineBreak(nullptr, &state, 0, 1, 0, c.addGap, 0);
        EXPECT_EQ(state.curY, c.want) << c.y;
    }
}

} // namespace
