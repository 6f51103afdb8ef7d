// The menu data source over the entries of a soft-key set: one row per listed entry (the
// entries whose indexes are left out, invisible ones, separators and markers are not rows).
// Rows are read from the set at every question, so marks and changes of the set show at once.
// Row strings are the labels; the image is the entry's own or its intent's icon unless icons
// are off; the integer columns tell a disabled row, a cascade, a marked row, a row a separator
// follows (a separator between two listed rows; one before the first or after the last draws
// nothing) and the row's number: the accelerator marker makes the rows before it unnumbered
// (-1) and numbers the rows after it from 0. Whether any listed entry has a label or an image
// (its own or its intent's), and where the marker stands, are taken when the source is made.
#pragma once

#include <cstdint>

#include "browser/framework/content/nq_data_source.h"

class NqMenuView;
class NqSoftKeys;
class NqSKItem;

class NqSKDataSource : public NqDataSource {
  public:
    enum IntColumn : int32_t {
        kDisabledColumn = 0,
        kCascadeColumn = 1,
        kMarkedColumn = 2,
        kSeparatorColumn = 3,
        kNumberColumn = 4,
        kIntColumns = 5
    };
    static constexpr int32_t kMaxLeftOut = 3;
    static constexpr int32_t kIntents = 25; // the soft keys' intent count

    // The index list is -1 terminated (at most three indexes) or nil.
    NqSKDataSource(NqSoftKeys* set, const int32_t* leftOut, bool disableIcons);
    ~NqSKDataSource() override;

    int32_t getRowCount() override;
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;

    // The entry shown on a row, nil for none.
    NqSKItem* entryAt(int32_t row) const;
    // The menu's fields take the columns above.
    static void configureMenuView(NqMenuView* menu);
    // configureMenuView, then the menu shows this source.
    void bind(NqMenuView* menu);
    int32_t numberBase() const { return fNumberBase; }
    bool hasLabels() const { return fHasLabels; }
    bool hasImages() const { return fHasImages; }
    // Sets or clears the marked bit of a row's entry and tells the listeners.
    void setMarked(int32_t row, bool on);

  private:
    bool listed(int32_t index, const NqSKItem* item) const;
    bool leftOut(int32_t index) const;
    NqSoftKeys* fSet;
    // The intents' icons, fetched from the resources once each (nil: not asked yet).
    NqImage* fIcons[kIntents] = {};
    bool fIconAsked[kIntents] = {};
    int32_t fLeftOut[kMaxLeftOut + 1] = {-1, -1, -1, -1};
    bool fNoIcons;
    int32_t fNumberBase = 0; // listed rows before the accelerator marker
    bool fHasLabels = false;
    bool fHasImages = false;
};
