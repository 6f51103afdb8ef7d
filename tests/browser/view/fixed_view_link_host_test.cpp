// The fixed view link over a layout of named text and image views: binding by name with a
// column left out, rows shown, -1 and rows past the count, the selection followed by widget
// events, and the fades of animated images restarted on a new row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/animate/NqAnimate.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/view/widget/NqFixedViewLink.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/widgets/NqTextView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// A 2 x 2 24-bit BMP of one colour.
std::vector<uint8_t> bmp(uint8_t r, uint8_t g, uint8_t b) {
    const int32_t w = 2, h = 2, row = 8;
    std::vector<uint8_t> f(size_t(54 + row * h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    f[26] = 1;
    f[28] = 24;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            size_t at = size_t(54 + y * row + x * 3);
            f[at] = b;
            f[at + 1] = g;
            f[at + 2] = r;
        }
    return f;
}

// Three text columns ("T<column>:<row>") and one image column over three rows; row 1 has no
// image.
class Rows : public NqDataSource {
  public:
    int32_t getRowCount() override { return 3; }
    int32_t getFieldCount(int32_t kind) override {
        return kind == kStringFields ? 3 : kind == kImageFields ? 1 : 0;
    }
    bool getString(NqString* out, int32_t number, int32_t row) override {
        std::string s = "T" + std::to_string(number) + ":" + std::to_string(row);
        out->set(s.c_str());
        return true;
    }
    NqImage* getImage(int32_t number, int32_t row) override {
        if (number != 0 || row == 1) return nullptr;
        std::vector<uint8_t> b = bmp(row == 0 ? 255 : 0, 0, row == 2 ? 255 : 0);
        return NqImage::CreateFromBytes(b.data(), int32_t(b.size()));
    }
};

class FixedViewLink : public ViewSuite {
  protected:
    // Text views for columns 0 and 2 (none named for column 1) and one image view.
    void layout(bool animate) {
        launch();
        pane_ = new NqView(NqView::kVisible_Flag);
        pane_->setSize(176 << 16, 100 << 16);
        app_->adoptChildAt(pane_, 0, 0);
        for (int32_t column : {0, 2}) {
            NqTextView* t = NqTextView::Create(0);
            t->SetProperty(("static-text-" + std::to_string(column)).c_str(), column);
            t->setSize(80 << 16, 16 << 16);
            pane_->adoptChildAt(t, 0, column * (20 << 16));
            texts_[column] = t;
        }
        image_ = new NqImageView(NqView::kVisible_Flag);
        image_->SetProperty("static-image-0", 0);
        if (animate) image_->SetProperty("animate", 1);
        image_->setSize(20 << 16, 20 << 16);
        pane_->adoptChildAt(image_, 100 << 16, 0);
        source_ = new Rows;
    }
    void TearDown() override {
        if (source_) source_->Release();
        ViewSuite::TearDown();
    }
    std::string text(int32_t column) { return texts_[column]->text(); }

    NqView* pane_ = nullptr;
    NqTextView* texts_[3] = {};
    NqImageView* image_ = nullptr;
    Rows* source_ = nullptr;
};

TEST_F(FixedViewLink, BindsNamedViewsAndShowsRows) {
    layout(false);
    auto* link = new NqFixedViewLink;
    link->setDataSource(source_);
    EXPECT_EQ(link->textSlots(), 3);
    EXPECT_EQ(link->imageSlots(), 1);
    EXPECT_EQ(link->getRow(), -1);
    EXPECT_EQ(link->bindViews(pane_), 3) << "two text views and the image view";
    EXPECT_EQ(link->textView(0), texts_[0]);
    EXPECT_EQ(link->textView(1), nullptr) << "no view named for column 1";
    EXPECT_EQ(link->textView(2), texts_[2]);
    EXPECT_EQ(link->imageView(0), image_);
    EXPECT_EQ(image_->getPreview(), 1);
    EXPECT_EQ(image_->getFit(), 2) << "not auto-sized";
    EXPECT_EQ(link->animator(0), nullptr) << "not animated";
    struct Case {
        int32_t row;
        const char* col0;
        const char* col2;
        bool image;
    };
    const Case cases[] = {
        {0, "T0:0", "T2:0", true}, {1, "T0:1", "T2:1", false}, {2, "T0:2", "T2:2", true},
        {-1, "", "", false},       {3, "", "", false},         {0, "T0:0", "T2:0", true},
        {70000, "", "", false},    {-5, "", "", false},
    };
    for (const Case& c : cases) {
        link->update(c.row);
        EXPECT_EQ(link->getRow(), c.row);
        EXPECT_EQ(text(0), c.col0) << c.row;
        EXPECT_EQ(text(2), c.col2) << c.row;
        EXPECT_EQ(image_->getImage() != nullptr, c.image) << c.row;
    }
    link->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FixedViewLink, FollowsTheSelectionAndPassesEventsOn) {
    layout(false);
    auto* link = new NqFixedViewLink;
    link->setDataSource(source_);
    link->bindViews(pane_);
    struct Case {
        int32_t kind, index;
        int32_t row; // the link's row after the event
    };
    const Case cases[] = {
        {NqWidgetEvent::kSelectionChanged, 2, 2},
        {NqWidgetEvent::kChecked, 1, 1},
        {NqWidgetEvent::kClicked, 0, 1}, // not followed
        {NqWidgetEvent::kChosen, 0, 1},  // not followed
        {NqWidgetEvent::kSelectionChanged, -1, -1},
    };
    for (const Case& c : cases) {
        NqWidgetEvent e(c.kind, 0, c.index, link->getSinkID());
        link->HandleEvent(&e);
        EXPECT_EQ(link->getRow(), c.row) << c.kind << " " << c.index;
    }
    EXPECT_EQ(text(0), "");
    link->Release();
}

TEST_F(FixedViewLink, AnimatedImagesFadeInAgainOnEveryNewImage) {
    layout(true);
    image_->SetProperty("auto-size", 1);
    auto* link = new NqFixedViewLink;
    link->setDataSource(source_);
    ASSERT_EQ(link->bindViews(pane_), 3);
    EXPECT_EQ(image_->getFit(), 0) << "auto-sized";
    NqFadeAnimate* fade = link->animator(0);
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->isRunning());
    EXPECT_EQ(fade->getDuration(), 500);
    EXPECT_TRUE(image_->isPlaying());
    EXPECT_TRUE(image_->isLooping());
    uidemo::harness_run(600);
    EXPECT_FALSE(fade->isRunning());
    EXPECT_EQ(fade->getAlpha(), 160);
    // A row with an image restarts the fade from 0; one without leaves it.
    link->update(0);
    EXPECT_TRUE(fade->isRunning());
    uidemo::harness_run(250);
    EXPECT_GT(fade->getAlpha(), 0);
    EXPECT_LT(fade->getAlpha(), 160);
    link->update(2);
    EXPECT_TRUE(fade->isRunning());
    uidemo::harness_run(20);
    EXPECT_LT(fade->getAlpha(), 40) << "started again from 0";
    uidemo::harness_run(600);
    link->update(1);
    EXPECT_FALSE(fade->isRunning()) << "no image: no fade";
    EXPECT_EQ(image_->getImage(), nullptr);
    link->update(0);
    link->Release(); // stops the running fade and releases it
    uidemo::harness_run(600);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
