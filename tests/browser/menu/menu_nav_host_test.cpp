// Menu layout and navigation: visible rows and columns, the top row after key and page moves in
// every scroll style, grids, index-number keys and the preferred size.
#include <cstring>

#include "browser/framework/common/xml/nq_handset.h"
#include "tests/browser/menu/menu_fixture.h"

namespace {

using Core = NqMenuViewCore;
constexpr uint16_t kNone = 0xFFFF;

struct NavCase {
    const char* name;
    const char* style;
    int32_t items, rows;        // the menu is 20 x rows pixels tall
    int32_t start;              // selected first (-1: leave it)
    std::vector<int32_t> moves; // directions of NqMenuView::move
    bool moved;                 // what the last move answered
    int32_t selection, top;     // afterwards
};

void PrintTo(const NavCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuNav : public MenuSuite, public ::testing::WithParamInterface<NavCase> {};

TEST_P(MenuNav, MovesSelectionAndTop) {
    const NavCase& c = GetParam();
    NqMenuView* m =
        menu(rows(c.items), std::string("scroll-style='") + c.style + "'", 176, 20 * c.rows);
    ASSERT_EQ(m->core()->fVisibleRows, c.rows);
    if (c.start >= 0) {
        ASSERT_TRUE(m->setSelection(c.start));
    }
    bool moved = false;
    for (int32_t d : c.moves)
        moved = m->move(d);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(pos(m), std::make_pair(c.selection, c.top));
    // The selection is on a visible row wherever it went.
    if (c.selection >= 0 && c.selection < c.items) {
        int32_t row = m->core()->rowOfItem(uint16_t(c.selection));
        EXPECT_GE(row, 0);
        EXPECT_EQ(m->core()->itemOnRow(row), c.selection);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

const NavCase kNav[] = {
    {"WrapUpFromFirst", "wrap", 10, 4, 0, {Core::kUp}, true, 9, 6},
    {"WrapDownFromLast", "wrap", 10, 4, 0, {Core::kUp, Core::kDown}, true, 0, 0},
    {"WrapDownScrollsByOne", "wrap", 10, 4, 3, {Core::kDown}, true, 4, 1},
    {"NoneDownAtLast", "none", 10, 4, 9, {Core::kDown}, false, 9, 6},
    {"NoneUpAtFirst", "none", 10, 4, 0, {Core::kUp}, false, 0, 0},
    {"WrapFitsAll", "wrap", 3, 4, 2, {Core::kDown}, true, 0, 0},
    // The dial keeps the selection on the middle row (2 of 5) and wraps the list round it.
    {"DialFirst", "dial", 10, 5, 0, {}, false, 0, 8},
    {"DialDown", "dial", 10, 5, 0, {Core::kDown}, true, 1, 9},
    {"DialUpWraps", "dial", 10, 5, 0, {Core::kUp}, true, 9, 7},
    {"Oem1aAnchorsRowZero", "oem1a", 10, 4, 3, {Core::kDown}, true, 4, 4},
    {"Oem3Clamps", "oem3", 10, 4, 9, {}, false, 9, 6},
    {"Oem3Middle", "oem3", 10, 4, 5, {}, false, 5, 3},
    {"RollWrapsTop", "roll", 10, 4, 3, {Core::kDown}, true, 4, 1},
    // oem4 never leaves the selection on the edge row while more follow.
    {"Oem4Edge", "oem4", 10, 4, 1, {Core::kDown, Core::kDown}, true, 3, 1},
    // Page moves keep one row of overlap; the last page is full.
    {"PageDown", "wrap", 20, 5, 2, {Core::kPageDown}, true, 6, 4},
    {"PageDownToEnd", "wrap", 20, 5, 12, {Core::kPageDown}, true, 15, 15},
    {"PageUp", "none", 20, 5, 12, {Core::kPageUp}, true, 8, 8},
    {"PageDownAllFit", "none", 3, 5, 1, {Core::kPageDown}, true, 1, 0},
    {"LeftInList", "wrap", 10, 4, 1, {Core::kLeft}, false, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Styles, MenuNav, ::testing::ValuesIn(kNav),
                         [](const ::testing::TestParamInfo<NavCase>& i) { return i.param.name; });

TEST_F(MenuSuite, ListRowsFromHeightAndRowCount) {
    struct {
        const char* attrs;
        int32_t items, height;
        int32_t rows;
    } cases[] = {
        {"", 10, 80, 4},
        {"", 10, 90, 4},
        {"row-count='2'", 10, 80, 2},
        {"auto-height='true'", 2, 80, 2},
        {"", 10, 19, 0},
    };
    for (const auto& c : cases) {
        NqMenuView* m = menu(rows(c.items), c.attrs, 176, c.height);
        EXPECT_EQ(m->core()->fVisibleRows, c.rows) << c.attrs << " " << c.height;
        EXPECT_EQ(m->core()->fCache.fSize, c.rows);
        m->removeFromParent();
    }
}

TEST_F(MenuSuite, Oem1SingleItemSitsOnSecondRow) {
    NqMenuView* m = menu(rows(1), "scroll-style='oem1'", 176, 80);
    EXPECT_EQ(m->core()->itemOnRow(0), kNone);
    EXPECT_EQ(m->core()->itemOnRow(1), 0);
    EXPECT_EQ(m->core()->rowOfItem(0), 1);
    NqRect r;
    ASSERT_TRUE(m->core()->itemRect(0, &r));
    EXPECT_EQ(r.top, 20 << 16);
}

TEST_F(MenuSuite, Oem2GapRowReportsNoSelection) {
    NqMenuView* m = menu(rows(10), "scroll-style='oem2'", 176, 80);
    ASSERT_TRUE(m->setSelection(9));
    recorder_->events.clear();
    EXPECT_TRUE(m->move(Core::kDown));
    EXPECT_EQ(pos(m).first, 10); // the gap after item 9
    EXPECT_EQ(m->getSelection(), -1);
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"1 -1"});
    EXPECT_TRUE(m->move(Core::kDown));
    EXPECT_EQ(pos(m).first, 0);
    EXPECT_EQ(recorder_->events.back(), "1 0");
}

TEST_F(MenuSuite, GridOfSevenInThreeColumns) {
    NqMenuView* m = menu(rows(7), "type='grid' column-count='3'", 176, 208,
                         "<box type='normal' width='40' height='30'/>"
                         "<box type='selected' width='40' height='30'/>");
    Core* c = m->core();
    EXPECT_EQ(c->fTotalCols, 3);
    EXPECT_EQ(c->fTotalRows, 3);
    EXPECT_EQ(c->fVisibleCols, 3);
    EXPECT_EQ(c->fVisibleRows, 3);
    struct {
        int32_t from, direction, to;
    } moves[] = {
        {6, Core::kDown, 1}, {0, Core::kRight, 1}, {2, Core::kRight, 3}, {3, Core::kLeft, 2},
        {4, Core::kUp, 1},   {1, Core::kDown, 4},  {0, Core::kLeft, 6},
    };
    for (const auto& mv : moves) {
        ASSERT_TRUE(m->setSelection(mv.from));
        EXPECT_TRUE(m->move(mv.direction)) << mv.from << " " << mv.direction;
        EXPECT_EQ(m->getSelection(), mv.to) << mv.from << " " << mv.direction;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// A one-row grid with narrow cells never shows more columns than it has cells: its preferred
// width without a bound is its cells' (not 32767 one-pixel columns and as many cache slots).
TEST_F(MenuSuite, OneRowGridWantsNoMoreColumnsThanCells) {
    struct Case {
        int32_t cells, cellWidth, width, cols;
    } cases[] = {{3, 1, 0, 3}, {3, 20, 0, 3}, {3, 20, 176, 3}, {12, 20, 176, 8}, {0, 1, 0, 1}};
    for (const Case& k : cases) {
        std::string box = "width='" + std::to_string(k.cellWidth) + "' height='12'/>";
        NqMenuView* m = menu(rows(k.cells), "type='grid' row-count='1'", 176, 40,
                             "<box type='normal' " + box + "<box type='selected' " + box, false);
        NqSize size{0, 0}, room{k.width << 16, 0};
        ASSERT_TRUE(m->getPreferredSize(&size, &room));
        EXPECT_EQ(size.fWidth, (k.cols * k.cellWidth) << 16) << k.cells << " of " << k.cellWidth;
        m->setSize(size.fWidth, size.fHeight);
        EXPECT_EQ(m->core()->fVisibleCols, k.cols) << k.cells << " of " << k.cellWidth;
        EXPECT_LE(m->core()->fCache.fSize, k.cols) << k.cells << " of " << k.cellWidth;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuSuite, KeysThroughTheContainer) {
    NqMenuView* m = menu(rows(10), "scroll-style='none'", 176, 80);
    uidemo::harness_key(211, true);
    uidemo::harness_run(50);
    uidemo::harness_key(211, false);
    uidemo::harness_run(50);
    EXPECT_EQ(pos(m), std::make_pair(1, 0));
    uidemo::harness_key(227, true);
    uidemo::harness_key(227, false);
    uidemo::harness_run(50);
    EXPECT_EQ(pos(m), std::make_pair(4, 3));
}

TEST_F(MenuSuite, FastScrollLongPressPagesDown) {
    for (bool fast : {false, true}) {
        NqMenuView* m =
            menu(rows(20), fast ? "fast-scroll='true'" : "fast-scroll='false'", 176, 100);
        NqKeyEvent e(211, 0, NqKeyEvent::kLongPress, 0, 6);
        m->onKey(&e);
        // Without fast scroll a held key moves one item a pulse (the layer's focus
        // scrolling), never a page at once.
        if (fast)
            EXPECT_EQ(pos(m), std::make_pair(4, 4));
        else
            EXPECT_LT(m->getSelection(), 2);
        m->removeFromParent();
    }
}

TEST_F(MenuSuite, IndexKeysSelectNumberedItems) {
    TestRows* r = rows(3);
    NqMenuView* m = menu(r, "index-numbers='true'", 176, 80);
    NqKeyEvent two('2', 0);
    EXPECT_TRUE(m->onKey(&two));
    EXPECT_EQ(m->getSelection(), 1);
    EXPECT_EQ(recorder_->events.back(), "5 1");
    // No item carries number 5: nothing happens.
    recorder_->events.clear();
    NqKeyEvent six('6', 0);
    EXPECT_TRUE(m->onKey(&six));
    EXPECT_EQ(m->getSelection(), 1);
    EXPECT_TRUE(recorder_->events.empty());
    // With twelve symbols '*' is number 10: in a list of 10 that is no item, not the gap row
    // after the last one.
    NqMenuView* gap = menu(rows(10), "index-numbers='true' scroll-style='oem2'", 176, 80);
    gap->getSkin().fIndexNumberParts = NqMenuViewSkin::k12_IndexNumbers;
    recorder_->events.clear();
    NqKeyEvent star('*', 0);
    EXPECT_TRUE(gap->onKey(&star));
    EXPECT_EQ(pos(gap), std::make_pair(0, 0));
    EXPECT_TRUE(recorder_->events.empty());
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MenuSuite, PreferredSizeAutoSizesAskedAxes) {
    NqMenuView* m = menu(rows(3), "", 176, 200);
    NqSize size;
    NqSize heightOnly{-0x10000, 0};
    ASSERT_TRUE(m->getPreferredSize(&size, &heightOnly));
    EXPECT_EQ(size.fHeight, 60 << 16);
    NqSize bounded{176 << 16, 50 << 16};
    ASSERT_TRUE(m->getPreferredSize(&size, &bounded));
    EXPECT_EQ(size.fHeight, 40 << 16);
}

TEST_F(MenuSuite, ScrollIndicatorBitsFollowTop) {
    uint32_t flags = 0;
    nq_handset_GetScrollIndicatorStyle(&flags);
    bool legal = flags & kNqScrollIndicateLegal;
    for (const char* style : {"wrap", "none"}) {
        NqMenuView* m = menu(rows(10), std::string("scroll-style='") + style + "'", 176, 80);
        bool none = !strcmp(style, "none");
        struct {
            int32_t selection;
            uint32_t byTop, byLegal, byLegalNone;
        } cases[] = {{0, 2, 3, 2}, {5, 3, 3, 3}, {9, 1, 3, 1}};
        for (const auto& c : cases) {
            m->setSelection(c.selection);
            uint32_t bits = 0;
            m->getScrollIndicator(&bits);
            EXPECT_EQ(bits, !legal ? c.byTop
                            : none ? c.byLegalNone
                                   : c.byLegal)
                << style << " " << c.selection;
        }
        m->removeFromParent();
    }
}

} // namespace
