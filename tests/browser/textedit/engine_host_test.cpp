// The text-edit engine: TypeChar with its affinities, deletes from offset 0 adopting the first
// run's style, the pending style, MoveCaret's moves and deletions, words, byte offsets clamped to
// whole characters inside the text, UTF-8 out, style runs, line spacing, and text, caret and
// selection drawn on a raster device.
#include <gtest/gtest.h>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/browser/textedit/te_fixture.h"

namespace {

class Engine : public EngineSuite {
  protected:
    hsGTEStyle* red() {
        auto* s = new hsGTEStyle();
        s->Paint().SetColor(hsGColor{0xFFFF, 0xFFFF, 0, 0});
        return s;
    }
    bool is_red(hsGTEStyle* s) {
        return s && s->Paint().GetColor().r == 0xFFFF && s->Paint().GetColor().g == 0;
    }
    void select(int32_t a, int32_t e) { te->SetSelection(a, e); }
    std::pair<int32_t, int32_t> selection() {
        int32_t a, e;
        te->GetSelection(&a, &e);
        return {a, e};
    }
};

TEST_F(Engine, TypeCharControlsAndAffinity) {
    te->TypeChar(10);
    te->TypeChar(9);
    EXPECT_EQ(te->Length(), 0) << "characters below 32 but 13 insert nothing";
    te->TypeChar('a');
    EXPECT_EQ(te->Lines().Affinity(), hsGTELineMgr::kPrevLine_Affinity);
    te->TypeChar(13);
    EXPECT_EQ(text(), "a\r");
    EXPECT_EQ(te->Lines().Affinity(), hsGTELineMgr::kNextLine_Affinity);
    EXPECT_EQ(selection(), std::make_pair(4, 4));
    // Typing replaces the selection.
    select(0, 4);
    te->TypeChar('z');
    EXPECT_EQ(text(), "z");
    EXPECT_EQ(selection(), std::make_pair(2, 2));
}

TEST_F(Engine, DeletingFromZeroAdoptsTheFirstRunsStyle) {
    set_text("abcd");
    hsGTEStyle* r = red();
    te->SetStyle(0, 4, r, true);
    delete r;
    EXPECT_FALSE(is_red(te->DefaultStyle()));
    EXPECT_EQ(te->DeleteText(0, 4), 4);
    EXPECT_TRUE(is_red(te->DefaultStyle()));
    EXPECT_EQ(text(), "cd");
    // Deleting elsewhere leaves the default.
    set_text("xy");
    EXPECT_TRUE(is_red(te->DefaultStyle()));
}

TEST_F(Engine, PendingStyleAppliesToTheNextInsertionThereOnly) {
    set_text("abcd");
    hsGTEStyle* r = red();
    select(8, 8);
    te->SetStyle(8, 0, r, true);
    int32_t start, length;
    EXPECT_TRUE(is_red(te->GetStyleAt(8, 0, &start, &length)));
    EXPECT_EQ(length, 0);
    te->TypeChar('e');
    EXPECT_TRUE(is_red(te->GetStyleAt(8, 2, &start, &length)));
    EXPECT_EQ(start, 8);
    EXPECT_EQ(length, 2);
    EXPECT_FALSE(is_red(te->GetStyleAt(0, 2, nullptr, nullptr)));
    // Chosen, then the selection moves away and back: dropped.
    select(4, 4);
    te->SetStyle(4, 0, r, true);
    select(0, 0);
    select(4, 4);
    te->TypeChar('x');
    EXPECT_FALSE(is_red(te->GetStyleAt(4, 2, nullptr, nullptr)));
    EXPECT_EQ(text(), "abxcde");
    delete r;
}

TEST_F(Engine, StyleRunsSplitAndMerge) {
    set_text("abcdef");
    hsGTEStyle* r = red();
    te->SetStyle(4, 4, r, true); // "cd"
    EXPECT_EQ(te->Data()->fRuns.Count(), 3);
    te->SetStyle(2, 2, r, true); // "b" joins the red run
    EXPECT_EQ(te->Data()->fRuns.Count(), 3);
    int32_t start, length;
    EXPECT_TRUE(is_red(te->GetStyleAt(2, 2, &start, &length)));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 6);
    // A boundary offset belongs to the earlier run.
    EXPECT_FALSE(is_red(te->GetStyleAt(2, 0, nullptr, nullptr)));
    EXPECT_TRUE(is_red(te->GetStyleAt(8, 0, nullptr, nullptr)));
    // Deleting the whole red range joins the plain neighbours.
    te->DeleteText(2, 6);
    EXPECT_EQ(text(), "aef");
    EXPECT_EQ(te->Data()->fRuns.Count(), 1);
    // The selection's runs get a colour: only the runs lacking it are changed.
    select(0, 6);
    te->SetSelectionColor(hsGColor{0xFFFF, 0xFFFF, 0, 0});
    EXPECT_TRUE(is_red(te->GetStyleAt(0, 6, &start, &length)));
    EXPECT_EQ(length, 6);
    delete r;
}

