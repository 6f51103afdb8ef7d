// The stock widgets on uidemo's host loop: radio groups and digit keys, the grid view's focus
// moves, the progress bar's texts, ranges and ticks, and the scroll bar's thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/menu/NqTextMarquee.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/NqGridView.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/NqSoftKeyView.h"
#include "browser/framework/widgets/NqTextView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// The widget events a listener hears: "KIND INDEX".
class WidgetListener : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqWidgetEvent* w = NqWidgetEvent::FromEvent(e);
        if (!w) return false;
        heard.push_back(std::to_string(w->getWidgetType()) + " " + std::to_string(w->getIndex()));
        return true;
    }
    std::vector<std::string> heard;
};

class Widgets : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        NqApplication::setTitleVisible(app_, false); // the application starts at the top
        uidemo::harness_run(10);
    }
    void key(uint16_t code) {
        uidemo::harness_key(code, true);
        uidemo::harness_key(code, false);
    }
    uint16_t pixel(int32_t x, int32_t y) { return uidemo::harness_pixels()[y * 176 + x]; }
};

TEST_F(Widgets, DigitsSelectRadiosByPosition) {
    NqView* made = NqWidget::Create(3, NqView::kVisible_Flag);
    ASSERT_NE(made, nullptr);
    auto* group = static_cast<NqRadioGroupWidget*>(made);
    group->setSize(160 << 16, 0);
    app_->adoptChildAt(group, 8 << 16, 8 << 16);
    for (const char* label : {"R1", "R2", "R3", "R4", "R5"})
        group->addRadio(label, group->countChildren());
    WidgetListener* listener = new WidgetListener;
    NqEventSink::AddListener(group, listener);
    group->getChild(0)->takeFocus(true);
    uidemo::harness_run(10);
    // Radios stack top to bottom at the group's width.
    EXPECT_EQ(group->getChild(1)->getY(), group->getChild(0)->getHeight());
    EXPECT_EQ(group->getChild(4)->getWidth(), 160 << 16);
    EXPECT_EQ(group->getHeight(), 5 * group->getChild(0)->getHeight());
    struct Case {
        uint16_t key;
        int32_t selected;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {'3', 2, {"0 2"}}, // the third radio
        {'0', 2, {}},      // a tenth radio does not exist
        {'3', 2, {"0 2"}}, // checking it again is told again
        {'5', 4, {"0 4"}}, {'6', 4, {}},
    };
    for (const Case& c : cases) {
        listener->heard.clear();
        key(c.key);
        EXPECT_EQ(group->getSelected(), c.selected) << char(c.key);
        EXPECT_EQ(listener->heard, c.heard) << char(c.key);
    }
    for (int32_t i = 0; i < 5; i++)
        EXPECT_EQ(group->getRadio(i)->isChecked(), i == 4) << i;
    EXPECT_STREQ(group->getLabel(2), "R3");
    // Removing the selected radio leaves no selection.
    group->removeRadio(4);
    EXPECT_EQ(group->getSelected(), -1);
    EXPECT_EQ(group->getFocusedIndex(), 0);
    listener->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Widgets, GridMovesWrapAroundTheTenCellTable) {
    NqGridView grid(NqView::kVisible_Flag);
    grid.setCellSize(18 << 16, 18 << 16);
    grid.setCellCount(10);
    grid.setWrapCount(4);
    EXPECT_EQ(grid.getColumns(), 4);
    EXPECT_EQ(grid.getRows(), 3);
    struct Move {
        int32_t from;
        uint16_t key;
        int32_t to;
    };
    const Move moves[] = {
        {9, 233, 0}, {0, 232, 9}, {4, 233, 5}, {8, 211, 1}, {9, 211, 2}, {7, 211, 0},
        {1, 211, 5}, {1, 210, 8}, {0, 210, 7}, {5, 210, 1}, {3, 210, 6}, {4, 48, -1},
    };
    for (const Move& m : moves)
        EXPECT_EQ(grid.moveTarget(m.from, m.key), m.to) << m.from << " key " << m.key;
    NqRect r;
    grid.getCellBounds(9, &r);
    EXPECT_EQ(r.left, 18 << 16);
    EXPECT_EQ(r.top, 36 << 16);
    EXPECT_EQ(grid.indexAt(3, 2), 7); // past the last cell: one row up
    // No cells: no move, whatever the key (and no remainder by 0).
    NqGridView empty(NqView::kVisible_Flag);
    for (uint16_t k : {210, 211, 232, 233})
        EXPECT_EQ(empty.moveTarget(0, k), -1);
    empty.setWrapCount(4);
    EXPECT_EQ(empty.moveTarget(0, 233), -1);
    // No wrap count: one row of all the cells.
    NqGridView row(NqView::kVisible_Flag);
    row.setCellCount(3);
    EXPECT_EQ(row.getRows(), 1);
    EXPECT_EQ(row.moveTarget(2, 233), 0);
    EXPECT_EQ(row.moveTarget(1, 211), 2);
    // Fitting: whole cells across, at least one row.
    grid.fitTo(80 << 16, 10 << 16);
    EXPECT_EQ(grid.getColumns(), 4);
    EXPECT_EQ(grid.getWidth(), 72 << 16);
    EXPECT_EQ(grid.getHeight(), 18 << 16);
}

