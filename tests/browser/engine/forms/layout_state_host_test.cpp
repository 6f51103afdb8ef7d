// The layout state's small operations: automatic access keys, access keys found inside an
// element kept over the state's restore, nested list widths measured five levels deep, and the
// icon row and soft-key box measured from the built-in icons' pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_lists.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/table.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "browser/engine/glue/tv_icons.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/engine/fugu/layout_fixture.h"
#include "tests/browser/suite_fixture.h"

namespace {

class LayoutStateOps : public Suite {};

TEST_F(LayoutStateOps, AutomaticKeysRunOneToNineThenZeroThenOne) {
    LayoutAutoKey k;
    AccessKeyInit(&k);
    std::string seen(1, char(k.key));
    for (int i = 0; i < 11; i++) {
        AccessKeyNext(&k);
        seen += char(k.key);
    }
    EXPECT_EQ(seen, "123456789012"); // the tenth '0', the eleventh '1'
    EXPECT_EQ(k.links, 11);
    k.skipNext = 1; // held once
    AccessKeyNext(&k);
    EXPECT_EQ(char(k.key), '2');
    EXPECT_EQ(k.skipNext, 0);
    AccessKeyNext(&k);
    EXPECT_EQ(char(k.key), '3');
}

TEST_F(LayoutStateOps, KeysFoundInsideAnElementSurviveTheRestore) {
    LayoutState saved{};
    LayoutState current{};
    NqMID* outer = GlueMemNewFromBytes("outer", 6);
    NqMID* inner = GlueMemNewFromBytes("inner", 6);
    saved.accessKeys.target[3] = 0x1111; // bound before the element
    saved.accessKeys.target[7] = 1;
    saved.accessKeys.name[7] = ptr_word(outer);
    current = saved;
    current.accessKeys.target[5] = 0x2222; // bound inside the element
    current.accessKeys.target[8] = 1;
    current.accessKeys.name[8] = ptr_word(inner);
    current.curY = 99;
    uint32_t asserts = DevAssertCount();
    RestoreLayoutState(&current, &saved);
    EXPECT_EQ(current.curY, saved.curY); // the rest of the state comes back
    EXPECT_EQ(current.accessKeys.target[3], 0x1111u);
    EXPECT_EQ(current.accessKeys.target[5], 0x2222u);
    EXPECT_EQ(current.accessKeys.name[7], ptr_word(outer));
    EXPECT_EQ(current.accessKeys.name[8], ptr_word(inner));
    EXPECT_EQ(DevAssertCount(), asserts);
    // The same key bound to two elements inside and outside: reported, the inner one wins.
    LayoutAccessKeys to{}, from{};
    to.target[2] = 1;
    to.name[2] = ptr_word(outer);
    from.target[2] = 1;
    from.name[2] = ptr_word(inner);
    AccessKeysMerge(&to, &from);
    EXPECT_EQ(to.name[2], ptr_word(inner));
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    LayoutAccessKeys both{};
    both.name[0] = ptr_word(outer);
    both.name[1] = ptr_word(inner);
    AccessKeysRelease(&both);
    EXPECT_EQ(both.name[0], 0u);
    AccessKeysClear(&to);
    for (uint32_t w : to.target)
        EXPECT_EQ(w, 0u);
}

TEST_F(LayoutStateOps, SixNestedListsMeasureFiveLevels) {
    auto measure = [](int depth) {
        ListWidthStack s{};
        int32_t current = 0, max = 0;
        const int32_t indent = 10;
        for (int d = 0; d < depth; d++)
            ListWidthPush(&s, indent, &current, &max);
        ListWidthAdd(&s, 30); // the innermost item's text
        ListWidthPop(&s, indent, &current, &max, kKindItem);
        for (int d = 0; d < depth; d++)
            ListWidthPop(&s, indent, &current, &max, kKindUl);
        EXPECT_EQ(s.depth, 0);
        return max;
    };
    int32_t one = measure(1), five = measure(5), six = measure(6);
    EXPECT_EQ(one, 30 + 10);
    EXPECT_GT(five, one);
    EXPECT_EQ(six, five); // the sixth level is not measured
}

// Cells of a two-row table (row bottoms 50 and 80, table top 0, no borders or spacing), each
// with one content drawable at its top: the content of a middle cell moves down by half of the
// spare height rounded down, of a bottom cell by all of it; a top cell stays; a cell's box
// reaches the bottom of its last row.
TEST_F(LayoutStateOps, MiddleCellsMoveHalfTheirSpareHeightBottomCellsAllOfIt) {
    struct Case {
        int16_t row, content;
        uint32_t valign;
        int16_t shift;
    } cases[] = {
        {0, 40, 4, 5},  // 10 shorter than its row: 5
        {0, 39, 4, 5},  // 11 shorter: still 5
        {0, 40, 6, 10}, // bottom
        {0, 39, 7, 11}, // bottom
        {0, 40, 1, 0},  // top
        {0, 49, 4, 0},  // one pixel spare: half of it is no pixel
        {1, 19, 4, 5},  // the second row starts at the first row's bottom: 30 high
    };
    const int32_t n = int32_t(sizeof cases / sizeof cases[0]);
    DrawList* list = DrawListNew(176, 208);
    ASSERT_NE(list, nullptr);
    LayoutState state{};
    NqMID* cellsM = GlueMemAlloc(int32_t(sizeof(TableCell)) * (n + 1), 0);
    NqMID* bottomsM = GlueMemAlloc(4, 0);
    ASSERT_TRUE(cellsM && bottomsM);
    auto* cells = static_cast<TableCell*>(NqMidGetPtr(cellsM));
    memset(cells, 0, sizeof(TableCell) * size_t(n + 1));
    auto* bottoms = static_cast<int16_t*>(NqMidGetPtr(bottomsM));
    bottoms[0] = 50;
    bottoms[1] = 80;
    for (int32_t i = 0; i < n; i++) {
        TableCell& c = cells[i];
        c.row = cases[i].row;
        c.rowspan = 1;
        c.backgroundItem = -1;
        c.contentHeight = cases[i].content;
        c.valign = cases[i].valign;
        uint32_t h = DrawableNew(&state, 1, 0);
        ASSERT_NE(h, 0u);
        Drawable* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)));
        d->y = cases[i].row ? 50 : 0;
        c.firstItem = int16_t(DrawListAppend(list, h));
    }
    // The last cell: a box in the second row, 4 pixels high, stretched to the row's bottom.
    TableCell& boxed = cells[n];
    boxed.row = 1;
    boxed.rowspan = 1;
    boxed.valign = 1;
    uint32_t box = DrawableNew(&state, kKindBackground, 0);
    ASSERT_NE(box, 0u);
    static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(box)))->y = 50;
    static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(box)))->height = 4;
    boxed.backgroundItem = int16_t(DrawListAppend(list, box));
    boxed.firstItem = boxed.backgroundItem;
    TableInfo info{};
    info.cellCount = int16_t(n + 1);
    info.cells = ptr_word(cellsM);
    info.rowBottoms = ptr_word(bottomsM);
    info.numRows = 2;
    TableAlignCells(&info, list, &state, 0);
    for (int32_t i = 0; i < n; i++) {
        Drawable* d = DrawListLockItem(list, i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->y, (cases[i].row ? 50 : 0) + cases[i].shift) << "cell " << i;
        DrawListUnlockItem(list, i);
    }
    Drawable* b = DrawListLockItem(list, boxed.backgroundItem);
    EXPECT_EQ(b->y, 50);
    EXPECT_EQ(b->height, 30);
    DrawListUnlockItem(list, boxed.backgroundItem);
    GlueMemRelease(cellsM);
    GlueMemRelease(bottomsM);
    DrawListFree(list);
}

