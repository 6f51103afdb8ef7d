// Selection, clipboard and find in page over a laid-out page's text drawables: copies across
// drawables, the device clipboard's maximum of 0, finding with and without case, one wrap, and
// paste without an inline entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/fugu/clip.h"
#include "browser/engine/fugu/text_lines.h"
#include "browser/engine/fugu/text_run.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "tests/browser/engine/fugu/layout_fixture.h"

namespace {

class Clip : public Layout {
  protected:
    std::vector<int32_t> texts() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list_->count; i++)
            if (DrawListLockItem(list_, i)->type == kKindText) out.push_back(i);
        return out;
    }
    std::string copied() {
        int32_t n = ClipCopyText(list_, nullptr);
        std::string s(size_t(n), '\0');
        EXPECT_EQ(ClipCopyText(list_, s.data()), n);
        s.resize(size_t(n - 1));
        return s;
    }
};

TEST_F(Clip, ASelectionOverThreeDrawablesJoinsTailWholeAndHead) {
    ASSERT_EQ(lay_out(page("<p>first <b>second</b> <i>third</i></p>")), 1);
    std::vector<int32_t> t = texts();
    ASSERT_GE(t.size(), 3u);
    int32_t a = t.front(), c = t.back();
    ClipSetSelection(list_, a, 2, 1); // "r" of "first "
    list_->clip.selEnd[0] = int16_t(c);
    list_->clip.selEnd[1] = 1; // "h" of "third"
    list_->clip.endCharLen = 1;
    std::string whole;
    for (int32_t i : t)
        whole += static_cast<const char*>(
            NqMidGetPtr(word_ptr<NqMID>(DrawListLockItem(list_, i)->text)));
    ASSERT_EQ(whole.substr(0, 6), "first ");
    std::string want = whole.substr(2, whole.size() - 2 - (std::string("third").size() - 2));
    EXPECT_EQ(copied(), want);
    // The ends in either order give the same text.
    std::swap(list_->clip.selStart, list_->clip.selEnd);
    std::swap(list_->clip.startCharLen, list_->clip.endCharLen);
    EXPECT_EQ(copied(), want);
}

TEST_F(Clip, TheClipboardTakesNothingSoASelectionIsRefused) {
    ASSERT_EQ(lay_out(page("<p>some words</p>")), 1);
    EXPECT_TRUE(ClipBegin(list_, 1));
    EXPECT_TRUE(ClipBegin(list_, 0));
    EXPECT_EQ(list_->clip.state, 1);
    EXPECT_EQ(list_->clip.clipMax, 0); // the device's maximum
    int16_t start[2] = {list_->clip.selStart[0], list_->clip.selStart[1]};
    ClipMarkStart(list_);
    EXPECT_EQ(list_->clip.state, 2);
    EXPECT_EQ(list_->clip.selLength, 2); // the start character, marked while choosing
    // The end collapses onto the start, and cannot move past the maximum.
    EXPECT_EQ(list_->clip.selEnd[0], start[0]);
    EXPECT_EQ(list_->clip.selEnd[1], start[1]);
    EXPECT_FALSE(ClipExtend(list_, 1));
    EXPECT_EQ(list_->clip.selEnd[1], start[1]);
    // A larger clipboard takes the move.
    list_->clip.clipMax = 100;
    EXPECT_TRUE(ClipExtend(list_, 1));
    EXPECT_EQ(copied(), "so");
    ClipCopy(list_);
    EXPECT_EQ(list_->clip.state, 0);
    EXPECT_EQ(list_->clip.selStart[0], -1);
    char buffer[8] = "x";
    EXPECT_EQ(DevClipGetText(buffer, sizeof buffer), 0); // the writes were ignored
    // Marked and copied at once: the start character is copied and the selection ends.
    ASSERT_TRUE(ClipBegin(list_, 0));
    ClipMarkStart(list_);
    EXPECT_EQ(copied(), "s");
    ClipCopy(list_);
    EXPECT_EQ(list_->clip.state, 0);
    // No text at all: nothing to begin with.
    ASSERT_EQ(lay_out(page("<p> </p>")), 1);
    EXPECT_FALSE(ClipBegin(list_, 1));
    EXPECT_FALSE(ClipBegin(list_, 0));
    EXPECT_EQ(list_->clip.state, 0);
}

