// The line manager: breaking at blanks and line breaks for the width, long words broken at the
// width, CR LF as one break with the empty line after a final break, justification, the line of
// an offset with each affinity, hits past a wrapped line's end, caret points, empty text, the
// table freed by an out-of-memory exception during layout.
#include <gtest/gtest.h>

#include "tests/browser/textedit/te_fixture.h"

namespace {

class LineMgr : public EngineSuite {};

// Each case: the text, the width in advances of a sample text plus a fraction of a pixel, the
// expected lines joined by "|" and their skips.
struct BreakCase {
    const char* name;
    const char* text;
    const char* widthOf; // the width is this text's advance plus widthExtra pixels
    double widthExtra;
    const char* lines;
    std::vector<int32_t> skips;
};

TEST_F(LineMgr, BreaksTable) {
    const BreakCase kCases[] = {
        {"a b in a width that holds a and a blank", "a b", "a ", 0.5, "a |b", {0, 0}},
        {"a word longer than the width breaks at the width",
         "abcdefgh",
         "abc",
         0.5,
         "abc|def|gh",
         {0, 0, 0}},
        {"a single character wider than the width is a line", "WWW", "", 1.0, "W|W|W", {0, 0, 0}},
        {"a line feed and a carriage return end lines",
         "ab\ncd\ref",
         "abcdefgh",
         0,
         "ab|cd|ef",
         {2, 2, 0}},
        {"CR LF is one break of 4 bytes, then an empty last line",
         "ab\r\n",
         "abcd",
         0,
         "ab|",
         {4, 2}},
        {"blanks past the width stay on the line", "ab    cd", "ab ", 0.5, "ab    |cd", {0, 0}},
        {"the break after overflowing blanks ends their line",
         "ab   \ncd",
         "ab ",
         0.5,
         "ab   |cd",
         {2, 0}},
        {"the last blank before the overflow breaks",
         "aa bb cc",
         "aa bb",
         0.5,
         "aa bb |cc",
         {0, 0}},
        {"a lone line feed gives two empty lines", "\n", "a", 0, "|", {2, 2}},
    };
    for (const BreakCase& c : kCases) {
        SCOPED_TRACE(c.name);
        set_text(c.text);
        set_width(advance(c.widthOf) + hsGFixed(c.widthExtra * 65536));
        EXPECT_EQ(line_texts(), c.lines);
        std::vector<int32_t> skips;
        for (const Line& l : lines())
            skips.push_back(l.skip);
        EXPECT_EQ(skips, c.skips);
    }
}

TEST_F(LineMgr, VisibleWidthLeavesTrailingBlanksOut) {
    set_text("a b");
    set_width(advance("a ") + (1 << 15));
    std::vector<Line> l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].width, advance("a "));
    EXPECT_EQ(l[0].visible, advance("a"));
    EXPECT_EQ(l[1].visible, advance("b"));
    EXPECT_EQ(te->Lines().TotalHeight(), 2 * (te->Lines().Ascent() + te->Lines().Descent()));
}

TEST_F(LineMgr, JustifiesAllButLastLinesAndLinesEndingInABreak) {
    set_text("aa bb cc dd\nee ff gg");
    hsGFixed wrap = advance("aa bb c");
    set_width(wrap);
    te->SetAlignment(hsGTextEdit::kJustified);
    EXPECT_EQ(line_texts(), "aa bb |cc dd|ee ff |gg");
    std::vector<Line> l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_TRUE(l[0].flags & hsGTELineMgr::kJustified_Flag);
    EXPECT_FALSE(l[1].flags & hsGTELineMgr::kJustified_Flag) << "ends in a line feed";
    EXPECT_TRUE(l[2].flags & hsGTELineMgr::kJustified_Flag);
    EXPECT_FALSE(l[3].flags & hsGTELineMgr::kJustified_Flag) << "the last line";
    // One gap inside "aa bb ": the visible width grows to the wrap width (less the remainder).
    EXPECT_LE(wrap - l[0].visible, 1);
    EXPECT_GE(wrap - l[0].visible, 0);
    EXPECT_EQ(l[1].visible, advance("cc dd"));
    // Switching justification off lays out again.
    te->SetAlignment(0);
    EXPECT_FALSE(lines()[0].flags & hsGTELineMgr::kJustified_Flag);
}

