// The emoticon draw helper, the text view with emoticons, the title bar and the input-status
// indicator on uidemo's host loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/emoticon/NqEmotDrawHelper.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/NqTextInputStatusWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/NqTitleBarView.h"
#include "tests/browser/emoticon/emot_fixture.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// A picture of w x h pixels that may say it animates.
class TestImage : public NqImage {
  public:
    TestImage(int32_t w, int32_t h, bool animated) {
        setSize({w << 16, h << 16});
        if (animated) setDuration(400);
    }
    int32_t drawImage(NqCanvas* canvas, const NqPaint&, bool) override {
        NqRect r = {0, 0, fSize.width, fSize.height};
        canvas->drawRect(r, 0xFFFF0000);
        return kResultDone;
    }
    int32_t load(NqMID*) override { return kResultDone; }
    // With frames: a new frame every 100 ms of the animation's time.
    bool seekTo(uint32_t ms, uint32_t* nextDelay) override {
        if (!fFramed) return false;
        int32_t frame = int32_t(ms / 100);
        if (frame != fFrame) {
            fFrame = frame;
            return true;
        }
        *nextDelay = 100 - ms % 100;
        return false;
    }
    bool fFramed = false;
    int32_t fFrame = 0;
};

struct Factory {
    int32_t calls = 0;
    uint8_t points = 0;
    bool animated = false;
    bool framed = false;
    NqUnicodeImageInfo info{12, 12, 0, 0, 0};
};

NqImage* make_image(void* data, uint32_t, uint8_t points, NqUnicodeImageInfo* info) {
    auto* f = static_cast<Factory*>(data);
    f->calls++, f->points = points;
    *info = f->info;
    auto* image = new TestImage(12, 12, f->animated);
    image->fFramed = f->framed;
    return image;
}

class Widgets : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        uidemo::harness_run(10);
        uidemo::harness_log().clear();
        bitmap_.setConfig(NqBitmap::kRGB16Config, 176, 100);
        bitmap_.allocPixels(kNqMemSeverityFatal);
        canvas_ = new NqCanvas(&bitmap_);
    }
    void TearDown() override {
        delete canvas_;
        bitmap_.freePixels();
        NqUnicodeImage::Unregister(make_image, NqUnicodeImage(0xE100, 0xE1FF));
        ViewSuite::TearDown();
    }
    void registerFactory() {
        ASSERT_TRUE(NqUnicodeImage::Register(&factory_, make_image, NqUnicodeImage(0xE100, 0xE1FF)));
    }
    NqPaint paint(int32_t points) {
        NqPaint p;
        p.setTextSize(points << 16);
        return p;
    }
    Factory factory_;
    NqBitmap bitmap_;
    NqCanvas* canvas_ = nullptr;
};

TEST_F(Widgets, AnAnimatedEmoticonDrawnTwiceIsInvalidatedOverTheUnionOnce) {
    registerFactory();
    factory_.animated = true;
    NqEmotDrawHelper* helper = new NqEmotDrawHelper(0, app_);
    NqPaint p = paint(12);
    ASSERT_TRUE(helper->drawGlyph(canvas_, p, 0xE101, 10 << 16, 30 << 16, 0));
    ASSERT_TRUE(helper->drawGlyph(canvas_, p, 0xE101, 40 << 16, 50 << 16, 0));
    EXPECT_EQ(factory_.calls, 1); // one handler per code point
    NqEmotImageHandler* h = helper->handlerFor(0xE101);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isPlaying());
    // The picture's bottom sits on the baseline: tops 30 - 12 and 50 - 12.
    const NqRect& d = h->dirty();
    EXPECT_EQ(d.left, 10 << 16);
    EXPECT_EQ(d.top, 18 << 16);
    EXPECT_EQ(d.right, 52 << 16);
    EXPECT_EQ(d.bottom, 50 << 16);
    uidemo::harness_run(10);
    repaints();
    h->frameChanged(h->getImage());
    uidemo::harness_run(100);
    std::vector<std::string> r = repaints();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(h->dirty().right, 0); // emptied until the next draw collects it again
    // A still image never asks for a repaint.
    factory_.animated = false;
    ASSERT_TRUE(helper->drawGlyph(canvas_, p, 0xE102, 10 << 16, 30 << 16, 0));
    NqEmotImageHandler* still = helper->handlerFor(0xE102);
    EXPECT_FALSE(still->isPlaying());
    EXPECT_EQ(still->dirty().right, 0);
    still->frameChanged(still->getImage());
    uidemo::harness_run(100);
    EXPECT_TRUE(repaints().empty());
    // No image: nothing drawn, no handler.
    EXPECT_FALSE(helper->drawGlyph(canvas_, p, 0xE300, 0, 0, 0));
    EXPECT_EQ(helper->countHandlers(), 2);
    helper->Release();
}

