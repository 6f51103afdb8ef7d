// The emoticon sets the emoticon inputer offers (mode 5 emoticons, mode 6 emoji): a picker data
// source over ranges of characters; a range starting at 0 stands for one item.
#pragma once

#include <cstdint>

class NqString;

class NqEmotPickerDataSource {
  public:
    struct Range {
        uint32_t start, end;
    };
    constexpr NqEmotPickerDataSource(const Range* ranges, int32_t count)
        : fRanges(ranges), fUseCount(count) {}
    // The set of an input mode (5 or 6), or nil.
    static const NqEmotPickerDataSource* ForMode(int32_t mode);
    // Items over the ranges in order: end - start + 1 each, 1 for a range starting at 0.
    int32_t countItems() const;
    // The character of an item (0 for a range starting at 0, or an index out of the set).
    uint32_t itemAt(int32_t index) const;
    // The range at an index below the range count.
    void getRange(int32_t index, uint32_t* start, uint32_t* end) const;
    // Every item that is a character, in order, as UTF-8.
    void appendText(NqString* out) const;

  private:
    const Range* fRanges;
    int32_t fUseCount;
};
