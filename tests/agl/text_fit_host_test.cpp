// Line breaking and the ellipsis fit, in the fixed-width face so that every character of the
// cases has the same advance w.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/graphics/NqTextLineBreak.h"
#include "tests/browser/suite_fixture.h"

namespace {

class NqTextFitTest : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        paint.setFont(NqPaint::FindFont("mono", 0));
        paint.setTextSize(12 << 16);
        NqTextMeasurer m(paint);
        w = m.measureUnichar('a');
        ASSERT_EQ(m.measureUnichar(' '), w);
        ASSERT_EQ(m.measureUnichar('.'), w);
    }
    NqPaint paint;
    hsGFixed w = 0;
};

TEST_F(NqTextFitTest, LineBreakCases) {
    struct {
        const char* text;
        int chars; // the limit in characters (w each)
        uint32_t flags;
        int lineBytes, skipBytes, skipChars, fitBytes;
    } const cases[] = {
        // The word that does not fit moves to the next line; the space is the skip.
        {"hello world", 8, 0, 5, 1, 1, 8},
        // Everything fits.
        {"hello world", 20, 0, 11, 0, 0, 11},
        // A word longer than the line is broken where it stops fitting.
        {"abcdefghij", 4, 0, 4, 0, 0, 4},
        // Not even the first letter fits: nothing, or that letter alone with flag bit 0.
        {"abc", 0, 0, 0, 0, 0, 0},
        {"abc", 0, kNqLineBreakAtLeastOneChar, 1, 0, 0, 1},
        // ... but never a white-space character alone.
        {" abc", 0, kNqLineBreakAtLeastOneChar, 0, 1, 1, 0},
        // CR LF is one terminator of two characters.
        {"ab\r\ncd", 20, 0, 2, 2, 2, 2},
        {"ab\ncd", 20, 0, 2, 1, 1, 2},
        // Trailing spaces before a terminator move into the skip.
        {"ab  \ncd", 20, 0, 2, 3, 3, 4},
        // A break at white space skips all the white space after it.
        {"ab   cd", 3, 0, 2, 3, 3, 3},
        {"", 10, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        NqLineBreakInfo info;
        std::memset(&info, 0x55, sizeof info);
        int32_t len = int32_t(std::strlen(c.text));
        NqTextLineBreak(c.text, len, paint, c.chars * w, c.flags, &info);
        EXPECT_EQ(info.lineBytes, c.lineBytes) << c.text << " / " << c.chars;
        EXPECT_EQ(info.skipBytes, c.skipBytes) << c.text << " / " << c.chars;
        EXPECT_EQ(info.skipChars, c.skipChars) << c.text << " / " << c.chars;
        EXPECT_EQ(info.fitBytes, c.fitBytes) << c.text << " / " << c.chars;
        EXPECT_EQ(info.lineWidth, info.lineChars * w) << c.text;
        EXPECT_EQ(info.skipWidth, info.skipChars * w) << c.text;
        EXPECT_EQ(info.fitWidth, info.fitChars * w) << c.text;
    }
    // Multi-byte characters count once and the bytes as they are.
    NqLineBreakInfo info;
    const char* accents = "\xC3\xA9t\xC3\xA9 x"; // "été x"
    NqTextLineBreak(accents, 8, paint, 4 * w, 0, &info);
    EXPECT_EQ(info.lineBytes, 5);
    EXPECT_EQ(info.lineChars, 3);
    EXPECT_EQ(info.skipBytes, 1);
    // Bad arguments are refused with an empty info.
    new_asserts();
    NqTextLineBreak(nullptr, 3, paint, w, 0, &info);
    NqTextLineBreak("abc", -1, paint, w, 0, &info);
    NqTextLineBreak("abc", 3, paint, -1, 0, &info);
    EXPECT_EQ(new_asserts(), 3u);
    EXPECT_EQ(info.lineBytes, 0);
    EXPECT_EQ(info.fitBytes, 0);
}

TEST_F(NqTextFitTest, EllipsisCases) {
    hsGFixed dots = 3 * w;
    struct {
        const char* text;
        hsGFixed width;
        int bytes;
        hsGFixed offset, total;
    } const cases[] = {
        {"abc", 10 * w, 3, 0, 3 * w},
        // "abc..." fits, "abc d..." does not: the space before the cut goes too.
        {"abc def", 6 * w + w / 2, 3, 3 * w, 6 * w},
        {"abcdefgh", 5 * w, 2, 2 * w, 2 * w + dots},
        // Narrower than the dots: nothing but the dots.
        {"abcdefgh", 2 * w, 0, 0, dots},
        {"abcdefgh", 3 * w, 0, 0, dots},
    };
    for (const auto& c : cases) {
        hsGFixed offset = -1, total = -1;
        int32_t n = NqTextFitEllipsis(c.text, int32_t(std::strlen(c.text)), paint, c.width, &offset,
                                      &total);
        EXPECT_EQ(n, c.bytes) << c.text << " in " << c.width;
        EXPECT_EQ(offset, c.offset) << c.text;
        EXPECT_EQ(total, c.total) << c.text;
        EXPECT_LE(total, c.width > dots ? c.width : dots) << c.text;
    }
}

} // namespace