// The picture's own frames drive the invalidation: each new frame repaints the union of the
// places drawn since the last one, and a picture not drawn again asks for nothing more.
TEST_F(Widgets, AnAnimatedEmoticonInvalidatesOnItsOwnFrames) {
    registerFactory();
    factory_.animated = true;
    factory_.framed = true;
    NqEmotDrawHelper* helper = new NqEmotDrawHelper(0, app_);
    NqPaint p = paint(12);
    ASSERT_TRUE(helper->drawGlyph(canvas_, p, 0xE101, 10 << 16, 30 << 16, 0));
    ASSERT_TRUE(helper->drawGlyph(canvas_, p, 0xE101, 40 << 16, 50 << 16, 0));
    uidemo::harness_run(0);
    repaints();
    uidemo::harness_run(150);
    std::vector<std::string> r = repaints();
    ASSERT_EQ(r.size(), 1u) << "one repaint for the new frame";
    // On the screen: where the app is, the union of both places, 42 x 32 pixels.
    int32_t x0, y0, w, h;
    ASSERT_EQ(sscanf(r[0].substr(r[0].find(" repaint ")).c_str(), " repaint %d %d %d %d", &x0, &y0,
                     &w, &h), 4) << r[0];
    EXPECT_EQ(w, 42);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(helper->handlerFor(0xE101)->dirty().right, 0);
    // Not drawn again: no more repaints however long the clock runs.
    uidemo::harness_run(1000);
    EXPECT_TRUE(repaints().empty());
    // Drawn again at one place: the next frame repaints that place alone.
    ASSERT_TRUE(helper->drawGlyph(canvas_, p, 0xE101, 60 << 16, 30 << 16, 0));
    uidemo::harness_run(150);
    r = repaints();
    ASSERT_EQ(r.size(), 1u);
    int32_t x1, y1;
    ASSERT_EQ(sscanf(r[0].substr(r[0].find(" repaint ")).c_str(), " repaint %d %d %d %d", &x1, &y1,
                     &w, &h), 4) << r[0];
    EXPECT_EQ(x1 - x0, 50);
    EXPECT_EQ(y1, y0);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 12);
    helper->Release();
    // Gone with its helper: its pending frame changes nothing.
    uidemo::harness_run(1000);
    EXPECT_TRUE(repaints().empty());
}

TEST_F(Widgets, PicturesScaleToTheTextSizeUnlessFixedAndClearMakesNewOnes) {
    registerFactory();
    struct Case {
        int32_t points;
        uint8_t flags;
        int32_t width;
    } cases[] = {{24, 0, 24}, {12, 0, 12}, {24, NqUnicodeImageInfo::kFixedSize_Flag, 12}};
    for (const Case& c : cases) {
        factory_.info = {12, 12, 0, 0, c.flags};
        NqEmotDrawHelper helper;
        ASSERT_TRUE(helper.drawGlyph(canvas_, paint(c.points), 0xE110, 0, 40 << 16, 0));
        const NqRect& r = helper.handlerFor(0xE110)->lastPlace();
        EXPECT_EQ(r.right - r.left, c.width << 16) << c.points;
        EXPECT_EQ(r.bottom - r.top, c.width << 16) << c.points;
        EXPECT_EQ(factory_.points, c.points) << c.points;
    }
    NqEmotDrawHelper helper;
    int32_t calls = factory_.calls;
    helper.drawGlyph(canvas_, paint(12), 0xE111, 0, 40 << 16, 0);
    helper.drawGlyph(canvas_, paint(16), 0xE111, 0, 40 << 16, 0);
    EXPECT_EQ(factory_.calls, calls + 1);
    helper.clear();
    EXPECT_EQ(helper.countHandlers(), 0);
    helper.drawGlyph(canvas_, paint(16), 0xE111, 0, 40 << 16, 0);
    EXPECT_EQ(factory_.calls, calls + 2);
    EXPECT_EQ(factory_.points, 16); // the new image is made at the current text size
}

TEST_F(Widgets, TextViewsConvertEmoticonsAndGiveTheTextBack) {
    NqEmotMgr* set = NqEmotMgr::GetCurrent();
    ASSERT_NE(set, nullptr);
    uint32_t first, last;
    set->getRange(&first, &last);
    ASSERT_NE(first, 0u);
    set->Release();
    NqTextView* v = NqTextView::Create(NqView::kVisible_Flag);
    v->setBoundsPixels(0, 20, 176, 60);
    app_->adoptChild(v, -1);
    v->setText("ok :) fine", 1);
    NqString smile;
    smile.appendUnichar(NqUnichar(first));
    EXPECT_EQ(std::string(v->text()), "ok " + std::string(smile.text()) + " fine");
    NqString back;
    EXPECT_EQ(v->getText(&back), 11);
    EXPECT_STREQ(back.text(), "ok :-) fine"); // the first equivalent
    // Without the filter the text stays as given.
    v->setText("ok :) fine", 0);
    EXPECT_STREQ(v->text(), "ok :) fine");
    uidemo::harness_run(100);
    repaints();
    // The same text again does not repaint.
    v->setText("ok :) fine", 0);
    uidemo::harness_run(100);
    EXPECT_TRUE(repaints().empty());
    v->setText("ok :( fine", 0);
    uidemo::harness_run(100);
    EXPECT_FALSE(repaints().empty());
}

