// The menu data source over the entries of a soft-key set: one row per listed entry (the
// entries whose indexes are left out, separators and markers are not rows). Row strings are
// the labels; the image is the entry's own or its intent's icon unless icons are off; the
// integer columns tell a disabled row, a cascade, a marked row and a row a separator follows.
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
        kIntColumns = 4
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
    void bind(NqMenuView* menu);
    // Sets or clears the marked bit of a row's entry and tells the listeners.
    void setMarked(int32_t row, bool on);

  private:
    bool listed(int32_t index, const NqSKItem* item) const;
    NqSoftKeys* fSet;
    // The intents' icons, fetched from the resources once each (nil: not asked yet).
    NqImage* fIcons[kIntents] = {};
    bool fIconAsked[kIntents] = {};
    int32_t fLeftOut[kMaxLeftOut + 1] = {-1, -1, -1, -1};
    bool fNoIcons;
};
