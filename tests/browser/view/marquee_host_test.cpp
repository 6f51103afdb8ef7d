// The text marquee in a view of its own on uidemo's loop and fake clock: the steps of a cut
// line through its two cycles, a line that fits, a line drawn at another y, a vertically centred
// line's clip, and lines with nothing to scroll.
#include <gtest/gtest.h>

#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/menu/NqTextMarquee.h"
#include "tests/browser/view/view_fixture.h"

namespace {

constexpr int32_t kOne = 1 << 16;
const char kText[] = "Scrolling label";

// A view that draws one line through its marquee, at a y and in a width that the test sets.
class Line : public NqView {
  public:
    Line() : NqView(kVisible_Flag), marquee(this, 2) {}
    void onDraw(NqCanvas* canvas) override {
        draws++;
        marquee.drawText(canvas, text, length, 0, y, width, paint, anchor);
    }
    NqTextMarquee marquee;
    NqPaint paint;
    const char* text = kText;
    int32_t length = int32_t(sizeof kText - 1);
    hsGFixed y = 14 * kOne, width = 60 * kOne;
    uint32_t anchor = NqCanvas::kLeftAnchor;
    int32_t draws = 0;
};

class Marquee : public ViewSuite {
  protected:
    Line* show() {
        launch();
        line_ = new Line;
        line_->setSize(176 * kOne, 40 * kOne);
        app_->adoptChildAt(line_, 0, 0);
        return line_;
    }
    // A text size at which the text measures 100.0 up to 103.0 (a cycle of 108.0 up to 111.0).
    bool size_for_100(Line* l) {
        for (hsGFixed size = 6 * kOne; size < 30 * kOne; size += kOne / 64) {
            l->paint.setTextSize(size);
            hsGFixed w = l->paint.measureText(l->text, l->length);
            if (w >= 100 * kOne && w < 103 * kOne) return true;
        }
        return false;
    }
    Line* line_ = nullptr;
};

TEST_F(Marquee, CutLineScrollsTwoCyclesThenDrawsCutAgain) {
    Line* l = show();
    ASSERT_TRUE(size_for_100(l));
    l->invalidate();
    uidemo::harness_run(0);
    EXPECT_EQ(l->marquee.getCyclesLeft(), 2);
    EXPECT_EQ(l->marquee.getCycleWidth(), l->paint.measureText(l->text, l->length) + 8 * kOne);
    // The start pause: the first event moves nothing.
    uidemo::harness_run(499);
    EXPECT_EQ(l->marquee.getOffset(), 0);
    uidemo::harness_run(1);
    EXPECT_EQ(l->marquee.getOffset(), 0);
    EXPECT_EQ(l->marquee.getCyclesLeft(), 2);
    // 3.0 every 200 ms: the first pass takes 37 steps (the offset passes 108.0 at 111.0).
    struct Step {
        int32_t steps;
        hsGFixed offset; // from the cycle's start; below 0 counted from the cycle's width
        uint8_t cyclesLeft;
    };
    hsGFixed cycle = l->marquee.getCycleWidth();
    const Step table[] = {
        {1, 3 * kOne, 2}, {2, 6 * kOne, 2}, {36, 108 * kOne, 2}, {37, 111 * kOne - cycle, 1},
    };
    int32_t done = 0;
    for (const Step& s : table) {
        for (; done < s.steps; done++)
            uidemo::harness_run(200);
        EXPECT_EQ(l->marquee.getOffset(), s.offset) << s.steps;
        EXPECT_EQ(l->marquee.getCyclesLeft(), s.cyclesLeft) << s.steps;
    }
    // The second pass ends the scrolling; the text is then drawn cut, and no step follows.
    int32_t second = 0;
    while (l->marquee.getCyclesLeft() > 0 && second < 100) {
        uidemo::harness_run(200);
        second++;
    }
    EXPECT_EQ(l->marquee.getCyclesLeft(), 0);
    EXPECT_EQ(second, (cycle - (111 * kOne - cycle)) / (3 * kOne) + 1);
    uidemo::harness_run(0);
    int32_t draws = l->draws;
    uidemo::harness_run(2000);
    EXPECT_EQ(l->draws, draws) << "no repaint after the last cycle";
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Marquee, LinesWithNothingToScrollNeverStartTheTimer) {
    struct Case {
        const char* what;
        const char* text;
        int32_t length;
        hsGFixed width;
    };
    const Case cases[] = {
        {"fitting text", "OK", 2, 60 * kOne},
        {"empty text", "", 0, 60 * kOne},
        {"null text", nullptr, 5, 60 * kOne},
        {"width 0", kText, int32_t(sizeof kText - 1), 0},
    };
    Line* l = show();
    for (const Case& c : cases) {
        l->text = c.text;
        l->length = c.length;
        l->width = c.width;
        l->invalidate();
        uidemo::harness_run(0);
        int32_t draws = l->draws;
        uidemo::harness_run(1000);
        EXPECT_EQ(l->marquee.getCyclesLeft(), 0) << c.what;
        EXPECT_FALSE(l->marquee.isScrolling()) << c.what;
        EXPECT_EQ(l->marquee.getOffset(), 0) << c.what;
        EXPECT_EQ(l->draws, draws) << c.what << ": nothing repainted";
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Marquee, AnotherYRestartsAfterThePause) {
    Line* l = show();
    uidemo::harness_run(500 + 3 * 200);
    ASSERT_EQ(l->marquee.getOffset(), 9 * kOne);
    l->y = 30 * kOne;
    l->invalidate();
    uidemo::harness_run(0);
    EXPECT_EQ(l->marquee.getOffset(), 0);
    EXPECT_EQ(l->marquee.getCyclesLeft(), 2);
    uidemo::harness_run(499);
    EXPECT_EQ(l->marquee.getOffset(), 0) << "the start pause again";
    uidemo::harness_run(201);
    EXPECT_EQ(l->marquee.getOffset(), 3 * kOne);
    // A new text size restarts it as well.
    l->paint.setTextSize(l->paint.getTextSize() + kOne);
    l->invalidate();
    uidemo::harness_run(0);
    EXPECT_EQ(l->marquee.getOffset(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Marquee, ClipRectangleFollowsTheVerticalAnchor) {
    Line* l = show();
    hsGFixed ascent = 0, descent = 0;
    l->paint.getFontMetrics(&ascent, &descent);
    hsGFixed h = descent - ascent;
    // Each case is a new line (another y), so each decides its rectangle again.
    struct Case {
        uint32_t anchor;
        hsGFixed y, top, bottom, baselineOffset;
    };
    const hsGFixed y0 = 14 * kOne, y1 = 24 * kOne;
    const Case cases[] = {
        {NqCanvas::kLeftAnchor, y0, y0 + ascent, y0 + descent, 0},
        {NqCanvas::kLeftAnchor | NqCanvas::kVCenterAnchor, y1, y1 - h / 2, y1 - h / 2 + h,
         -h / 2 - ascent},
    };
    int32_t origin = -1000; // the view's top on the screen, from the first repaint
    for (const Case& c : cases) {
        l->anchor = c.anchor;
        l->y = c.y;
        l->invalidate();
        uidemo::harness_run(0);
        EXPECT_EQ(l->marquee.getRect().left, 0) << c.anchor;
        EXPECT_EQ(l->marquee.getRect().right, l->width) << c.anchor;
        EXPECT_EQ(l->marquee.getRect().top, c.top) << c.anchor;
        EXPECT_EQ(l->marquee.getRect().bottom, c.bottom) << c.anchor;
        EXPECT_EQ(l->marquee.getBaselineOffset(), c.baselineOffset) << c.anchor;
        // A step repaints the rectangle only.
        uidemo::harness_run(500);
        uidemo::harness_log().clear();
        uidemo::harness_run(200);
        std::vector<std::string> painted = repaints();
        ASSERT_EQ(painted.size(), 1u) << c.anchor;
        int32_t x, y, w, hh;
        ASSERT_EQ(sscanf(painted[0].c_str() + painted[0].find(" repaint ") + 9, "%d %d %d %d", &x,
                         &y, &w, &hh),
                  4);
        if (origin == -1000) origin = y - (c.top >> 16);
        EXPECT_NEAR(y - origin, c.top >> 16, 1) << painted[0];
        EXPECT_NEAR(hh, (c.bottom - c.top) >> 16, 2) << painted[0];
        EXPECT_EQ(x, 0) << painted[0];
        EXPECT_EQ(w, 60) << painted[0];
    }
    // A top anchor is refused and drawn the ordinary way.
    l->anchor = NqCanvas::kLeftAnchor | NqCanvas::kTopAnchor;
    l->invalidate();
    uidemo::harness_run(0);
    EXPECT_GE(new_asserts(), 1u);
}

} // namespace