TEST_F(Engine, MoveCaretTable) {
    set_text("abcd");
    struct Case {
        const char* name;
        int32_t anchor, end, direction;
        uint32_t flags;
        bool changed;
        int32_t wantAnchor, wantEnd;
        const char* text;
    } kCases[] = {
        {"back", 4, 4, 1, 0, true, 2, 2, "abcd"},
        {"back at 0", 0, 0, 1, 0, false, 0, 0, "abcd"},
        {"back collapses a selection to its start", 2, 6, 1, 0, true, 2, 2, "abcd"},
        {"back extends the end only", 2, 6, 1, 8, true, 2, 4, "abcd"},
        {"forward", 0, 0, 2, 0, true, 2, 2, "abcd"},
        {"forward at the end", 8, 8, 2, 0, false, 8, 8, "abcd"},
        {"forward collapses to the end", 6, 2, 2, 0, true, 6, 6, "abcd"},
        {"nothing", 2, 2, 0, 0, false, 2, 2, "abcd"},
        {"above 5 nothing", 2, 2, 6, 0, false, 2, 2, "abcd"},
        {"delete back at 0 changes nothing", 0, 0, 5, 0, false, 0, 0, "abcd"},
        {"delete back", 4, 4, 5, 0, true, 2, 2, "acd"},
        {"delete back a selection", 0, 4, 5, 0, true, 0, 0, "cd"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        set_text("abcd");
        select(c.anchor, c.end);
        EXPECT_EQ(te->MoveCaret(c.direction, c.flags), c.changed);
        EXPECT_EQ(selection(), std::make_pair(c.wantAnchor, c.wantEnd));
        EXPECT_EQ(text(), c.text);
    }
}

TEST_F(Engine, MoveCaretUpAndDownKeepsTheColumn) {
    set_text("abc def ghi");
    set_width(advance("abc ") + (1 << 15));
    ASSERT_EQ(line_texts(), "abc |def |ghi");
    select(2, 2); // after "a"
    EXPECT_TRUE(te->MoveCaret(hsGTextEdit::kLineDown_Move, 0));
    EXPECT_EQ(selection(), std::make_pair(10, 10)); // after "d"
    EXPECT_TRUE(te->MoveCaret(hsGTextEdit::kLineDown_Move, 0));
    EXPECT_EQ(selection(), std::make_pair(18, 18));
    EXPECT_TRUE(te->MoveCaret(hsGTextEdit::kLineUp_Move, hsGTextEdit::kExtend_MoveFlag));
    EXPECT_EQ(selection(), std::make_pair(18, 10));
    EXPECT_TRUE(te->MoveCaret(hsGTextEdit::kLineDown_Move, 0)); // collapses to the end
    EXPECT_EQ(selection(), std::make_pair(18, 18));
    select(2, 2);
    EXPECT_TRUE(te->MoveCaret(hsGTextEdit::kLineUp_Move, 0)); // above the first line: 0
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    int32_t count = -1;
    select(2, 12);
    EXPECT_EQ(te->GetSelectedLines(&count), 0);
    EXPECT_EQ(count, 2);
    te->SetCaretLine(9, hsGTELineMgr::kPrevLine_Affinity);
    EXPECT_EQ(selection(), std::make_pair(22, 22));
}

TEST_F(Engine, FindWordTable) {
    set_text("ab  cd");
    struct {
        int32_t offset;
        bool word;
        int32_t start, end;
    } kCases[] = {
        {0, true, 0, 4},   {2, true, 0, 4},  {4, true, 0, 4}, // a blank right after a word ends it
        {6, false, 4, 8},  {8, true, 8, 12}, {12, true, 8, 12}, // at the end: the last character
        {99, true, 8, 12}, {3, true, 0, 4},                     // clamped to a character
    };
    for (auto& c : kCases) {
        int32_t s = -1, e = -1;
        EXPECT_EQ(te->FindWord(c.offset, &s, &e), c.word) << c.offset;
        EXPECT_EQ(s, c.start) << c.offset;
        EXPECT_EQ(e, c.end) << c.offset;
    }
}

// Offsets and counts from callers: odd ones in a two-byte engine and ones past the text are
// clamped to a character boundary inside the text.
TEST_F(Engine, OffsetsClampToWholeCharactersInsideTheText) {
    const uint16_t xy[2] = {'x', 'y'};
    struct Case {
        const char* name;
        void (*op)(hsGTextEdit* te, const uint16_t* xy);
        const char* text;
    } kCases[] = {
        {"odd insertion offset", [](hsGTextEdit* t, const uint16_t* u) { t->InsertText(3, 2, u); },
         "axbc"},
        {"odd insertion count", [](hsGTextEdit* t, const uint16_t* u) { t->InsertText(0, 3, u); },
         "xabc"},
        {"insertion past the end",
         [](hsGTextEdit* t, const uint16_t* u) { t->InsertText(99, 4, u); }, "abcxy"},
        {"negative insertion offset",
         [](hsGTextEdit* t, const uint16_t* u) { t->InsertText(-5, 2, u); }, "xabc"},
        {"odd deletion", [](hsGTextEdit* t, const uint16_t*) { t->DeleteText(1, 3); }, "bc"},
        {"deletion past the end", [](hsGTextEdit* t, const uint16_t*) { t->DeleteText(5, 99); },
         "ab"},
        {"typing at an odd selection",
         [](hsGTextEdit* t, const uint16_t*) {
             t->SetSelection(3, 3);
             t->TypeChar('x');
         },
         "axbc"},
        {"typing at a selection past the end",
         [](hsGTextEdit* t, const uint16_t*) {
             t->SetSelection(99, 77);
             t->TypeChar('x');
         },
         "abcx"},
        {"style over an odd range",
         [](hsGTextEdit* t, const uint16_t*) {
             hsGTEStyle s;
             t->SetStyle(1, 3, &s, false);
             t->InsertText(1, 2, nullptr);
             t->DeleteText(0, 2);
         },
         "abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        set_text("abc");
        c.op(te, xy);
        EXPECT_EQ(te->Length() % 2, 0);
        EXPECT_EQ(text(), c.text);
        int32_t a, e;
        te->GetSelection(&a, &e);
        EXPECT_EQ(a % 2, 0);
        EXPECT_LE(e, te->Length());
    }
    set_text("abc");
    uint16_t out[4] = {0, 0, 0, 0};
    EXPECT_EQ(te->GetText(1, 3, out), 2);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(te->GetText(7, 4, out), 0);
    EXPECT_EQ(te->GetText(5, 99, out), 2);
    EXPECT_EQ(out[0], 'c');
    char utf8[8] = {};
    EXPECT_EQ(te->GetUTF8(3, 99, utf8), 2);
    EXPECT_STREQ(utf8, "bc");
    select(7, 1);
    int32_t start = -1;
    EXPECT_EQ(te->GetSelectionStart(&start), 6);
    EXPECT_EQ(start, 0);
    set_width(100 << 16);
    EXPECT_EQ(te->LineForOffset(1001, 0), te->CountLines() - 1);
}

TEST_F(Engine, UTF8AndTheOtherWidths) {
    const uint16_t text16[] = {'h', 0xE9, 0xD83D, 0xDE00, 0xDC00};
    te->InsertText(0, sizeof text16, text16);
    char out[16] = {};
    int32_t n = te->GetUTF8(0, te->Length(), out);
    EXPECT_EQ(std::string(out, size_t(n)), "h\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(te->GetUTF8(0, te->Length(), nullptr), n);
    const uint8_t narrow[] = {'o', 'k'};
    te->InsertNarrow(0, narrow, 2);
    uint8_t back[2];
    EXPECT_EQ(te->GetNarrow(0, 2, back), 2);
    EXPECT_EQ(back[0], 'o');
    hsGTextEdit one(false);
    const uint16_t wide[] = {'a', 0x142};
    one.InsertWide(0, wide, 2);
    EXPECT_EQ(one.Length(), 2);
    uint16_t got[2];
    EXPECT_EQ(one.GetWide(0, 2, got), 2);
    EXPECT_EQ(got[1], 0x42) << "truncated to its low byte";
    uint32_t before = DevAssertCount();
    EXPECT_EQ(one.GetUTF8(0, 2, out), 0) << "UTF-8 is a two-byte engine's";
    EXPECT_GT(DevAssertCount(), before);
    new_asserts();
}

TEST_F(Engine, LineSpacing) {
    hsGTESpacing s = {-5, -1, 3 << 16};
    te->SetLineSpacing(&s);
    EXPECT_EQ(te->GetLineSpacing().fMinimum, 0);
    EXPECT_EQ(te->GetLineSpacing().fMultiplier, 0);
    hsGFixed top = 10 << 16, height = 10 << 16;
    te->SetLineSpacing(nullptr);
    te->AdjustLineHeight(7, &top, &height);
    EXPECT_EQ(height, 10 << 16);
    hsGTESpacing twice = {0, 0x20000, 0};
    te->SetLineSpacingFor(7, &twice, false);
    te->AdjustLineHeight(7, &top, &height);
    EXPECT_EQ(height, 30 << 16); // bottom 20 doubled
    hsGTESpacing least = {50 << 16, 0x10000, 0};
    te->SetLineSpacingFor(7, &least, true);
    top = 10 << 16, height = 10 << 16;
    te->AdjustLineHeight(7, &top, &height);
    EXPECT_EQ(height, 40 << 16);
    hsGTESpacing shrink = {0, 0x8000, 0};
    te->SetLineSpacingFor(7, &shrink, false);
    top = 10 << 16, height = 30 << 16;
    te->AdjustLineHeight(7, &top, &height);
    EXPECT_EQ(top, 10 << 16);
    EXPECT_EQ(height, 10 << 16);
    te->SetLineSpacingFor(7, nullptr, false);
    te->ClearLineSpacings();
    top = 10 << 16, height = 10 << 16;
    te->AdjustLineHeight(7, &top, &height);
    EXPECT_EQ(height, 10 << 16);
}

// The pixels of a 64 x 40 white 32-bit bitmap that are not white.
int32_t inked(const uint32_t* pixels, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++)
            n += pixels[y * 64 + x] != 0xFFFFFFFF;
    return n;
}

TEST_F(Engine, DrawsLinesCaretAndSelection) {
    static uint32_t pixels[64 * 40];
    for (uint32_t& p : pixels)
        p = 0xFFFFFFFF;
    hsGBitmap bitmap;
    bitmap.SetConfigAndSize(hsGBitmap::kConfigARGB32, 64, 40);
    bitmap.SetPixels(pixels);
    hsGRasterDevice device(bitmap);
    set_text("ab cd");
    hsGRect r = {0, 0, advance("ab ") + (1 << 15), 40 << 16};
    te->SetTextRect(r);
    hsGRect frame = {0, 0, 64 << 16, 40 << 16};
    te->SetFrame(frame);
    ASSERT_EQ(te->CountLines(), 2);
    te->Draw(&device);
    hsGFixed line = te->Lines().Ascent() + te->Lines().Descent();
    int32_t row = (line + 0xFFFF) >> 16;
    EXPECT_GT(inked(pixels, 0, 0, 64, row), 0) << "the first line";
    EXPECT_GT(inked(pixels, 0, row, 64, 2 * row), 0) << "the second line";
    EXPECT_EQ(inked(pixels, 0, 2 * row + 1, 64, 40), 0) << "nothing below";
    // The caret inverts what lies beneath; drawn twice it is gone.
    for (uint32_t& p : pixels)
        p = 0xFFFFFFFF;
    select(4, 4);
    te->DrawCaret(&device, false);
    int32_t caret = inked(pixels, 0, 0, 64, 40);
    EXPECT_GT(caret, 0);
    hsGRect cr;
    te->GetCaretRect(&cr, false);
    EXPECT_EQ(cr.left, advance("ab"));
    EXPECT_EQ(inked(pixels, 0, 0, (cr.left >> 16), 40), 0) << "nothing left of the caret";
    te->DrawCaret(&device, false);
    EXPECT_EQ(inked(pixels, 0, 0, 64, 40), 0);
    // A selection over both lines is the eight-point outline.
    select(2, 8);
    hsPath path;
    hsGRect bounds;
    ASSERT_TRUE(te->GetSelectionOutline(&path, &bounds));
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, r.right);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.bottom, 2 * line);
    te->DrawCaret(&device, false);
    EXPECT_GT(inked(pixels, 0, 0, 64, 40), caret);
    // Drawing stays inside the frame.
    for (uint32_t& p : pixels)
        p = 0xFFFFFFFF;
    hsGRect half = {0, 0, 64 << 16, row << 16};
    te->SetFrame(half);
    te->Draw(&device);
    EXPECT_EQ(inked(pixels, 0, row, 64, 40), 0);
    // A justified line is drawn across the width.
    for (uint32_t& p : pixels)
        p = 0xFFFFFFFF;
    set_text("a b cd");
    hsGRect wide = {0, 0, advance("a b c"), 40 << 16};
    te->SetTextRect(wide);
    te->SetFrame(frame);
    te->SetAlignment(hsGTextEdit::kJustified);
    ASSERT_EQ(line_texts(), "a b |cd");
    te->Draw(&device);
    int32_t right = (advance("a b c") >> 16) - 1;
    EXPECT_GT(inked(pixels, right - 4, 0, right + 1, row), 0) << "b stands at the right edge";
}

} // namespace
