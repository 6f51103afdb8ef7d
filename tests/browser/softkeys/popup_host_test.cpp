// The soft-key popup on uidemo's host loop: its menu over the soft-key data source (rows,
// columns, entries left out), keys moving and choosing through the menu, cascades one level at
// a time with the selection kept, and the rows drawn in the frame buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/browser/softkeys/popup_fixture.h"

namespace {

using namespace popup_test;


TEST_F(Popup, ItsMenuListsTheEntriesLeftOffTheKeysWithTheirStates) {
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->menu(), nullptr);
    EXPECT_EQ(p->menu()->getParent(), p);
    // OK is on the left key, "Options" on the right one; separators are no rows.
    EXPECT_EQ(rows(p), (std::vector<std::string>{"Edit", "Send", "More", "Off"}));
    NqDataSource* ds = p->menu()->getDataSource();
    ASSERT_EQ(ds->getRowCount(), 4);
    struct Col {
        int32_t column;
        std::vector<int32_t> values;
    } cols[] = {
        {NqSKDataSource::kDisabledColumn, {0, 0, 0, 1}},
        {NqSKDataSource::kCascadeColumn, {0, 0, 1, 0}},
        {NqSKDataSource::kSeparatorColumn, {0, 1, 0, 0}},
        {NqSKDataSource::kMarkedColumn, {0, 0, 0, 0}},
    };
    for (const Col& c : cols) {
        std::vector<int32_t> got;
        for (int32_t row = 0; row < 4; row++)
            got.push_back(ds->getInteger(c.column, row));
        EXPECT_EQ(got, c.values) << "column " << c.column;
    }
    NqString s;
    ASSERT_TRUE(ds->getString(&s, 0, 1));
    EXPECT_TRUE(s.equalsCString("Send"));
    EXPECT_FALSE(ds->getString(&s, 0, 4));
    EXPECT_EQ(p->menu()->getSelection(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Popup, KeysMoveThroughTheMenuAndChooseTheSelectedEntry) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::vector<uint32_t> commands;
        bool stillOpen;
    } cases[] = {
        {"accept chooses the first row", {244}, {30}, false},
        {"down then accept", {211, 244}, {31}, false},
        {"right chooses too", {211, 233}, {31}, false},
        {"up wraps to the disabled row, which does nothing", {210, 244}, {}, true},
        {"a cascade opens and its first row is chosen", {211, 211, 244, 244}, {40}, false},
        {"left inside a cascade goes back, the selection kept", {211, 211, 244, 232, 210, 244},
         {31},
         false},
        {"clear dismisses", {224}, {}, false},
    };
    for (const Case& c : cases) {
        NqSoftKeyPopup* p = open();
        ASSERT_NE(p, nullptr) << c.what;
        cmdApp_->commands.clear();
        for (uint16_t k : c.keys)
            press(k, 400);
        EXPECT_EQ(cmdApp_->commands, c.commands) << c.what;
        EXPECT_EQ(ac_->skDialogCount(), c.stillOpen ? 1 : 0) << c.what;
        if (ac_->skDialogCount()) press(224, 400);
        ASSERT_EQ(ac_->skDialogCount(), 0) << c.what;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Popup, TheCascadeShowsItsOwnRowsAndGoingBackRestoresTheRowsBefore) {
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    press(211, 400);
    press(211, 400);
    uint32_t bits = 0;
    p->getScrollIndicator(&bits);
    EXPECT_EQ(bits, 4u) << "the selected row is a cascade";
    press(244, 400);
    EXPECT_EQ(p->depth(), 2);
    EXPECT_EQ(rows(p), (std::vector<std::string>{"Inner A", "Inner B"}));
    p->getScrollIndicator(&bits);
    EXPECT_EQ(bits, 8u) << "a cascade is open";
    press(232, 500); // the slide back takes 430 ms
    EXPECT_EQ(p->depth(), 1);
    EXPECT_EQ(rows(p), (std::vector<std::string>{"Edit", "Send", "More", "Off"}));
    EXPECT_EQ(p->selected(), 2);
    // One menu is left in the popup once the slide back is over.
    int32_t menus = 0;
    for (int32_t i = 0; i < p->countChildren(); i++)
        menus += p->getChild(i) == p->menu();
    EXPECT_EQ(p->countChildren(), 1);
    EXPECT_EQ(menus, 1);
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Popup, TheSelectedRowIsDrawnOnTheHighlightAndMovesWithTheKeys) {
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    uint32_t highlight = app_->getSkin()->getColor(NqUISkin::kHighlight_Color);
    hsGIRect m = onScreen(p->menu());
    ASSERT_EQ(m.bottom - m.top, 4 * NqSoftKeyPopup::kRowHeight);
    for (int32_t selected : {0, 1, 2}) {
        for (int32_t row = 0; row < 4; row++) {
            int32_t y0 = m.top + row * NqSoftKeyPopup::kRowHeight;
            int32_t got = share(m, y0, y0 + NqSoftKeyPopup::kRowHeight, highlight);
            if (row == selected)
                EXPECT_GE(got, 70) << "row " << row << " selected " << selected;
            else
                EXPECT_LE(got, 5) << "row " << row << " selected " << selected;
            // Every row shows its label.
            EXPECT_GE(ink(m, y0, y0 + NqSoftKeyPopup::kRowHeight), 20) << "row " << row;
        }
        press(211, 50);
    }
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Popup, MovingTheSelectionLeavesNoInkOfTheRowsBelowTheirBoxes) {
    // The labels sit on the rows' bottoms and ink a little below them: what a move repaints
    // must come out as a whole repaint of the popup after it, down to the frame under the menu.
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    hsGIRect m = onScreen(p->menu()), band{m.left, m.top, m.right, m.bottom + 4};
    auto frame = [&band] {
        std::vector<uint16_t> f;
        for (int32_t y = band.top; y < band.bottom; y++)
            for (int32_t x = band.left; x < band.right; x++)
                f.push_back(uidemo::harness_pixels()[y * 176 + x]);
        return f;
    };
    for (int32_t step = 0; step < 2; step++) {
        press(211, 50);
        std::vector<uint16_t> part = frame();
        p->invalidate();
        uidemo::harness_run(50);
        EXPECT_TRUE(part == frame()) << "after " << step + 1 << " moves";
    }
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Popup, TheDataSourceLeavesOutTheListedIndexesSeparatorsMarkersAndHiddenEntries) {
    NqSoftKeys* set = new NqSoftKeys;
    set->addCommand(1, 0, 5, "A", nullptr, 0); // index 0
    set->addCommand(2, 0, 5, "B", nullptr, 0); // 1
    set->addMarker(NqSKItem::kAccel_MarkerType);
    set->addCommand(3, 0, 5, "C", nullptr, 0); // 3
    set->addSeparator();
    set->addCommand(4, 0, 5, "D", nullptr, 0); // 5
    set->setCommandVisible(4, 0, 5, false);
    set->addCommand(6, 0, 5, "E", nullptr, 18); // 6
    struct Case {
        std::vector<int32_t> leftOut;
        bool noIcons;
        std::string rows;
        int32_t imageFields;
    } cases[] = {
        {{-1}, false, "ABCE", 1},
        {{0, -1}, false, "BCE", 1},
        {{1, 6, -1}, true, "AC", 0},
        {{0, 1, 3, -1}, false, "E", 1},
    };
    for (const Case& c : cases) {
        NqSKDataSource* ds = new NqSKDataSource(set, c.leftOut.data(), c.noIcons);
        std::string got;
        for (int32_t row = 0; row < ds->getRowCount(); row++)
            got += labelOf(ds->entryAt(row));
        EXPECT_EQ(got, c.rows);
        EXPECT_EQ(ds->entryAt(ds->getRowCount()), nullptr);
        EXPECT_EQ(ds->entryAt(-1), nullptr);
        EXPECT_EQ(ds->getFieldCount(NqDataSource::kImageFields), c.imageFields);
        ds->Release();
    }
    NqSKDataSource* ds = new NqSKDataSource(set, nullptr, false);
    ds->setMarked(1, true);
    EXPECT_TRUE(set->itemAt(1)->isMarked());
    EXPECT_EQ(ds->getInteger(NqSKDataSource::kMarkedColumn, 1), 1);
    EXPECT_EQ(ds->getInteger(NqSKDataSource::kSeparatorColumn, 2), 1) << "C before the separator";
    ds->Release();
    set->Release();
}

} // namespace
