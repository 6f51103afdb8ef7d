// The soft-key data source's rows: separators after a row only between two listed rows, the
// numbering marker, entries left out (the image column going with the only entry that had an
// image) and disabled commands.
#include <string>
#include <vector>

#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSKDataSource.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class SKRows : public ViewSuite {};

// "A" a command, "I" a command with an intent (its icon is its image), "x" a disabled
// command, "|" a separator, "#" the accelerator marker, "2" the secondary marker.
NqSoftKeys* set_of(const char* entries) {
    NqSoftKeys* set = new NqSoftKeys;
    for (int32_t i = 0; entries[i]; i++) {
        char label[2] = {entries[i], 0};
        switch (entries[i]) {
        case '|':
            set->addSeparator();
            break;
        case '#':
            set->addMarker(NqSKItem::kAccel_MarkerType);
            break;
        case '2':
            set->addMarker(NqSKItem::kSecondary_MarkerType);
            break;
        case 'I':
            set->addCommand(uint32_t(100 + i), 0, 5, label, nullptr, NqSoftKeys::kOK_Intent);
            break;
        case 'x':
            set->addCommand(uint32_t(100 + i), 0, 5, label, nullptr, 0);
            set->setCommandEnabled(uint32_t(100 + i), 0, 5, false);
            break;
        default:
            set->addCommand(uint32_t(100 + i), 0, 5, label, nullptr, 0);
        }
    }
    return set;
}

std::string column(NqSKDataSource* ds, int32_t c) {
    std::string out;
    for (int32_t row = 0; row < ds->getRowCount(); row++)
        out += (row ? " " : "") + std::to_string(ds->getInteger(c, row));
    return out;
}

std::string labels(NqSKDataSource* ds) {
    std::string out;
    for (int32_t row = 0; row < ds->getRowCount(); row++) {
        NqString s;
        ds->getString(&s, 0, row);
        out += s.text();
    }
    return out;
}

TEST_F(SKRows, RowsAndColumnsFromTheEntries) {
    struct Case {
        const char* entries;
        std::vector<int32_t> leftOut; // ended by -1
        const char* rows;
        const char* separators;
        const char* numbers;
        const char* disabled;
        int32_t imageFields;
    } cases[] = {
        {"A|B", {-1}, "AB", "1 0", "0 1", "0 0", 0},
        {"AB|", {-1}, "AB", "0 0", "0 1", "0 0", 0},
        {"|AB", {-1}, "AB", "0 0", "0 1", "0 0", 0},
        {"A||B", {-1}, "AB", "1 0", "0 1", "0 0", 0},
        // The marker after two rows: those are unnumbered, the rows after it count from 0.
        {"AB#CD", {-1}, "ABCD", "0 0 0 0", "-1 -1 0 1", "0 0 0 0", 0},
        {"AB2CD", {-1}, "ABCD", "0 0 0 0", "0 1 2 3", "0 0 0 0", 0},
        // The only entry with an image left out: no image column.
        {"AIB", {-1}, "AIB", "0 0 0", "0 1 2", "0 0 0", 1},
        {"AIB", {1, -1}, "AB", "0 0", "0 1", "0 0", 0},
        // A separator before a row left out still falls between two listed rows.
        {"A|IB", {2, -1}, "AB", "1 0", "0 1", "0 0", 0},
        {"AxB", {-1}, "AxB", "0 0 0", "0 1 2", "0 1 0", 0},
    };
    for (const Case& c : cases) {
        NqSoftKeys* set = set_of(c.entries);
        NqSKDataSource* ds = new NqSKDataSource(set, c.leftOut.data(), false);
        EXPECT_EQ(labels(ds), c.rows) << c.entries;
        EXPECT_EQ(column(ds, NqSKDataSource::kSeparatorColumn), c.separators) << c.entries;
        EXPECT_EQ(column(ds, NqSKDataSource::kNumberColumn), c.numbers) << c.entries;
        EXPECT_EQ(column(ds, NqSKDataSource::kDisabledColumn), c.disabled) << c.entries;
        EXPECT_EQ(ds->getFieldCount(NqDataSource::kImageFields), c.imageFields) << c.entries;
        EXPECT_EQ(ds->getFieldCount(NqDataSource::kStringFields), 1) << c.entries;
        EXPECT_EQ(ds->getFieldCount(NqDataSource::kAllFields),
                  c.imageFields + 1 + NqSKDataSource::kIntColumns)
            << c.entries;
        // A row from beyond the table is no entry.
        EXPECT_EQ(ds->entryAt(ds->getRowCount()), nullptr);
        EXPECT_EQ(ds->entryAt(0x7FFF), nullptr);
        EXPECT_EQ(ds->getInteger(NqSKDataSource::kDisabledColumn, 0x7FFF), 0);
        ds->Release();
        set->Release();
    }
    // Images suppressed: none, whatever the entries have.
    NqSoftKeys* set = set_of("AI");
    NqSKDataSource* ds = new NqSKDataSource(set, nullptr, true);
    EXPECT_EQ(ds->getFieldCount(NqDataSource::kImageFields), 0);
    EXPECT_EQ(ds->getImage(0, 1), nullptr);
    ds->Release();
    // Without a set the source is empty.
    ds = new NqSKDataSource(nullptr, nullptr, false);
    EXPECT_EQ(ds->getRowCount(), 0);
    EXPECT_EQ(ds->getFieldCount(NqDataSource::kStringFields), 0);
    ds->Release();
    set->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// The menu takes its disabled, cascade, check-mark, separator and index-number fields from the
// columns.
TEST_F(SKRows, ConfigureMenuViewMapsTheColumns) {
    NqMenuView* menu = NqMenuView::Create(NqView::kVisible_Flag);
    NqSKDataSource::configureMenuView(menu);
    EXPECT_EQ(menu->getField(NqMenuViewCore::kDisabledField), NqSKDataSource::kDisabledColumn);
    EXPECT_EQ(menu->getField(NqMenuViewCore::kChildmarkField), NqSKDataSource::kCascadeColumn);
    EXPECT_EQ(menu->getField(NqMenuViewCore::kCheckmarkField), NqSKDataSource::kMarkedColumn);
    EXPECT_EQ(menu->getField(NqMenuViewCore::kSeparatorField), NqSKDataSource::kSeparatorColumn);
    EXPECT_EQ(menu->getField(NqMenuViewCore::kIndexNumberField), NqSKDataSource::kNumberColumn);
    menu->Release();
}

} // namespace