TEST_F(Clip, FindIgnoresCaseOfSingleBytesAndWrapsOnce) {
    ASSERT_EQ(lay_out(page("<p>xx AB <b>zz aB</b> \xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89</p>")), 1);
    auto at = [&]() {
        return std::make_pair(int32_t(list_->clip.selStart[0]), int32_t(list_->clip.selStart[1]));
    };
    ASSERT_TRUE(FindText(list_, "ab", 1, 1));
    auto first = at();
    EXPECT_EQ(list_->clip.state, 3);
    ASSERT_TRUE(FindText(list_, nullptr, 1, 1)); // the next: "aB"
    auto second = at();
    EXPECT_NE(second, first);
    // The next one wraps back to the first match: found again, nothing moves.
    EXPECT_FALSE(FindText(list_, nullptr, 1, 1));
    EXPECT_EQ(list_->clip.state, 4);
    // Multi-byte characters match exactly: "été" finds itself, not "ÉTÉ".
    ASSERT_TRUE(FindText(list_, "\xC3\xA9t\xC3\xA9", 1, 1));
    auto e = at();
    ASSERT_TRUE(FindText(list_, nullptr, 1, 1) == false); // no second one: back to itself
    EXPECT_EQ(at(), e);
    // A text that is not there: no match after one wrap, the last search kept.
    EXPECT_FALSE(FindText(list_, "nowhere", 1, 1));
    EXPECT_EQ(list_->clip.state, 0);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(list_->clip.find))),
                 "\xC3\xA9t\xC3\xA9");
    // Backward from the end.
    ASSERT_TRUE(FindText(list_, "AB", 0, 0));
    EXPECT_EQ(at(), second);
}

TEST_F(Clip, PasteWithoutAnEntryAndTheEvents) {
    ASSERT_EQ(lay_out(page("<p>text</p>")), 1);
    ClipPaste(list_); // no inline entry: nothing
    BrowserEvent paste{13, 0, 32};
    EXPECT_TRUE(ClipHandleEvent(list_, &paste));
    EXPECT_EQ(list_->clip.state, 0);
    BrowserEvent other{13, 0, 25};
    EXPECT_TRUE(ClipHandleEvent(list_, &other)); // taken, no effect
    BrowserEvent unknown{13, 0, 40};
    EXPECT_FALSE(ClipHandleEvent(list_, &unknown));
    BrowserEvent key{1, 0, 0xD3};
    EXPECT_FALSE(ClipHandleEvent(list_, &key)); // idle: keys go on
    NqMID* find = GlueMemNewFromBytes("EX", 3);
    BrowserEvent request{118, 0, ptr_word(find)};
    EXPECT_TRUE(ClipHandleEvent(list_, &request)); // the handle is released
    EXPECT_EQ(list_->clip.state, 3);
    EXPECT_TRUE(ClipHandleEvent(list_, &key)); // found: every key is taken
    BrowserEvent back{1, 0, 213 | 0x80000000u};
    EXPECT_TRUE(ClipHandleEvent(list_, &back));
    EXPECT_EQ(list_->clip.state, 0);
}

// A card's events reach the selection and find handler that the glue installs before the
// card's own keys: a find request is served, and while a match is shown the keys stay with
// it (the focus does not move); an option list's events never go there.
TEST_F(Clip, TheInstalledHandlerSeesTheCardsEventsFirst) {
    ASSERT_EQ(lay_out(page("<p><a href=\"#a\">one</a> <a href=\"#b\">two</a> find me</p>")), 1);
    DrawListSetEventHook(ClipHandleEvent);
    const int16_t focus = list_->focus;
    NqMID* find = GlueMemNewFromBytes("find", 5);
    BrowserEvent request{118, 0, ptr_word(find)};
    EXPECT_EQ(DrawListHandleEvent(list_, &request, 0), 1);
    EXPECT_EQ(list_->clip.state, 3);
    BrowserEvent next{1, 0, 0xD3};
    EXPECT_EQ(DrawListHandleEvent(list_, &next, 0), 1);
    EXPECT_EQ(list_->focus, focus);
    DrawList* options = DrawListNew(50, 50);
    ASSERT_NE(options, nullptr);
    options->frameStyle = 5;
    NqMID* again = GlueMemNewFromBytes("find", 5);
    BrowserEvent other{118, 0, ptr_word(again)};
    EXPECT_EQ(DrawListHandleEvent(options, &other, 0), 0);
    EXPECT_EQ(options->clip.state, 0);
    GlueMemRelease(again);
    DrawListFree(options);
    DrawListSetEventHook(nullptr);
}