TEST_F(Widgets, TextViewMarkupSetsFlagsAnchorAndConvertsEmoticons) {
    const char* markup = "<text wrap-text='true' crop-text='yes' text-anchor='end' "
                         "convert-emoticons='true' back-color='#FF0000'>hi :-)</text>";
    NqRODom dom(markup, int32_t(strlen(markup)), nullptr, false);
    ASSERT_TRUE(dom.valid());
    NqTextView* v = NqTextView::Create(NqView::kVisible_Flag);
    v->inflate(&dom, dom.getRootNode());
    EXPECT_EQ(v->getFlags(), uint32_t(NqTextView::kWrap_Flag)); // "yes" is not true
    EXPECT_EQ(v->getTextAlign(), NqTextView::kEnd_Align);
    EXPECT_EQ(v->getBackColor(), 0xFFFF0000u);
    EXPECT_EQ(v->getFilter(), 1);
    EXPECT_NE(std::string(v->text()), "hi :-)"); // converted
    NqString back;
    v->getText(&back);
    EXPECT_STREQ(back.text(), "hi :-)");
    v->Release();
}

TEST_F(Widgets, LinesFollowLineBreaksWithoutWrapAndOneLineUntilAWidth) {
    NqTextView* v = NqTextView::Create(NqView::kVisible_Flag);
    v->setMargins(0, 0);
    v->setText("one two three four five six seven\neight", 0);
    v->setSize(40 << 16, 40 << 16);
    EXPECT_EQ(v->countLines(), 2);
    v->setSize(0, 40 << 16);
    v->setWrap(true);
    EXPECT_EQ(v->countLines(), 1); // width 0: the whole text is one line until a width comes
    v->setSize(40 << 16, 40 << 16);
    EXPECT_GT(v->countLines(), 3);
    v->Release();
}

TEST_F(Widgets, AnEmptyTitleCollapsesTheTitleBar) {
    NqTitleBarView* bar = NqTitleBarView::Create(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getHeight(), 0);
    bar->setTitle("Demo");
    EXPECT_EQ(bar->getHeight(), bar->barHeight());
    EXPECT_GT(bar->barHeight(), 0);
    // The children come when the bar is first shown, once.
    EXPECT_EQ(bar->getTextView(), nullptr);
    EXPECT_EQ(bar->getStatusView(), nullptr);
    EXPECT_EQ(bar->countChildren(), 0);
    bar->AddRef();
    app_->adoptChild(bar, -1);
    ASSERT_NE(bar->getTextView(), nullptr);
    ASSERT_NE(bar->getStatusView(), nullptr);
    EXPECT_EQ(bar->countChildren(), 2);
    NqString text;
    bar->getTextView()->getText(&text);
    EXPECT_STREQ(text.text(), "Demo");
    NqTextView* first = bar->getTextView();
    bar->setVisible(false);
    bar->setVisible(true);
    EXPECT_EQ(bar->getTextView(), first);
    EXPECT_EQ(bar->countChildren(), 2);
    bar->removeFromParent();
    bar->setTitle("");
    EXPECT_EQ(bar->getHeight(), 0);
    NqSize pref, avail = {176 << 16, 0};
    ASSERT_TRUE(bar->getPreferredSize(&pref, &avail));
    EXPECT_EQ(pref.fWidth, 176 << 16);
    EXPECT_EQ(pref.fHeight, bar->barHeight());
    bar->Release();
    // The application's container has the real title bar, following the title.
    NqView* title = ac_->getTitleView();
    app_->setTitle("");
    uidemo::harness_run(50);
    EXPECT_EQ(title->getHeight(), 0);
    app_->setTitle("Hello");
    uidemo::harness_run(50);
    EXPECT_GT(title->getHeight(), 0);
}

TEST_F(Widgets, TheIndicatorHidesForModesWithoutALabelAndCasesItsLabel) {
    NqTextInputStatusWidget* w = NqTextInputStatusWidget::Create(0);
    struct Case {
        int32_t mode, inputCase;
        bool visible;
        const char* label;
    } cases[] = {
        {4, 0, false, ""},   // symbols: no label
        {1, 0, true, "ABC"}, // upper case
        {1, 1, true, "Abc"}, // capitalise next
        {1, 2, true, "abc"},
        {2, 0, true, "123"}, // case does not apply to digits
        {5, 2, false, ""},
        {0, 2, false, ""},
    };
    for (const Case& c : cases) {
        w->refresh(c.mode, c.inputCase);
        EXPECT_EQ(w->isVisible(), c.visible) << c.mode << " " << c.inputCase;
        NqString label;
        w->getLabel(&label);
        EXPECT_STREQ(label.text(), c.label) << c.mode << " " << c.inputCase;
    }
    NqSize size;
    ASSERT_TRUE(w->getPreferredSize(&size, nullptr));
    EXPECT_EQ(size.fWidth, 45 << 16);
    EXPECT_EQ(size.fHeight, 14 << 16);
    w->Release();
}

} // namespace
