// The text picture of a picker cell: its size over the alternatives, the status of a text of
// several, and the timing of the word changes.
#include <gtest/gtest.h>

#include <string>

#include "browser/framework/emoticon/NqEmotTextImage.h"
#include "tests/browser/suite_fixture.h"

namespace {

using TextImage = Suite;

std::string word(const NqEmotTextImage& image) {
    int32_t n;
    const char* w = image.currentWord(&n);
    return std::string(w, size_t(n));
}

TEST_F(TextImage, TwoWordsTakeTheWiderSizeAndTakeTurnsEvery500Ms) {
    NqPaint paint;
    paint.setTextSize(12 << 16);
    auto* image = new NqEmotTextImage("i WWWW", paint);
    int32_t w = 0;
    ASSERT_TRUE(image->getWidth(&w));
    EXPECT_EQ(w, paint.measureText("WWWW", 4));
    EXPECT_EQ(image->status(), NqEmotTextImage::kAnimatedStatus);
    EXPECT_EQ(word(*image), "i"); // the first frame shows the first word
    struct Step {
        uint32_t now;
        int32_t changed;
        uint32_t delay;
        const char* word;
    } steps[] = {
        {100, 0, 400, "i"},    // nothing yet: 400 ms to go
        {450, 0, 50, "i"},
        {501, 1, 500, "WWWW"}, // the word changes
        {601, 0, 400, "WWWW"}, // 100 and 450 ms after the change
        {951, 0, 50, "WWWW"},
        {1002, 1, 499, "i"},   // after the last word the first again
    };
    for (const Step& s : steps) {
        uint32_t delay = 0;
        EXPECT_EQ(image->frameStep(s.now, &delay), s.changed) << s.now;
        EXPECT_EQ(delay, s.delay) << s.now;
        EXPECT_EQ(word(*image), s.word) << s.now;
    }
    image->Release();
}

TEST_F(TextImage, OneWordStaysAndAnEmptyTextIsOnePixel) {
    NqPaint paint;
    auto* one = new NqEmotTextImage(":-)", paint);
    EXPECT_EQ(one->status(), 0);
    EXPECT_EQ(word(*one), ":-)");
    uint32_t delay;
    one->frameStep(600, &delay);
    EXPECT_EQ(word(*one), ":-)");
    one->Release();
    auto* empty = new NqEmotTextImage("", paint);
    NqImageSize size;
    ASSERT_TRUE(empty->getSize(&size));
    EXPECT_EQ(size.width, 0x10000);
    EXPECT_EQ(size.height, 0x10000);
    empty->Release();
}

} // namespace