// The drawable area of a card is the view; a nested list loses its frame (2, or 3 for mode 7)
// on each side, and a list of mode 3 also the icon row above it.
TEST_F(LayoutStateOps, NestedListsLoseTheirFrameAndModeThreeItsIconRow) {
    int16_t vw = 0, vh = 0;
    TVDrawGetViewSize(&vw, &vh);
    struct Case {
        uint16_t mode;
        int16_t width, height, wantWidth, wantHeight;
    } cases[] = {
        {0, 50, 60, vw, vh},
        {2, 100, 60, 96, 56},
        {7, 100, 60, 94, 54},
        {5, 100, 0, 96, int16_t(vh - 4)}, // no height: the view's
        {3, 100, 60, 96, int16_t(56 - LayoutIconRowHeight())},
        {2, 3, 3, 0, 0}, // smaller than its frame: nothing, never negative
    };
    ASSERT_GT(LayoutIconRowHeight(), 0);
    for (const Case& c : cases) {
        int16_t w = -1, h = -1;
        CardViewArea(&w, &h, c.mode, c.width, c.height);
        EXPECT_EQ(w, c.wantWidth) << "mode " << c.mode;
        EXPECT_EQ(h, c.wantHeight) << "mode " << c.mode;
    }
}

// The icon row and the soft-key box take the built-in icons' sizes as their pictures decode:
// the sizes compared with the BMP headers of the same icons read here (width at byte 18, height
// at byte 22, a negative height for rows stored top down).
using IconSizes = Layout;

