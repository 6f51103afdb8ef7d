// Menu skin records read from mark-up, the row cache's slots, the selection and marks kept
// across data-source changes, tagged texts, and items drawn into the frame buffer.
#include <cstring>

#include "browser/framework/view/menu/NqTabMenuView.h"
#include "browser/framework/view/menu/nq_menu_zoom.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "tests/browser/menu/menu_fixture.h"

namespace {

using Skin = NqMenuViewSkin;

// A record read from "<menu ATTRS>BODY</menu>" over an optional parent.
struct ReadSkin {
    ReadSkin(const std::string& attrs, const std::string& body = "", const Skin* parent = nullptr)
        : text("<menu " + attrs + ">" + body + "</menu>"),
          dom(text.c_str(), int32_t(text.size()), nullptr, true) {
        skin.initFrom(parent);
        skin.readAttributes(&dom, dom.getRootNode());
    }
    std::string text;
    NqRODom dom;
    Skin skin;
};

TEST_F(MenuSuite, SkinRecordAttributes) {
    struct {
        const char* attrs;
        uint16_t scroll, focus;
        int32_t scrollbar, delay;
    } cases[] = {
        {"", Skin::kScrollWrap, 0, 1, 300},
        {"scroll-style='none'", Skin::kScrollNone, 0, 1, 300},
        {"scroll-style='oem3'", Skin::kScrollOem3, 0, 1, 300},
        {"scroll-style='sideways'", Skin::kScrollWrap, 0, 1, 300},
        {"selection-focus-style='previous' focus-style='always'", Skin::kScrollWrap, 1, 1, 300},
        {"scrollbar-style='on'", Skin::kScrollWrap, 0, 2, 300},
        {"scrollbar-style='sometimes'", Skin::kScrollWrap, 0, 1, 300},
        {"zoom-delay='-5'", Skin::kScrollWrap, 0, 1, 300},
        {"zoom-delay='40'", Skin::kScrollWrap, 0, 1, 40},
    };
    for (const auto& c : cases) {
        ReadSkin r(c.attrs);
        EXPECT_EQ(r.skin.fScrollStyle, c.scroll) << c.attrs;
        EXPECT_EQ(r.skin.fFocusStyle, c.focus) << c.attrs;
        EXPECT_EQ(r.skin.fScrollbarStyle, c.scrollbar) << c.attrs;
        EXPECT_EQ(r.skin.fZoomDelay, c.delay) << c.attrs;
    }
    // A scrollbar word outside the list falls back to auto even over another value.
    Skin s;
    s.fScrollbarStyle = 0;
    NqRODom dom("<menu scrollbar-style='x'/>", 26, nullptr, true);
    s.readAttributes(&dom, dom.getRootNode());
    EXPECT_EQ(s.fScrollbarStyle, 1);
}

TEST_F(MenuSuite, StateBoxesFallBackToTheParent) {
    ReadSkin parent("", item_box("normal", "#ff00ff00", 24) + item_box("selected", "#ffff0000"));
    ReadSkin own("",
                 "<box type='selected' height='30'><text/></box>"
                 "<box type='sideways' height='9'/>"
                 "<box type='normal' height='0'><rect/></box>",
                 &parent.skin);
    EXPECT_EQ(&own.skin.getNormal(), &parent.skin.fNormal);
    EXPECT_EQ(own.skin.getNormal().fHeight, 24 << 16);
    EXPECT_EQ(&own.skin.getSelected(), &own.skin.fSelected);
    EXPECT_EQ(own.skin.getSelected().fHeight, 30 << 16);
    // A normal box of height 0 is refused even without a parent; layout keeps 1.0 at least.
    ReadSkin flat("", "<box type='normal' height='-3'><rect/></box>");
    EXPECT_FALSE(flat.skin.fNormal.valid());
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuSuite, BoxElementsFromMarkUp) {
    ReadSkin r("", "<box type='normal' height='20' vertical='true' align='end'>"
                   "<text font-style='bold' style='italic' index='2' crop='ellipsis'/>"
                   "<text style='italic;underline'/>"
                   "<wobble/>"
                   "<rect width='-1' style='popup' color='#80102030' show='odd' left-inset='2'/>"
                   "<imagepart xy='3 4' bitmap='1' width='8' height='6'/>"
                   "<box width='10'><mark style='child'/></box>"
                   "</box>");
    const NqMenuBoxElement& b = r.skin.fNormal;
    ASSERT_TRUE(b.valid());
    EXPECT_TRUE(b.fVertical);
    EXPECT_EQ(b.fAlign, NqMenuBoxElement::kBoxEnd);
    ASSERT_EQ(b.fList->count(), 5);
    auto* t0 = static_cast<NqMenuTextElement*>(b.fList->at(0));
    EXPECT_EQ(t0->fFontStyle, 1u);
    EXPECT_EQ(t0->fIndex, 2);
    EXPECT_EQ(t0->fCrop, NqMenuTextElement::kCropEllipsis);
    EXPECT_EQ(static_cast<NqMenuTextElement*>(b.fList->at(1))->fFontStyle, 6u);
    auto* rect = static_cast<NqMenuRectElement*>(b.fList->at(2));
    EXPECT_EQ(rect->fType, NqMenuElement::kRectElement);
    EXPECT_EQ(rect->fWidth, -0x10000);
    EXPECT_EQ(rect->fStyle, NqMenuRectElement::kPopup);
    EXPECT_EQ(rect->fColor, 0x80102030u);
    EXPECT_EQ(rect->fShow, NqMenuRectElement::kShowOdd);
    EXPECT_EQ(rect->fInsets[0], 2 << 16);
    auto* part = static_cast<NqMenuImagePartElement*>(b.fList->at(3));
    EXPECT_EQ(part->fX, 3);
    EXPECT_EQ(part->fY, 4);
    EXPECT_EQ(part->fBitmap, 1);
    auto* nested = static_cast<NqMenuBoxElement*>(b.fList->at(4));
    ASSERT_EQ(nested->fType, NqMenuElement::kBox);
    EXPECT_EQ(nested->fWidth, 10 << 16);
    ASSERT_EQ(nested->fList->count(), 1);
    EXPECT_EQ(static_cast<NqMenuMarkElement*>(nested->fList->at(0))->fStyle,
              NqMenuMarkElement::kChild);
}

TEST_F(MenuSuite, CacheSlotsRotateAfterTheOffset) {
    TestRows* r = rows(3);
    NqMenuViewCache cache;
    cache.bind(r);
    cache.resize(8, true);
    EXPECT_EQ(cache.slotOf(0), 5);
    EXPECT_EQ(cache.slotOf(1), 6);
    EXPECT_EQ(cache.slotOf(2), 7);
    EXPECT_EQ(std::string(cache.GetString(1, 0).text()), "Row 1");
    // A string fetched once is kept; an empty one is asked for again.
    int32_t reads = r->stringReads;
    cache.GetString(1, 0);
    EXPECT_EQ(r->stringReads, reads);
    r->fText[2] = "";
    cache.GetString(2, 0);
    cache.GetString(2, 0);
    EXPECT_EQ(r->stringReads, reads + 2);
    // Twenty rows over 8 slots: a row past the offset takes over the slot of an older one.
    TestRows* many = rows(20);
    cache.bind(many);
    cache.resize(8, true);
    EXPECT_EQ(cache.slotOf(12), 12 % 8);
    EXPECT_EQ(std::string(cache.GetString(12, 0).text()), "Row 12");
    EXPECT_EQ(std::string(cache.GetString(4, 0).text()), "Row 4"); // same slot, taken over
    EXPECT_EQ(std::string(cache.GetString(12, 0).text()), "Row 12");
}

TEST_F(MenuSuite, NegativeRowCountIsNoRows) {
    TestRows* r = rows(2);
    r->fCountOverride = -4;
    NqMenuView* m = menu(r, "", 176, 80);
    EXPECT_EQ(m->core()->fCount, 0);
    EXPECT_EQ(m->getSelection(), -1);
    EXPECT_FALSE(m->move(NqMenuViewCore::kDown));
    uidemo::harness_run(300);
    EXPECT_GE(new_asserts(), 1u);
}

TEST_F(MenuSuite, SelectionFollowsInsertsAndRemoves) {
    struct {
        const char* name;
        int32_t selected;
        bool insert;
        int32_t row;
        int32_t selection;
        const char* text; // of the selected row afterwards
        int32_t batch = 0; // rows inserted in one event
    } cases[] = {
        {"insert above", 5, true, 2, 6, "Row 5"},
        {"insert at", 5, true, 5, 6, "Row 5"},
        {"insert below", 5, true, 8, 5, "Row 5"},
        {"remove above", 5, false, 1, 4, "Row 5"},
        {"remove below", 5, false, 8, 5, "Row 5"},
        {"remove selected", 5, false, 5, 5, "Row 6"},
        {"remove selected last", 9, false, 9, 8, "Row 8"},
        {"batch above", 5, true, 2, 9, "Row 5", 4},
        {"batch at", 5, true, 5, 8, "Row 5", 3},
        {"batch below", 5, true, 6, 5, "Row 5", 30},
        {"batch at the end", 9, true, 10, 9, "Row 9", 7},
    };
    for (const auto& c : cases) {
        TestRows* r = rows(10);
        NqMenuView* m = menu(r, "", 176, 80);
        ASSERT_TRUE(m->setSelection(c.selected));
        if (c.batch)
            r->insertRange(c.row, c.batch, "New");
        else if (c.insert)
            r->insert(c.row, "New");
        else
            r->remove(c.row);
        EXPECT_EQ(m->getSelection(), c.selection) << c.name;
        ASSERT_GE(m->getSelection(), 0) << c.name;
        EXPECT_EQ(r->fText[size_t(m->getSelection())], c.text) << c.name;
        EXPECT_GE(m->core()->rowOfItem(uint16_t(m->getSelection())), 0) << c.name;
        m->removeFromParent();
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuSuite, NoSelectionUntilFocusWithPreviousStyle) {
    TestRows* r = rows(0);
    NqMenuView* m = menu(r, "selection-focus-style='previous'", 176, 80, "", false);
    r->append("Row 0");
    r->append("Row 1");
    r->tell(NqDataSourceEvent::kUnknownChange, -1);
    EXPECT_EQ(m->getSelection(), -1);
    app_->setFocus(m, NqView::kDirectFocus);
    EXPECT_EQ(m->getSelection(), 0);
}

TEST_F(MenuSuite, MarksFollowTheRows) {
    TestRows* r = rows(5);
    NqMenuView* m = menu(r, "auto-mark='true'", 176, 100,
                         item_box("normal", "#ffffffff") + item_box("selected", "#ff0000ff") +
                             "<softkey-cmds><cmd command='mark' label='Mark'/>"
                             "<cmd command='unmark' label='Unmark'/>"
                             "<cmd command='markall' label='All'/>"
                             "<cmd command='unmarkall' label='None'/></softkey-cmds>");
    ASSERT_TRUE(m->hasMarks());
    EXPECT_EQ(m->getDataSource(), r);
    auto mark = [&](int32_t row) {
        m->setSelection(row);
        NqCmdEvent cmd(1, 0, m->getSinkID());
        EXPECT_TRUE(m->HandleEvent(&cmd));
    };
    auto marked = [&]() {
        std::string s;
        for (int32_t i = 0; i < r->getRowCount(); i++)
            s += m->isChecked(i) ? 'x' : '.';
        return s;
    };
    mark(1);
    mark(3);
    EXPECT_EQ(marked(), ".x.x.");
    mark(3); // toggles off
    mark(4);
    EXPECT_EQ(marked(), ".x..x");
    r->insert(2, "New");
    EXPECT_EQ(marked(), ".x...x");
    r->remove(1);
    EXPECT_EQ(marked(), "....x");
    // A batch inside the rows: new rows unmarked, the marks after them moved on.
    r->insertRange(1, 3, "New");
    EXPECT_EQ(marked(), ".......x");
    r->remove(1);
    r->remove(1);
    r->remove(1);
    EXPECT_EQ(marked(), "....x");
    // An append lies past the marks: the mark source takes it as a full change.
    r->fText.push_back("Last");
    r->fInts.push_back({0});
    r->tell(NqDataSourceEvent::kInsert, 5);
    EXPECT_EQ(marked(), "......");
    NqCmdEvent all(2, 0, m->getSinkID());
    m->HandleEvent(&all);
    EXPECT_EQ(marked(), "xxxxxx");
    // Other commands are taken without effect while marks are on.
    NqCmdEvent select(3, 0, m->getSinkID());
    EXPECT_TRUE(m->HandleEvent(&select));
    EXPECT_EQ(marked(), "xxxxxx");
    m->setAutoMark(false);
    EXPECT_FALSE(m->hasMarks());
    EXPECT_FALSE(m->isChecked(0));
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuSuite, TaggedTextRuns) {
    struct {
        const char* text;
        std::vector<std::string> runs; // text and style digit
    } cases[] = {
        {"a&lt;b", {"a0", "<0", "b0"}},
        {"a&nbsp;b", {"a0"}},
        {"x&amp;&gt;", {"x0", "&0", ">0"}},
        {"<b>B</b>n<i>I<u>U</i>", {"B1", "n0", "I2", "U6"}},
        {"ab<q>c", {"ab0"}},
        {"ab<b", {"ab0"}},
        {"ab&lt", {"ab0"}},
        {"&", {}},
    };
    for (const auto& c : cases) {
        NqMenuTaggedRun runs[8];
        int32_t n = NqMenu_TaggedRuns(c.text, int32_t(strlen(c.text)), 0, runs, 8);
        std::vector<std::string> got;
        for (int32_t i = 0; i < n; i++)
            got.push_back(std::string(runs[i].fText, size_t(runs[i].fLength)) +
                          std::to_string(runs[i].fStyle));
        EXPECT_EQ(got, c.runs) << c.text;
    }
    // The length bounds the text: a tag cut by it is open.
    NqMenuTaggedRun runs[4];
    EXPECT_EQ(NqMenu_TaggedRuns("ab<b>cd", 4, 0, runs, 4), 1);
}

// The frame buffer's pixel at (x, y) as 0xRRGGBB widened from 565.
uint32_t pixel(int32_t x, int32_t y) {
    uint16_t p = uidemo::harness_pixels()[y * uidemo::kScreenWidth + x];
    uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Rows whose text inks outside their boxes: the part of a frame a selection move redraws must
// come out as a whole redraw after the same move would, in a list whose neighbours do not
// change.
class MenuInk : public MenuSuite {
  protected:
    using Frame = std::vector<uint16_t>;
    static Frame frame() {
        const uint16_t* p = uidemo::harness_pixels();
        return Frame(p, p + uidemo::kScreenWidth * uidemo::kScreenHeight);
    }
    // A 176-wide list of five rows of "Egjpqy" under the attributes and the box attributes (a
    // row height among them): black text on the normal rows, red text on blue on the selected
    // one, the text element between the mark-up before and after it. Selects from, moves by the
    // key direction and returns the frame the move's redraw left; *whole gets the frame of a
    // whole redraw after it.
    Frame moved(const std::string& attrs, const std::string& boxAttrs, int32_t rowHeight,
                int32_t from, int32_t direction, Frame* whole, const std::string& before = "",
                const std::string& after = "") {
        TestRows* r = rows(5);
        for (std::string& t : r->fText)
            t = "Egjpqy";
        std::string boxes = "<box type='normal' " + boxAttrs + ">" + before +
                            "<text color='#ff000000'/>" + after + "</box><box type='selected' " +
                            boxAttrs + "><rect width='-1' style='solid' color='#ff0000ff'/>" +
                            before + "<text color='#ffff0000'/>" + after + "</box>";
        NqMenuView* m = menu(r, attrs, 176, 5 * rowHeight, boxes);
        m->setSelection(from);
        uidemo::harness_run(300);
        EXPECT_TRUE(m->move(direction));
        uidemo::harness_run(300);
        Frame part = frame();
        m->invalidate();
        uidemo::harness_run(300);
        *whole = frame();
        return part;
    }
    // Rows [top, bottom) of the frame with the selected text's red somewhere on them.
    static bool redBetween(const Frame& f, int32_t top, int32_t bottom) {
        for (int32_t y = top; y < bottom; y++)
            for (int32_t x = 0; x < uidemo::kScreenWidth; x++) {
                uint16_t p = f[size_t(y * uidemo::kScreenWidth + x)];
                if ((p >> 11) > 16 && (p & 31) < 16) return true;
            }
        return false;
    }
    static int32_t differences(const Frame& a, const Frame& b) {
        int32_t n = 0;
        for (size_t i = 0; i < a.size(); i++)
            n += a[i] != b[i];
        return n;
    }
};

TEST_F(MenuInk, DescendersBelowASmallRowAreRedrawnWhenTheSelectionMoves) {
    // Rows of 14 pixels, the baseline 2 pixels above each row's bottom: the selection moving
    // from row 1 to row 2 repaints the top of row 3, where row 1's black descenders lay and
    // row 2's red ones now lie.
    Frame whole;
    Frame part = moved("", "height='14' text-baseline='12'", 14, 1, NqMenuViewCore::kDown, &whole);
    ASSERT_TRUE(redBetween(whole, 42, 56)) << "no ink below the selected row's box";
    EXPECT_EQ(differences(part, whole), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuInk, CapitalsAboveARowUnderAHighBaselineAreRedrawnWhenTheSelectionMoves) {
    // The menu's baseline 5 pixels below each row's top: the capitals reach into the row above,
    // which the move from row 3 up to row 2 leaves alone.
    Frame whole;
    Frame part = moved("text-baseline='5'", "height='16'", 16, 3, NqMenuViewCore::kUp, &whole);
    ASSERT_TRUE(redBetween(whole, 16, 32)) << "no ink above the selected row's box";
    EXPECT_EQ(differences(part, whole), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuInk, TextsOfNestedBoxesAreFollowedToWhereTheyInk) {
    // The text in the lower of two boxes stacked in a box across a 14-pixel row: 6 pixels down,
    // its baseline 10 pixels further, at the row's bottom and more.
    Frame whole;
    Frame part =
        moved("", "height='14'", 14, 1, NqMenuViewCore::kDown, &whole,
              "<box vertical='true'><box height='6'/><box text-baseline='10'>", "</box></box>");
    ASSERT_TRUE(redBetween(whole, 42, 56)) << "no ink below the selected row's box";
    EXPECT_EQ(differences(part, whole), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuInk, TheInkOfAMoveIsInvalidatedInsideTheItemArea) {
    // A framed menu of three 16-pixel rows 30 pixels down: its items lie a pixel inside its
    // edges, on rows 31-78 and columns 1-174 of the screen. With the baseline 4 pixels down the
    // first row's capitals reach above the item area; 14 pixels down the last row's descenders
    // reach below it. What the moves onto those rows invalidate of the screen's top half stays
    // inside.
    struct Case {
        const char* baseline;
        int32_t direction, top, bottom;
    } cases[] = {{"4", NqMenuViewCore::kUp, 31, 63}, {"14", NqMenuViewCore::kDown, 47, 79}};
    for (const Case& c : cases) {
        TestRows* r = rows(3);
        for (std::string& t : r->fText)
            t = "Egjpqy";
        NqMenuView* m =
            menu(r, std::string("is-framed='true' text-baseline='") + c.baseline + "'", 176, 50,
                 item_box("normal", "#ffffffff", 16) + item_box("selected", "#ff0000ff", 16));
        m->setBoundsPixels(0, 30, 176, 50);
        m->setSelection(1);
        uidemo::harness_run(300);
        ASSERT_EQ(m->core()->fItemArea.top, 1 << 16);
        ASSERT_EQ(m->core()->fItemArea.bottom, 49 << 16);
        EXPECT_TRUE(m->move(c.direction));
        hsGRegion dirty, half;
        NqRootView::GetDirtyRegion(&dirty);
        half.Intersect(dirty, hsGIRect{0, 0, 176, 104});
        const hsGIRect& b = half.Bounds();
        EXPECT_TRUE(half.IsRect()) << c.baseline;
        EXPECT_EQ(b.left, 1) << c.baseline;
        EXPECT_EQ(b.right, 175) << c.baseline;
        EXPECT_EQ(b.top, c.top) << c.baseline;
        EXPECT_EQ(b.bottom, c.bottom) << c.baseline;
        m->setVisible(false);
        uidemo::harness_run(300);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuSuite, FlexibleChildrenShareTheFreeWidth) {
    auto box = [](const char* type) {
        return std::string("<box type='") + type +
               "' width='100' height='20'>"
               "<rect width='20' style='solid' color='#ffff0000'/>"
               "<rect style='solid' color='#ff00ff00'/>"
               "<rect style='solid' color='#ff0000ff'/></box>";
    };
    menu(rows(1), "", 100, 20, box("normal") + box("selected"), false);
    uidemo::harness_run(300);
    for (int32_t x = 0; x < 100; x++) {
        uint32_t expect = x < 20 ? 0xFF0000 : x < 60 ? 0x00FF00 : 0x0000FF;
        ASSERT_EQ(pixel(x, 10), expect) << x;
    }
}

TEST_F(MenuSuite, HugeLengthsFromMarkUpAreBounded) {
    // Lengths far past any screen, added up in a box, must neither overflow nor draw outside.
    std::string box = "<box type='normal' height='20' left-inset='30000'>"
                      "<rect width='30000' style='frame' top-inset='30000' color='#ffff0000'/>"
                      "<rect width='30000' style='frame' color='#ffff0000'/>"
                      "<rect width='30000' style='frame' color='#ffff0000'/>"
                      "<text indent='30000'/></box>";
    ReadSkin r("", box);
    auto* rect = static_cast<NqMenuRectElement*>(r.skin.fNormal.fList->at(0));
    EXPECT_EQ(rect->fWidth, 1024 << 16);
    EXPECT_EQ(rect->fInsets[1], 1024 << 16);
    EXPECT_EQ(r.skin.fNormal.fInsets[0], 1024 << 16);
    NqMenuView* m = menu(rows(3), "", 176, 60,
                         box + "<box type='selected' height='20'><rect width='-1' style='solid' "
                               "color='#ff00ff00'/></box>");
    NqSize size;
    NqSize max{0, 0};
    m->getPreferredSize(&size, &max);
    uidemo::harness_run(300);
    EXPECT_EQ(pixel(100, 10), 0x00FF00u); // the selected row
    for (int32_t y = 20; y < 192; y++)    // the soft-key bar lies below
        for (int32_t x = 0; x < 176; x += 5)
            ASSERT_EQ(pixel(x, y), 0xFFFFFFu) << x << " " << y;
}

TEST_F(MenuSuite, RectShowOddDrawsFirstThirdFifthRows) {
    std::string box = "<box type='normal' height='10'>"
                      "<rect width='-1' style='solid' color='#ffff0000' show='odd'/></box>";
    menu(rows(5), "", 50, 50, box + "<box type='selected' height='10'/>", false);
    NqMenuView* m = menus_.back();
    m->setSelection(-1);
    uidemo::harness_run(300);
    for (int32_t row = 0; row < 5; row++)
        EXPECT_EQ(pixel(25, row * 10 + 5), row % 2 == 0 ? 0xFF0000u : 0xFFFFFFu) << row;
}

TEST_F(MenuSuite, EmptyOpaqueListDrawsHintInTheFill) {
    NqMenuView* m = menu(rows(0), "opaque='true' text-hint='Empty'", 176, 80);
    EXPECT_EQ(m->getSelection(), -1);
    uidemo::harness_run(300);
    // The light grey-blue fill everywhere but where the hint's glyphs are, around the centre.
    uint32_t fill = pixel(2, 2);
    EXPECT_EQ(fill, 0xA5BEDEu);
    int32_t inked = 0, outside = 0;
    for (int32_t y = 0; y < 80; y++)
        for (int32_t x = 0; x < 176; x++)
            if (pixel(x, y) != fill) {
                if (x > 60 && x < 116 && y > 28 && y < 52)
                    inked++;
                else
                    outside++;
            }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(MenuSuite, BalloonNearTheBottomGoesAbove) {
    TestRows* r = rows(10, 1);
    std::string boxes = item_box("normal", "#ffffffff") + item_box("selected", "#ff0000ff") +
                        "<box type='zoomed' width='100' height='40'>"
                        "<rect width='-1' style='popup'/></box>";
    // Column 0 holds the zoomed texts: the strings themselves.
    NqMenuView* m = menu(r, "zoom-style='overlay' zoomed='0' zoom-delay='100'", 176, 80, boxes);
    m->setBoundsPixels(0, 128, 176, 80);
    uidemo::harness_run(0);
    m->setSelection(9); // the last visible row: y 188-208 on the screen
    NqMenuZoomView* z = m->core()->fZoom;
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->shown());
    EXPECT_TRUE(m->core()->fBalloonAbove);
    EXPECT_EQ(z->getY() + z->getHeight(), (188 + 4) << 16);
    EXPECT_EQ(z->getX(), ((176 - 100) / 4 * 3) << 16);
    EXPECT_FALSE(z->isVisible());
    uidemo::harness_run(150);
    EXPECT_TRUE(z->isVisible());
    // An item with room below it gets the balloon there.
    m->setSelection(6);
    EXPECT_FALSE(m->core()->fBalloonAbove);
    NqRect item;
    ASSERT_TRUE(m->core()->itemRect(6, &item));
    EXPECT_EQ(z->getY(), (128 << 16) + item.bottom - (4 << 16));
}

// Widget type 11 and "tabmenu" make a tab menu: a menu without a source, with no tabs (the
// selected tab is 0), that lists a source given later from the top of its area like any menu.
TEST_F(MenuSuite, TabMenuIsAMenuMadeWithoutSourceOrTabs) {
    NqView* made[2] = {NqWidget::Create(NqTabMenuView::kWidgetType, NqView::kVisible_Flag),
                       NqWidget::CreateByName("tabmenu", NqView::kVisible_Flag)};
    for (NqView* v : made) {
        ASSERT_NE(v, nullptr);
        auto* t = static_cast<NqTabMenuView*>(v);
        ASSERT_NE(t->getDataSource(), nullptr);
        EXPECT_EQ(t->getDataSource()->getRowCount(), 0) << "an empty source of its own";
        EXPECT_EQ(t->getSelection(), -1);
        EXPECT_EQ(t->getTabCount(), 0);
        EXPECT_EQ(t->getSelectedTab(), 0);
        EXPECT_EQ(t->getTabMenu(), nullptr);
        t->setDataSource(rows(3));
        t->setBoundsPixels(0, 0, 100, 60);
        app_->adoptChild(t, -1);
        app_->setFocus(t, NqView::kDirectFocus);
        uidemo::harness_run(10);
        EXPECT_EQ(t->getSelection(), 0);
        NqRect item;
        ASSERT_TRUE(t->core()->itemRect(0, &item));
        EXPECT_EQ(item.top, 0) << "no room kept above the items";
        t->removeFromParent();
        t->Release();
    }
}

// A tab menu from mark-up: three tabs over "default-data", two "tab-content-data" elements (the
// second without a source), tabs on top moved by left and right, the content below them moved
// by up and down.
TEST_F(MenuSuite, TabMenuMakesItsTabsAndTheirSourcesFromMarkup) {
    const std::string markup =
        "<tabmenu><box type='normal' width='30' height='12'><text/></box>"
        "<box type='selected' width='30' height='12'><rect width='-1' style='solid'"
        " color='#ff00ff00'/><text/></box>"
        "<default-data><data label='One'/><data label='Two'/><data label=''/>"
        "<data label='Three'/></default-data>"
        "<tab-content-menu>" + item_box("normal", "#ffffffff") +
        item_box("selected", "#ff0000ff") + "</tab-content-menu>"
        "<tab-content-data><default-data><data label='A'/><data label='B'/></default-data>"
        "</tab-content-data>"
        "<tab-content-data/><tab-content-data><default-data/></tab-content-data>"
        "</tabmenu>";
    auto* t = static_cast<NqTabMenuView*>(NqWidget::CreateByName("tabmenu", NqView::kVisible_Flag));
    ASSERT_NE(t, nullptr);
    TestRows* own = rows(5);
    t->setDataSource(own);
    NqRODom dom(markup.c_str(), int32_t(markup.size()), nullptr, true);
    t->inflate(&dom, dom.getRootNode());
    t->setBoundsPixels(0, 0, 120, 100);
    app_->adoptChild(t, -1);
    app_->setFocus(t, NqView::kDirectFocus);
    uidemo::harness_run(10);

    // Tabs: the empty label is no row; every tab has its entry.
    NqMenuView* tabs = t->getTabMenu();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->getParent(), t);
    ASSERT_EQ(tabs->getDataSource()->getRowCount(), 3);
    NqString label;
    ASSERT_TRUE(tabs->getDataSource()->getString(&label, 0, 2));
    EXPECT_TRUE(label.equalsCString("Three"));
    ASSERT_EQ(t->getTabCount(), 3);
    EXPECT_EQ(t->getTabData(0), own);
    ASSERT_NE(t->getTabData(1), nullptr);
    EXPECT_EQ(t->getTabData(1)->getRowCount(), 2);
    EXPECT_EQ(t->getTabData(2), nullptr) << "an element without a child element";
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(t->getTabData(3), nullptr);
    EXPECT_EQ(new_asserts(), 1u) << "a tab out of range is an invariant broken";

    // The tab row sits on top at its preferred height; the content's first item below it.
    EXPECT_EQ(tabs->getY(), 0);
    EXPECT_EQ(tabs->getHeight(), 12 << 16);
    NqRect item;
    ASSERT_TRUE(t->core()->itemRect(0, &item));
    EXPECT_EQ(item.top, 12 << 16);

    struct Step {
        uint16_t key;
        int32_t tab, row;
    } steps[] = {{233, 1, 0}, {233, 2, 0}, {211, 2, 1}, {232, 1, 1}, {232, 0, 1}, {211, 0, 2}};
    for (const Step& s : steps) {
        uidemo::harness_key(s.key, true);
        uidemo::harness_key(s.key, false);
        uidemo::harness_run(10);
        EXPECT_EQ(t->getSelectedTab(), s.tab) << "key " << s.key;
        EXPECT_EQ(t->getSelection(), s.row) << "key " << s.key;
    }
    t->removeFromParent();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