TEST_F(Widgets, GridKeysMoveTheFocusCellOnlyWithInnerFocus) {
    NqGridView* grid = new NqGridView(NqView::kVisible_Flag);
    grid->setCellSize(18 << 16, 18 << 16);
    grid->setCellCount(10);
    grid->setWrapCount(4);
    grid->setAutoEdit(true);
    app_->adoptChildAt(grid, 0, 0);
    grid->takeFocus(true);
    uidemo::harness_run(10);
    EXPECT_EQ(grid->getFocusKind(), NqGridView::kInnerFocus);
    EXPECT_EQ(grid->getFocusIndex(), 0);
    key(232);
    EXPECT_EQ(grid->getFocusIndex(), 9);
    key(233);
    EXPECT_EQ(grid->getFocusIndex(), 0);
    key(210);
    EXPECT_EQ(grid->getFocusIndex(), 7);
}

TEST_F(Widgets, ProgressTextsAndRanges) {
    struct Case {
        int32_t range, progress;
        bool percent;
        const char* text;
        int32_t stored;
    };
    const Case cases[] = {
        {200, 50, true, "25%", 50},    {200, 50, false, "50/200", 50},
        {100, 300, true, "100%", 100}, {1000, 999, true, "99%", 999},
        {100, 0, false, "0/100", 0},
        // The longest value text.
        {2147483647, 2147483647, false, "2147483647/2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        NqProgressWidget* w = NqProgressWidget::Create(NqView::kVisible_Flag);
        w->setPercent(c.percent);
        w->setRange(c.range);
        w->setProgress(c.progress);
        NqString text;
        w->getText(&text);
        EXPECT_STREQ(text.text(), c.text) << c.range << " " << c.progress;
        EXPECT_EQ(w->getProgress(), c.stored);
        w->Release();
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// Ranges of 0 and -1 draw the empty bar and divide by nothing; a full bar draws full.
TEST_F(Widgets, ProgressRangeZeroShowsAnEmptyBar) {
    // The built-in skin's bar: full is #3060C8, empty #C8C8C8.
    const uint16_t full = uint16_t((0x30 >> 3) << 11 | (0x60 >> 2) << 5 | (0xC8 >> 3));
    const uint16_t empty = uint16_t((0xC8 >> 3) << 11 | (0xC8 >> 2) << 5 | (0xC8 >> 3));
    struct Case {
        int32_t range, progress;
        uint16_t middle;
    };
    const Case cases[] = {{0, 5, empty}, {-1, 5, empty}, {10, 10, full}, {10, 0, empty}};
    for (const Case& c : cases) {
        NqProgressWidget* w = NqProgressWidget::Create(NqView::kVisible_Flag);
        w->setAutosize(false);
        w->setProgress(c.progress);
        w->setRange(c.range);
        w->setBoundsPixels(20, 40, 100, 8);
        app_->adoptChild(w);
        uidemo::harness_run(10);
        // Left of the text over the bar's middle.
        EXPECT_EQ(pixel(30, 44), c.middle) << c.range;
        w->removeFromParent();
        uidemo::harness_run(10);
    }
    new_asserts(); // the refused ranges are reported
}

// A covering bar, column by column: the left cap, the full middle up to its end, the empty
// middle, the right cap, each in the colour of its part's state in the skin. The full middle's
// end is P * W / R in 16.16 (rounded to the nearest pixel edge), at least the left cap's end and
// at most the right cap's start. A cap spans R * 3 / 100 of the range here (3 of 100 pixels):
// the left one is full above half its span, the right one from R less half its span.
TEST_F(Widgets, ProgressBarColumnsShowEachPartsState) {
    const NqUISkin* skin = NqUISkin::GetCurrent();
    auto c565 = [](uint32_t argb) {
        return uint16_t(((argb >> 19) & 0x1F) << 11 | ((argb >> 10) & 0x3F) << 5 | ((argb >> 3) & 0x1F));
    };
    constexpr int32_t kLeft = 37, kMid = 38, kRight = 39, kFull = 1, kEmpty = 2;
    struct Case {
        int32_t range, progress;
        bool leftFull;
        int32_t fullEnd; // the first column after the full middle
        bool rightFull;
    };
    const Case cases[] = {
        {100, 0, false, 3, false},  {100, 1, false, 3, false},  {100, 2, true, 3, false},
        {100, 4, true, 4, false},   {100, 25, true, 25, false}, {100, 98, true, 97, false},
        {100, 99, true, 97, true},  {100, 100, true, 97, true}, {7, 2, true, 29, false},
        {7, 7, true, 97, true},     {300, 150, true, 49, false}, {0, 5, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.progress << " of " << c.range);
        NqProgressWidget* w = NqProgressWidget::Create(NqView::kVisible_Flag);
        w->setAutosize(false);
        w->setShowText(false);
        w->setRange(c.range);
        w->setProgress(c.progress);
        w->setBoundsPixels(20, 40, 100, 8);
        app_->adoptChild(w);
        uidemo::harness_run(10);
        EXPECT_TRUE(w->isOpaqueForDrawing());
        int wrong = 0;
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 100; x++) {
                uint32_t argb = x < 3     ? skin->part(kLeft).fSolid[c.leftFull ? kFull : kEmpty]
                                : x >= 97 ? skin->part(kRight).fSolid[c.rightFull ? kFull : kEmpty]
                                          : skin->part(kMid).fSolid[x < c.fullEnd ? kFull : kEmpty];
                EXPECT_NE(argb, 0u);
                wrong += pixel(20 + x, 40 + y) != c565(argb);
            }
        EXPECT_EQ(wrong, 0);
        w->removeFromParent();
        uidemo::harness_run(10);
    }
    new_asserts(); // the refused range is reported
    // The skin's pictures hold the system resources open: the reference goes back.
    NqUISkin::Release(const_cast<NqUISkin*>(skin));
}

TEST_F(Widgets, ActivityTicksStopAtProgressZero) {
    NqProgressWidget* w = NqProgressWidget::Create(NqView::kVisible_Flag);
    w->setMode(NqProgressWidget::kActivity_Mode);
    w->setProgress(1);
    w->setBoundsPixels(20, 40, 100, 8);
    app_->adoptChild(w);
    uidemo::harness_run(10);
    EXPECT_EQ(w->getProgress(), 1);
    uidemo::harness_run(350); // ticks every 100 ms move the phase by 2
    EXPECT_EQ(w->getProgress(), 7);
    w->setProgress(0);
    uidemo::harness_run(500);
    EXPECT_EQ(w->getProgress(), 0);
    w->setProgress(1);
    uidemo::harness_run(150);
    EXPECT_EQ(w->getProgress(), 3);
}

TEST_F(Widgets, ProgressViewSwitchesBetweenActivityAndItsOwnBar) {
    NqProgressView* v = NqProgressView::Create(NqView::kVisible_Flag);
    EXPECT_NE(v->getActivityWidget(), nullptr);
    v->setRange(10);
    EXPECT_EQ(v->getActivityWidget(), nullptr);
    EXPECT_EQ(v->countChildren(), 1);
    v->setRange(0);
    EXPECT_NE(v->getActivityWidget(), nullptr);
    v->Release();
}

TEST_F(Widgets, ScrollThumbFollowsPageAndRange) {
    struct Case {
        int32_t value, range, page;
        int32_t start, length;
    };
    // A 100-unit track starting at 4.
    const Case cases[] = {
        {0, 100, 25, 4, 25}, {50, 100, 25, 54, 25}, {90, 100, 25, 94, 10},
        {0, 100, 100, 0, 0}, {0, 0, 0, 4, 100},     {200, 100, 10, 104, 0},
    };
    for (const Case& c : cases) {
        int32_t start, length;
        NqScrollBar::ThumbSpan(4, 100, c.value, c.range, c.page, &start, &length);
        EXPECT_EQ(start, c.start) << c.value << " " << c.range << " " << c.page;
        EXPECT_EQ(length, c.length) << c.value << " " << c.range << " " << c.page;
    }
}

} // namespace

namespace {

TEST_F(Widgets, ButtonSizesToItsLabelAndCentresItWhenWider) {
    auto* ok = static_cast<NqButtonWidget*>(NqWidget::Create(1, NqView::kVisible_Flag));
    ASSERT_NE(ok, nullptr);
    ok->setLabel("OK");
    // The built-in skin's ends are 3 pixels each.
    int32_t label = NqTextView_MeasureText("OK", 2, 12 << 16);
    EXPECT_EQ(ok->getWidth(), (6 << 16) + label);
    EXPECT_EQ(ok->labelX(), 3 << 16);
    ok->setAutosize(false);
    ok->setSize(100 << 16, ok->getHeight());
    EXPECT_EQ(ok->labelX(), (3 << 16) + ((100 << 16) - (6 << 16) - label) / 2);
    ok->Release();
}

TEST_F(Widgets, CheckBoxTellsOnlyChecking) {
    auto* box = static_cast<NqCheckBoxWidget*>(NqWidget::Create(2, NqView::kVisible_Flag));
    ASSERT_NE(box, nullptr);
    box->setLabel("C");
    app_->adoptChildAt(box, 0, 0);
    WidgetListener* listener = new WidgetListener;
    NqEventSink::AddListener(box, listener);
    NqPoint p = {1 << 16, 1 << 16};
    box->penDown(p, true);
    box->penUp(p, true);
    EXPECT_TRUE(box->isChecked());
    box->penDown(p, true);
    box->penUp(p, true);
    EXPECT_FALSE(box->isChecked());
    box->penDown(p, true);
    box->penUp(p, false); // released outside: nothing changes
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(listener->heard, std::vector<std::string>{"1 -1"});
    listener->Release();
}

// The adorner's fill and frame, read back from the frame buffer.
class Adorned : public NqView {
  public:
    explicit Adorned(NqColorAdorner* a) : NqView(kVisible_Flag), fAdorner(a) {}
    void onDraw(NqCanvas* canvas) override { fAdorner->draw(this, canvas); }
    NqColorAdorner* fAdorner;
};

TEST_F(Widgets, AdornerFillsAndFramesOnlyWithAlphaAndSize) {
    struct Case {
        uint32_t bg;
        int32_t frame;
        uint16_t edge, inside;
    };
    const Case cases[] = {
        {0xFF00FF00, 2 << 16, 0x0000, 0x07E0}, // green inside a black 2-pixel frame
        {0x0000FF00, 2 << 16, 0x0000, 0xFFFF}, // no fill: the white application shows
        {0xFF00FF00, 0, 0x07E0, 0x07E0},       // no frame
    };
    for (const Case& c : cases) {
        NqColorAdorner* a = new NqColorAdorner(c.bg, c.frame, 0xFF000000);
        Adorned* v = new Adorned(a);
        v->setBoundsPixels(10, 10, 40, 20);
        app_->adoptChild(v);
        uidemo::harness_run(10);
        EXPECT_EQ(pixel(11, 11), c.edge) << std::hex << c.bg << " " << c.frame;
        EXPECT_EQ(pixel(30, 20), c.inside) << std::hex << c.bg << " " << c.frame;
        v->removeFromParent();
        a->Release();
        uidemo::harness_run(10);
    }
}

} // namespace

namespace {

// The soft-key bar with 0, 2 and 3 labelled keys: as many label widgets, showing what the
// handler put on the keys.
TEST_F(Widgets, SoftKeyBarShowsALabelPerKey) {
    NqHandsetInfo saved = *nq_handset_Get();
    struct Case {
        int32_t keys;
        std::vector<std::string> labels;
    };
    const Case cases[] = {{0, {}}, {2, {"OK", "Options"}}, {3, {"OK", "Cancel", "Edit"}}};
    for (const Case& c : cases) {
        NqHandsetInfo h = saved;
        h.softkeyCount = uint8_t(c.keys);
        *const_cast<NqHandsetInfo*>(nq_handset_Get()) = h;
        NqSKHandler::ReloadConfig();
        NqSoftKeyView::ReloadSettings();
        app_->setSoftKeys(nullptr); // the handler places the keys again
        uidemo::harness_run(10);
        NqSoftKeys* keys = new NqSoftKeys;
        keys->addCommand(1, 0, app_->getSinkID(), "OK", nullptr, NqSoftKeys::kOK_Intent);
        keys->addCommand(2, 0, app_->getSinkID(), "Cancel", nullptr, NqSoftKeys::kCancel_Intent);
        keys->addCommand(3, 0, app_->getSinkID(), "Edit", nullptr, 0);
        app_->setSoftKeys(keys);
        keys->Release();
        auto* bar = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
        ASSERT_NE(bar, nullptr);
        app_->adoptChildAt(bar, 0, 100 << 16);
        bar->setSize(176 << 16, bar->getHeight());
        uidemo::harness_run(10);
        NqCanvas canvas; // the bar reads the handler's labels when it draws
        bar->onDraw(&canvas);
        ASSERT_EQ(bar->countLabels(), c.keys);
        std::vector<std::string> shown;
        for (int32_t i = 0; i < bar->countLabels(); i++)
            shown.push_back(bar->getLabelView(i)->getLabel());
        EXPECT_EQ(shown, c.labels) << c.keys;
        if (c.keys >= 2) { // left at the edge margin, right ending at the other
            EXPECT_EQ(bar->getLabelView(0)->getX(), 2 << 16);
            NqSoftKeyLabel* right = bar->getLabelView(1);
            EXPECT_EQ(right->getX() + right->getWidth(), (176 - 2) << 16);
        }
        bar->removeFromParent();
    }
    *const_cast<NqHandsetInfo*>(nq_handset_Get()) = saved;
    NqSKHandler::ReloadConfig();
    NqSoftKeyView::ReloadSettings();
}

TEST_F(Widgets, LongLabelsEndInAnEllipsisOrScroll) {
    // The built-in skin crops the left label with an ellipsis and scrolls the right one.
    NqSoftKeyLabel* left = new NqSoftKeyLabel(0);
    NqSoftKeyLabel* right = new NqSoftKeyLabel(2);
    left->setSize(40 << 16, 16 << 16);
    right->setSize(40 << 16, 16 << 16);
    const char* text = "Preferences and settings";
    left->setLabel(text);
    right->setLabel(text);
    NqString shown;
    left->getShownText(&shown);
    EXPECT_TRUE(left->isCropped());
    std::string s = shown.text();
    ASSERT_GT(s.size(), 3u);
    EXPECT_EQ(s.substr(s.size() - 3), "...");
    EXPECT_EQ(std::string(text).find(s.substr(0, s.size() - 3)), 0u);
    EXPECT_LE(NqTextView_MeasureText(s.c_str(), int32_t(s.size()), 12 << 16), 38 << 16);
    right->getShownText(&shown);
    EXPECT_TRUE(right->isCropped());
    EXPECT_STREQ(shown.text(), text); // scrolled whole
    EXPECT_EQ(right->getTextX(), 1 << 16);
    // A label that fits is not cut, and a right-aligned one ends one pixel in.
    right->setLabel("OK");
    EXPECT_FALSE(right->isCropped());
    EXPECT_EQ(right->getTextX() + right->getTextWidth(), (40 - 1) << 16);
    left->Release();
    right->Release();
}

// A scrolling label that does not fit moves its text through its marquee while it is shown, and
// stops once a text that fits replaces it.
TEST_F(Widgets, ScrollingLabelMovesItsTextWhileShown) {
    NqSoftKeyLabel* right = new NqSoftKeyLabel(2); // the built-in skin scrolls the right label
    app_->adoptChildAt(right, 0, 100 << 16);
    right->setSize(40 << 16, 16 << 16);
    right->setLabel("Preferences and settings");
    uidemo::harness_run(10);
    ASSERT_TRUE(right->isCropped());
    ASSERT_NE(right->getMarquee(), nullptr) << "drawn through the marquee";
    EXPECT_EQ(right->getMarquee()->getOffset(), 0);
    // A 500 ms pause, then 3 pixels every 200 ms.
    uidemo::harness_run(1000);
    EXPECT_EQ(right->getMarquee()->getOffset(), 6 << 16);
    uidemo::harness_run(300);
    EXPECT_EQ(right->getMarquee()->getOffset(), 12 << 16);
    right->setLabel("OK");
    uidemo::harness_run(1000);
    EXPECT_FALSE(right->getMarquee()->isScrolling());
    EXPECT_EQ(right->getMarquee()->getOffset(), 0);
    right->removeFromParent();
}

// A 24-bit BMP of the size in one colour.
std::vector<uint8_t> bmp(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    int32_t row = (w * 3 + 3) & ~3;
    std::vector<uint8_t> f(size_t(54 + row * h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1, f[28] = 24;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            size_t at = size_t(54 + y * row + x * 3);
            f[at] = b, f[at + 1] = g, f[at + 2] = r;
        }
    return f;
}

// A label's picture stands before its text, 3 pixels apart, scaled down to the bar's height
// with its aspect kept; the text keeps the room that is left, and no picture leaves no view.
TEST_F(Widgets, LabelPicturesStandBeforeTheTextAtTheBarsHeight) {
    struct Case {
        int32_t w, h;         // the picture
        int32_t shownW;       // its width in the 16-pixel label
        const char* text;
    } cases[] = {{10, 32, 5, "Go"}, {8, 8, 8, "Go"}, {12, 12, 12, ""}};
    for (const Case& c : cases) {
        std::vector<uint8_t> file = bmp(c.w, c.h, 0xFF, 0, 0);
        NqImage* image = NqImage::CreateFromBytes(file.data(), int32_t(file.size()));
        ASSERT_NE(image, nullptr);
        NqSoftKeyLabel* left = new NqSoftKeyLabel(0); // left aligned
        left->setSize(60 << 16, 16 << 16);
        left->setLabel(c.text, image);
        image->Release();
        NqImageView* v = left->getImageView();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getWidth(), c.shownW << 16) << c.w << "x" << c.h;
        EXPECT_EQ(v->getHeight(), (c.h > 16 ? 16 : c.h) << 16);
        EXPECT_EQ(v->getX(), 1 << 16);
        EXPECT_EQ(v->getY(), ((16 << 16) - v->getHeight()) / 2);
        if (*c.text) {
            EXPECT_EQ(left->getTextX(), (1 + c.shownW + 3) << 16);
        }
        // Drawn: the picture's red where the view stands.
        app_->adoptChildAt(left, 0, 100 << 16);
        uidemo::harness_run(10);
        EXPECT_EQ(pixel(1 + c.shownW / 2, 108), 0xF800) << c.w << "x" << c.h;
        left->setLabel(c.text, nullptr);
        EXPECT_EQ(left->getImageView(), nullptr);
        left->removeFromParent();
    }
}

// A bold label font: the label is measured in the font it is drawn in, so the kept part and its
// dots fit the label in bold too.
TEST_F(Widgets, CutLabelsFitInTheirOwnFontStyle) {
    NqUISkin* skin = NqUISkin::GetCurrent();
    ASSERT_NE(skin, nullptr);
    NqUISkinFont& font = const_cast<NqUISkinFont&>(skin->softKeys().fFonts[0]);
    NqUISkinFont saved = font;
    font.fStyle = NqPaint::kBold_FontStyle;
    NqSoftKeyLabel* left = new NqSoftKeyLabel(0);
    left->setSize(60 << 16, 16 << 16);
    left->setLabel("Preferences and settings");
    NqString shown;
    left->getShownText(&shown);
    ASSERT_TRUE(left->isCropped());
    NqPaint bold, plain;
    bold.setTextSize((font.fSize ? font.fSize : 12) << 16);
    plain.setTextSize((font.fSize ? font.fSize : 12) << 16);
    bold.setFontStyle(NqPaint::kBold_FontStyle);
    ASSERT_GT(bold.measureText("Preferences", 11), plain.measureText("Preferences", 11))
        << "bold is wider";
    EXPECT_LE(bold.measureText(shown.text(), shown.length()), left->getTextWidth());
    EXPECT_LE(left->getTextWidth(), 58 << 16);
    left->Release();
    font = saved;
    NqUISkin::Release(skin);
}

} // namespace

namespace {

// Replies of the grid picker, read back from the reply event.
class PickRecorder : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return false;
        const char* t = e->findString("picked");
        picks.push_back(t ? t : "-1");
        return true;
    }
    std::vector<std::string> picks;
};