// A match below or above the view is scrolled into view (within the page); one in the view
// leaves the scroll alone.
TEST_F(Clip, AMatchOutsideTheViewIsScrolledIntoView) {
    std::string body;
    for (int i = 0; i < 40; i++)
        body += "<p>line " + std::to_string(i) + "</p>";
    body += "<p>last one</p>";
    ASSERT_EQ(lay_out(page(body)), 1);
    ASSERT_GT(list_->pageHeight, list_->height);
    int16_t y = 1, distance = 1;
    EXPECT_TRUE(ClipPointOffscreen(list_, -1, 0, &y, &distance));
    EXPECT_EQ(y, 0);
    auto visible = [&]() {
        Drawable* d = DrawListLockItem(list_, list_->clip.selStart[0]);
        bool in = d && d->y >= list_->scrollY && d->y + d->height <= list_->scrollY + list_->height;
        DrawListUnlockItem(list_, list_->clip.selStart[0]);
        return in;
    };
    ASSERT_EQ(list_->scrollY, 0);
    ASSERT_TRUE(FindText(list_, "line 3", 0, 1)); // in the view
    EXPECT_EQ(list_->scrollY, 0);
    ASSERT_TRUE(FindText(list_, "last", 0, 1));
    EXPECT_GT(list_->scrollY, 0);
    EXPECT_LE(list_->scrollY, list_->pageHeight - list_->height);
    EXPECT_TRUE(visible());
    ASSERT_TRUE(FindText(list_, "line 1", 0, 1)); // back up: the match at the view's top
    EXPECT_TRUE(visible());
    Drawable* d = DrawListLockItem(list_, list_->clip.selStart[0]);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(list_->scrollY, d->y);
    DrawListUnlockItem(list_, list_->clip.selStart[0]);
}

// The line operations over a display text of three lines ("ab\n" "cd " "ef", ends 3, 6 and 8)
// of height 10, spacing 1 above and 2 below the first line, 3 and 0 for the middle one, 4 and 5
// for the last, 2 pixels between lines: the lines' tops at 1, 18 and 35.
TEST_F(Clip, LineOperationsFollowTheDisplayTextsBreaks) {
    DispText dt;
    DispTextInit(&dt, "ab\ncd ef");
    ASSERT_TRUE(DispTextAddBreak(&dt, 3, 0, 0, 20, 10));
    ASSERT_TRUE(DispTextAddBreak(&dt, 6, 0, 0, 20, 10));
    ASSERT_TRUE(DispTextAddBreak(&dt, 8, 0, 0, 20, 10));
    ASSERT_EQ(dt.lineHeight, 10);
    dt.firstSpacing = {1, 2};
    dt.middleSpacing = {3, 0};
    dt.lastSpacing = {4, 5};
    const struct {
        int32_t offset, line, y, singleRowY;
    } at[] = {{0, 0, 1, 4},           {2, 0, 1, 4},  {3, 1, 15 + 3, 4}, {5, 1, 18, 4},
              {6, 2, 15 + 15 + 4, 4}, {8, 2, 34, 4}, {50, 2, 34, 4}};
    for (const auto& c : at) {
        EXPECT_EQ(TextLineOfOffset(&dt, c.offset), c.line) << c.offset;
        EXPECT_EQ(TextLineY(&dt, c.offset, 0), c.y) << c.offset;
        EXPECT_EQ(TextLineY(&dt, c.offset, 1), c.singleRowY) << c.offset;
    }
    // The line bottoms: 13, 28 (13 + 2 + 13) and 49 (28 + 2 + 19).
    const struct {
        int32_t y;
        bool found;
        int32_t offset;
    } ys[] = {{0, true, 0},  {13, true, 0}, {14, true, 3},  {28, true, 3},
              {29, true, 6}, {49, true, 6}, {50, false, -1}};
    for (const auto& c : ys) {
        int32_t offset = -1;
        EXPECT_EQ(TextOffsetAtY(&dt, c.y, &offset), c.found) << c.y;
        EXPECT_EQ(offset, c.offset) << c.y;
    }
    DispText one;
    DispTextInit(&one, "x");
    ASSERT_TRUE(DispTextAddBreak(&one, 1, 0, 0, 5, 10));
    one.firstSpacing = {7, 0};
    one.lastSpacing = {2, 0};
    EXPECT_EQ(TextLineY(&one, 0, 0), 2); // one line: the last line's spacing
    DispText none;
    DispTextInit(&none, "");
    EXPECT_EQ(TextLineOfOffset(&none, 5), 0);
    EXPECT_EQ(TextLineOfOffset(nullptr, 5), 0);
    DispTextFree(&dt);
    DispTextFree(&one);
    DispTextFree(&none);
    // Stepping over line breaks either way.
    const struct {
        const char* text;
        int32_t from, key;
        bool ok;
        int32_t to;
    } skips[] = {{"a\r\nb", 1, 233, true, 3}, {"a\r\nb", 2, 232, true, 0},
                 {"a\n\n", 1, 233, false, 1}, {"\n\nb", 1, 232, false, 1},
                 {"ab", 1, 233, true, 1},     {"ab", 0, 200, false, 0}};
    for (const auto& c : skips) {
        int32_t o = c.from;
        EXPECT_EQ(TextSkipNewlines(c.text, &o, c.key), c.ok) << c.text << " " << c.from;
        EXPECT_EQ(o, c.to) << c.text << " " << c.from;
    }
}