void bmp_size(int32_t number, int32_t* width, int32_t* height) {
    *width = *height = -1;
    NqMID* m = TVIconLoad(number);
    ASSERT_NE(m, nullptr) << number;
    const auto* b = static_cast<const uint8_t*>(GlueMemLock(m));
    ASSERT_GE(GlueGetMIDSize(m), 26);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(b), 2), "BM");
    auto le32 = [b](int at) {
        return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                       uint32_t(b[at + 3]) << 24);
    };
    *width = le32(18);
    *height = le32(22) < 0 ? -le32(22) : le32(22);
    GlueMemUnlock(m);
    GlueMemRelease(m);
}

TEST_F(IconSizes, TheIconRowAndTheSoftKeyBoxFollowTheIconsPictures) {
    int32_t w500, h500, w527, h527;
    bmp_size(500, &w500, &h500);
    bmp_size(527, &w527, &h527);
    ASSERT_GT(h500, 0);
    EXPECT_EQ(LayoutIconRowHeight(), h500 + 2 * 3);
    int32_t column = (w527 + 6 + 1) & ~1; // an even width
    EXPECT_EQ(SoftKeyBoxWidth(6), 4 * column + 2 * 2);
    // A list of mode 3 loses the row below its frame.
    int16_t w = 0, h = 0;
    CardViewArea(&w, &h, 3, 100, 80);
    EXPECT_EQ(h, 80 - 2 * 2 - (h500 + 6));
}

// A nested list's view fits whole lines: a line and the 2-pixel gap for each (the tallest link
// highlight in frame style 7); a page list (frame style 0) is left alone.
TEST_F(IconSizes, NestedListViewsFitWholeLines) {
    TextAttr attr;
    DrawAttrInit(kKindText, 1, &attr);
    const int32_t P = DrawAttrLineHeight(&attr, 0) + 2;
    ASSERT_GT(P, 2);
    struct Case {
        uint16_t frame;
        int32_t lines, view, content;
        int32_t wantView, wantContent;
    } cases[] = {
        {0, 3, 100, 300, 100, 300},               // a page: untouched
        {2, 3, 100, 300, 3 * P - 2, 298},         // three lines, the last gap off the content
        {2, 0, 100, 40, 40, 40},                  // the content fits: the view is the content
        {2, 0, 100, 300, 100 - 100 % P - 2, 300}, // the partial line and the gap go
        {2, 100 / P + 1, 100, 300, 100 - 100 % P - 2, 300}, // more lines than fit
        {7, 0, 100, 300, 100 - 100 % 16 - 2, 300}, // the tallest highlight (14) sets the pitch
    };
    for (const Case& c : cases) {
        DrawList* list = DrawListNew(100, int16_t(c.view));
        ASSERT_NE(list, nullptr);
        list->mode = 1;
        list->frameStyle = c.frame;
        list->pageHeight = int16_t(c.content);
        if (c.frame == 7)
            for (int16_t h : {9, 14, 3}) {
                uint32_t d = DrawableNew(nullptr, kKindHighlight, 0);
                ASSERT_NE(d, 0u);
                int32_t at = DrawListAppend(list, d);
                ASSERT_GE(at, 0);
                DrawListLockItem(list, at)->height = h;
                DrawListUnlockItem(list, at);
            }
        DrawListFitLines(list, c.lines);
        EXPECT_EQ(list->height, c.wantView) << c.frame << " " << c.lines << " " << c.content;
        EXPECT_EQ(list->pageHeight, c.wantContent) << c.frame << " " << c.lines;
        DrawListFree(list);
    }
    // The view height is first held to the given height and the frame style's view area.
    int16_t vw = 0, vh = 0;
    TVDrawGetViewSize(&vw, &vh);
    for (int16_t given : {int16_t(30), int16_t(vh + 100)}) {
        DrawList* list = DrawListNew(100, 0);
        list->mode = 1;
        list->frameStyle = 2;
        list->pageHeight = 20000;
        DrawListFitViewHeight(list, given);
        int32_t limit = given < vh - 4 ? given : vh - 4;
        EXPECT_EQ(list->height, limit - limit % P - 2) << given;
        DrawListFree(list);
    }
}

} // namespace