TEST_F(Widgets, GridPickerRepliesOnceWithTheCellsText) {
    PickRecorder* rec = new PickRecorder;
    auto reply = [&] { return new NqEvent(kCustom_NqEvent, rec->getSinkID()); };
    // No cells: -1 at once, nothing shown.
    NqGridPicker::Open("", reply(), "picked");
    uidemo::harness_run(10);
    EXPECT_EQ(rec->picks, std::vector<std::string>{"-1"});
    bool isDialog = true;
    EXPECT_EQ(ac_->getTopLayer(&isDialog), app_);
    // A blank shows "SP" and inserts a blank; Cancel answers without the text.
    const char* const texts[] = {"x", " ", "\n"};
    NqGridPicker* model = new NqGridPicker(texts, 3, reply(), "picked");
    EXPECT_STREQ(model->displayText(1), "SP");
    EXPECT_STREQ(model->insertText(1), " ");
    EXPECT_STREQ(model->displayText(2), "LF");
    model->Release(); // an unsent reply goes with it
    NqGridPicker::OpenList(texts, 3, reply(), "picked");
    uidemo::harness_run(10);
    ac_->getTopLayer(&isDialog);
    ASSERT_TRUE(isDialog);
    key(233);
    key(212); // OK
    uidemo::harness_run(10);
    EXPECT_EQ(ac_->getTopLayer(&isDialog), app_); // the layer went after the reply
    NqGridPicker::OpenList(texts, 3, reply(), "picked");
    uidemo::harness_run(10);
    key(213); // Cancel
    uidemo::harness_run(10);
    EXPECT_EQ(rec->picks, (std::vector<std::string>{"-1", " ", "-1"}));
    rec->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace

namespace {

// The two-way scroll indicator between two labels: states by the layer's bits, and its place
// right before the right label's margin.
TEST_F(Widgets, TwoWayIndicatorShowsWhereTheLayerCanScroll) {
    struct Case {
        uint32_t bits;
        int32_t top, bottom;
    };
    // N 0, S 1, n 2, s 3: down only gives n above S.
    const Case cases[] = {{2, 2, 1}, {1, 0, 3}, {3, 0, 1}, {0, 2, 3}, {4 | 8, 2, 3}};
    for (const Case& c : cases) {
        int32_t top, bottom;
        NqSoftKeyView::TwoWayStates(c.bits, &top, &bottom);
        EXPECT_EQ(top, c.top) << c.bits;
        EXPECT_EQ(bottom, c.bottom) << c.bits;
    }
    NqHandsetInfo saved = *nq_handset_Get();
    NqHandsetInfo h = saved;
    h.scrollIndicatorStyle = 1;
    *const_cast<NqHandsetInfo*>(nq_handset_Get()) = h;
    NqSoftKeyView::ReloadSettings();
    auto* bar = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
    bar->setSize(176 << 16, 16 << 16);
    NqRect r;
    bar->getIndicatorRect(&r);
    // Built-in skin: centre size 24 x 16, margins 2: labels of (176 - 4 - 4 - 24) / 2 = 72.
    EXPECT_EQ(bar->getLabelView(1)->getX(), (176 - 2 - 72) << 16);
    EXPECT_EQ(r.right, (176 - 2 - 72 - 2) << 16);
    EXPECT_EQ(r.width(), 24 << 16);
    EXPECT_EQ(r.height(), 16 << 16);
    bar->Release();
    *const_cast<NqHandsetInfo*>(nq_handset_Get()) = saved;
    NqSoftKeyView::ReloadSettings();
    // Without the two-way style there is none.
    bar = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
    bar->setSize(176 << 16, 16 << 16);
    bar->getIndicatorRect(&r);
    EXPECT_TRUE(r.isEmpty());
    bar->Release();
}

} // namespace

namespace {

// A changed indicator state (application status bit 8) redraws the indicator rectangle and
// nothing else, with a scroll-indicator style that shows one; other states and styles go to the
// base view.
TEST_F(Widgets, IndicatorStatusRedrawsTheIndicatorOnly) {
    NqHandsetInfo saved = *nq_handset_Get();
    struct Case {
        uint8_t style;
        uint32_t status;
        bool redrawn;
    };
    const Case cases[] = {{1, 8, true}, {1, 8 | 1, true}, {1, 1, false}, {0, 8, false}};
    for (const Case& c : cases) {
        NqHandsetInfo h = saved;
        h.scrollIndicatorStyle = c.style;
        *const_cast<NqHandsetInfo*>(nq_handset_Get()) = h;
        NqSoftKeyView::ReloadSettings();
        auto* bar = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
        app_->adoptChildAt(bar, 0, 100 << 16);
        bar->setSize(176 << 16, 16 << 16);
        uidemo::harness_run(300);
        repaints();
        NqAppStatusEvent e(c.status, 0);
        EXPECT_EQ(bar->HandleEvent(&e), c.redrawn) << int(c.style) << " " << c.status;
        uidemo::harness_run(300);
        std::vector<std::string> got;
        for (const std::string& l : repaints())
            got.push_back(l.substr(l.find("repaint")));
        NqRect r;
        bar->getIndicatorRect(&r);
        std::vector<std::string> want;
        if (c.redrawn)
            want.push_back("repaint " + std::to_string(r.left >> 16) + " " +
                           std::to_string(100 + (r.top >> 16)) + " " +
                           std::to_string(r.width() >> 16) + " " +
                           std::to_string(r.height() >> 16));
        EXPECT_EQ(got, want) << int(c.style) << " " << c.status;
        bar->removeFromParent();
    }
    *const_cast<NqHandsetInfo*>(nq_handset_Get()) = saved;
    NqSoftKeyView::ReloadSettings();
}

// A label's text is drawn in its font inside the label's text rectangle: a label "OK" differs
// from a blank one there, and nowhere else above the container's own bar (the screen's last 16
// rows), which shows the same keys.
TEST_F(Widgets, LabelTextIsDrawnInItsRectangle) {
    std::vector<uint16_t> frames[2];
    NqRect text;
    const char* labels[2] = {" ", "OK"};
    for (int32_t k = 0; k < 2; k++) {
        auto* bar = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
        app_->adoptChildAt(bar, 0, 100 << 16);
        bar->setSize(176 << 16, bar->getHeight());
        NqSoftKeys* keys = new NqSoftKeys;
        keys->addCommand(1, 0, app_->getSinkID(), labels[k], nullptr, 0);
        app_->setSoftKeys(keys);
        keys->Release();
        app_->invalidate();
        uidemo::harness_run(300);
        // The bar takes its labels when it draws: once more so the frame shows them.
        bar->invalidate();
        uidemo::harness_run(300);
        frames[k].assign(uidemo::harness_pixels(), uidemo::harness_pixels() + 176 * 208);
        NqSoftKeyLabel* label = nullptr;
        for (int32_t i = 0; i < bar->countLabels(); i++)
            if (std::string(bar->getLabelView(i)->getLabel()) == labels[k])
                label = bar->getLabelView(i);
        ASSERT_NE(label, nullptr) << labels[k];
        text.set(label->getX() + label->getTextX(), (100 << 16) + label->getY(),
                 label->getX() + label->getTextX() + label->getTextWidth(),
                 (100 << 16) + label->getY() + label->getHeight());
        bar->removeFromParent();
        app_->setSoftKeys(nullptr);
    }
    int32_t inside = 0, outside = 0;
    for (int32_t y = 0; y < 208 - 16; y++)
        for (int32_t x = 0; x < 176; x++) {
            if (frames[0][size_t(y * 176 + x)] == frames[1][size_t(y * 176 + x)]) continue;
            bool in = (x << 16) >= text.left && (x << 16) < text.right && (y << 16) >= text.top &&
                      (y << 16) < text.bottom;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 5);
    EXPECT_EQ(outside, 0);
}

} // namespace

namespace {

// A slide moves the bar in steps of 100 ms and takes 4 ms per pixel of its largest change: 40
// pixels up take 160 ms, so the second step ends it; a new slide takes over from where the bar
// is.
TEST_F(Widgets, TheBarSlidesToItsTargetInSteps) {
    auto* bar = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
    app_->adoptChildAt(bar, 0, 100 << 16);
    bar->setSize(176 << 16, 16 << 16);
    bar->slideTo(NqPoint{0, 60 << 16}, NqSize{176 << 16, 16 << 16});
    EXPECT_TRUE(bar->isSliding());
    uidemo::harness_run(99);
    EXPECT_EQ(bar->getY(), 100 << 16);
    uidemo::harness_run(1);
    EXPECT_EQ(bar->getY(), 75 << 16); // 100 of 160 ms
    EXPECT_EQ(bar->getHeight(), 16 << 16);
    uidemo::harness_run(100);
    EXPECT_EQ(bar->getY(), 60 << 16);
    EXPECT_FALSE(bar->isSliding());
    uidemo::harness_run(500);
    EXPECT_EQ(bar->getY(), 60 << 16);
    // Wider by 100 pixels and 20 to the right: 400 ms, a quarter after the first step.
    bar->slideTo(NqPoint{20 << 16, 60 << 16}, NqSize{76 << 16, 16 << 16});
    uidemo::harness_run(100);
    EXPECT_EQ(bar->getX(), 5 << 16);
    EXPECT_EQ(bar->getWidth(), 151 << 16);
    bar->slideTo(NqPoint{0, 60 << 16}, NqSize{176 << 16, 16 << 16}); // back, from where it is
    uidemo::harness_run(300);
    EXPECT_EQ(bar->getX(), 0);
    EXPECT_EQ(bar->getWidth(), 176 << 16);
    EXPECT_FALSE(bar->isSliding());
    bar->removeFromParent();
}

// A bar taken out of its parent in the middle of a slide goes with its slide (which holds it):
// the heap has as many blocks as after a bar that never slid.
TEST_F(Widgets, ABarTakenOutMidSlideIsFreed) {
    auto blocks = [] {
        NqHeapStats s;
        NqHeapGetStats(&s);
        return s.usedBlocks;
    };
    auto cycle = [this](bool slide) {
        auto* bar = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
        app_->adoptChildAt(bar, 0, 100 << 16);
        bar->setSize(176 << 16, 16 << 16);
        if (slide) bar->slideTo(NqPoint{0, 60 << 16}, NqSize{176 << 16, 16 << 16});
        uidemo::harness_run(100);
        EXPECT_EQ(bar->isSliding(), slide);
        bar->removeFromParent();
        uidemo::harness_run(500);
    };
    cycle(false);
    uint32_t still = blocks();
    cycle(false);
    ASSERT_EQ(blocks(), still) << "a bar that never slid leaves nothing";
    cycle(true);
    EXPECT_EQ(blocks(), still);
}

} // namespace