// A match in a late line of one long text run that reaches below the view is scrolled to that
// line, not left at the run's first line.
TEST_F(Clip, AMatchInALateLineOfALongRunIsScrolledToItsLine) {
    std::string words;
    for (int i = 0; i < 120; i++)
        words += "word" + std::to_string(i) + " ";
    words += "needle end";
    ASSERT_EQ(lay_out(page("<p>" + words + "</p>")), 1);
    ASSERT_GT(list_->pageHeight, list_->height);
    ASSERT_TRUE(FindText(list_, "needle", 0, 1));
    int32_t index = list_->clip.selStart[0], offset = list_->clip.selStart[1];
    Drawable* d = DrawListLockItem(list_, index);
    ASSERT_NE(d, nullptr);
    const DispText* dt = TextRunDispText(d);
    ASSERT_NE(dt, nullptr);
    int32_t line = TextLineOfOffset(dt, offset), x = 0, y = 0;
    ASSERT_GT(line, 0);
    ASSERT_GE(TextRunLineAt(d, line, &x, &y, nullptr, 0), 0);
    DrawListUnlockItem(list_, index);
    EXPECT_GT(list_->scrollY, 0);
    EXPECT_GE(y, list_->scrollY) << "the match's line is above the view";
    EXPECT_LE(y + dt->lineHeight, list_->scrollY + list_->height) << "below the view";
}

// The painter's selected range of each drawable: the tail of the first end's drawable, all of
// one between, the head through the last end's character; both ends in one drawable; the ends
// in either order; none outside.
TEST_F(Clip, EachDrawablesSelectedSpan) {
    ASSERT_EQ(lay_out(page("<p>first <b>second</b> <i>third</i></p>")), 1);
    std::vector<int32_t> t = texts();
    ASSERT_GE(t.size(), 3u);
    auto len = [&](int32_t i) {
        return int32_t(strlen(static_cast<const char*>(
            NqMidGetPtr(word_ptr<NqMID>(DrawListLockItem(list_, i)->text)))));
    };
    int32_t a = t.front(), b = t[1], c = t.back();
    auto select = [&](int32_t si, int32_t so, int32_t ei, int32_t eo) {
        ClipSetSelection(list_, si, so, 1);
        list_->clip.selEnd[0] = int16_t(ei);
        list_->clip.selEnd[1] = int16_t(eo);
        list_->clip.endCharLen = 1;
    };
    auto span = [&](int32_t i) {
        int32_t from = 0, to = 0;
        ClipLineSpan(list_, i, &from, &to);
        return std::make_pair(from, to);
    };
    for (bool reversed : {false, true}) {
        if (reversed)
            select(c, 1, a, 2);
        else
            select(a, 2, c, 1);
        EXPECT_EQ(span(a), std::make_pair(2, len(a))) << reversed;
        EXPECT_EQ(span(b), std::make_pair(0, len(b))) << reversed;
        EXPECT_EQ(span(c), std::make_pair(0, 2)) << reversed;
    }
    select(b, 3, b, 1);
    EXPECT_EQ(span(b), std::make_pair(1, 4));
    EXPECT_EQ(span(a), std::make_pair(-1, -1));
    EXPECT_EQ(span(c), std::make_pair(-1, -1));
    ClipEnd(list_);
    EXPECT_EQ(span(b), std::make_pair(-1, -1));
}

// Starting a selection on a page scrolled into the middle of one long text run takes the first
// character of the run's first line in the view, not the run's first character above it; the
// view stays where it was.
TEST_F(Clip, ASelectionStartsOnTheFirstLineInTheView) {
    std::string words;
    for (int i = 0; i < 120; i++)
        words += "word" + std::to_string(i) + " ";
    ASSERT_EQ(lay_out(page("<p>" + words + "</p>")), 1);
    ASSERT_GT(list_->pageHeight, list_->height);
    std::vector<int32_t> t = texts();
    ASSERT_FALSE(t.empty());
    Drawable* d = DrawListLockItem(list_, t[0]);
    const DispText* dt = TextRunDispText(d);
    ASSERT_NE(dt, nullptr);
    ASSERT_GT(dt->m_numBreaks, 6);
    int32_t x = 0, y3 = 0;
    ASSERT_GE(TextRunLineAt(d, 3, &x, &y3, nullptr, 0), 0);
    DispTextBreak third;
    ASSERT_TRUE(DispTextGetBreak(dt, 2, &third)); // line 3 starts where line 2 ends
    DrawListUnlockItem(list_, t[0]);
    list_->scrollY = int16_t(y3);
    list_->focus = -1;
    ASSERT_TRUE(ClipBegin(list_, 0));
    EXPECT_EQ(list_->clip.selStart[0], t[0]);
    EXPECT_EQ(list_->clip.selStart[1], third.end);
    EXPECT_EQ(list_->scrollY, y3);
}

} // namespace