TEST_F(LineMgr, HitPastAWrappedLinesEndTakesAffinity2) {
    set_text("aa bb cc");
    set_width(advance("aa bb") + (1 << 15));
    ASSERT_EQ(line_texts(), "aa bb |cc");
    int32_t charOffset = -1;
    hsGFixed y = te->Lines().Ascent() / 2; // inside line 0
    int32_t at = te->Lines().HitTest(advance("aa bb  ") + (20 << 16), y, &charOffset);
    EXPECT_EQ(at, 12); // after "aa bb "
    EXPECT_EQ(charOffset, 10);
    EXPECT_EQ(te->Lines().Affinity(), hsGTELineMgr::kPrevLine_Affinity);
    EXPECT_EQ(te->LineForOffset(at, hsGTELineMgr::kPrevLine_Affinity), 0);
    EXPECT_EQ(te->LineForOffset(at, hsGTELineMgr::kNextLine_Affinity), 1);
    EXPECT_EQ(te->LineForOffset(at, 0), 0) << "the current affinity is the hit's";
    // Inside a glyph: before it in its left half, after it in its right half.
    hsGFixed a = advance("a");
    EXPECT_EQ(te->Lines().HitTest(a / 4, y, &charOffset), 0);
    EXPECT_EQ(te->Lines().HitTest(a * 3 / 4, y, &charOffset), 2);
    EXPECT_EQ(charOffset, 0);
    EXPECT_EQ(te->Lines().Affinity(), hsGTELineMgr::kNextLine_Affinity);
    // Below the last line: the end of the text; above the first: 0.
    EXPECT_EQ(te->Lines().HitTest(0, 1000 << 16, nullptr), 16);
    EXPECT_EQ(te->Lines().HitTest(50 << 16, -1, nullptr), 0);
}

TEST_F(LineMgr, LineForOffsetByAffinity) {
    set_text("ab\ncd ef");
    set_width(advance("cd ") + (1 << 15));
    ASSERT_EQ(line_texts(), "ab|cd |ef");
    struct {
        int32_t offset, affinity, line;
    } kCases[] = {
        {0, 1, 0},  {4, 1, 0},  {4, 2, 0},  // before the line feed: line 0 either way
        {6, 1, 1},  {6, 2, 1},              // after it: the next line's start
        {12, 1, 2}, {12, 2, 1},             // the wrapped boundary follows the affinity
        {16, 1, 2}, {16, 2, 2}, {99, 1, 2}, // the end and beyond: the last line
    };
    for (auto& c : kCases)
        EXPECT_EQ(te->LineForOffset(c.offset, c.affinity), c.line)
            << "offset " << c.offset << " affinity " << c.affinity;
}

TEST_F(LineMgr, CaretPoints) {
    set_text("ab cd");
    set_width(advance("ab ") + (1 << 15));
    hsGTELineMgr& m = te->Lines();
    hsGPoint p;
    hsGFixed a, d, w;
    m.CaretPoint(4, &p, &a, &d, &w, hsGTELineMgr::kNextLine_Affinity);
    EXPECT_EQ(p.x, advance("ab"));
    EXPECT_EQ(p.y, m.Ascent());
    EXPECT_EQ(w, advance(" "));
    // The wrapped boundary: the next line's start, or the end of the line with an explicit 2.
    m.CaretPoint(6, &p, nullptr, nullptr, nullptr, hsGTELineMgr::kNextLine_Affinity);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 2 * m.Ascent() + m.Descent());
    m.CaretPoint(6, &p, nullptr, nullptr, &w, hsGTELineMgr::kPrevLine_Affinity);
    EXPECT_EQ(p.x, advance("ab "));
    EXPECT_EQ(p.y, m.Ascent());
    // At the end of the text: no character after the caret, 5 pixels.
    m.CaretPoint(10, &p, nullptr, nullptr, &w, 0);
    EXPECT_EQ(w, 5 << 16);
    EXPECT_EQ(p.x, advance("cd"));
}

TEST_F(LineMgr, EmptyText) {
    set_width(100 << 16);
    EXPECT_EQ(te->CountLines(), 0);
    int32_t start = -1;
    hsGPoint p = {-1, -1};
    hsGFixed width = -1;
    EXPECT_EQ(te->GetLineInfo(0, &start, &p, &width), 0);
    hsGFixed top;
    te->DefaultStyle()->FontMetrics(&top, nullptr);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, -top);
    EXPECT_EQ(width, 0);
    int32_t s = -1, e = -1;
    EXPECT_FALSE(te->FindWord(0, &s, &e));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(te->Lines().HitTest(10 << 16, 10 << 16, nullptr), 0);
    EXPECT_EQ(te->Lines().LineAlign(0), -1);
    // A width of 0 lays out nothing either.
    set_text("abc");
    set_width(0);
    EXPECT_EQ(te->CountLines(), 0);
}

TEST_F(LineMgr, OutOfMemoryDuringLayoutLeavesNoTable) {
    set_text("abc def ghi");
    set_width(advance("abc") + (1 << 15));
    ASSERT_EQ(te->CountLines(), 3);
    te->InvalidateLayout();
    // A paint whose width measurement throws: the default style's glyph strike cannot be had.
    struct Throwing : hsGTEStyle {
        hsGTEStyle* Clone() const override { return new Throwing(); }
        void FontMetrics(hsGFixed*, hsGFixed*) override { NqThrow("S32", 1); }
    };
    Throwing style;
    te->SetDefaultStyle(&style);
    EXPECT_EQ(thrown_by([&] { te->CountLines(); }), 1);
    EXPECT_FALSE(te->Lines().IsDirty());
    EXPECT_EQ(te->CountLines(), 0) << "the table was freed";
    hsGTEStyle plain;
    plain.Paint().SetTextSize(10 << 16);
    te->SetDefaultStyle(&plain);
    EXPECT_EQ(te->CountLines(), 3) << "the next layout rebuilds it";
}

} // namespace
