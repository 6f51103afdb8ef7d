// A sorted view of another data source without copying it: a permutation of the source's row
// numbers, sorted stably in place by the subclass's comparison and kept in order as the source
// announces inserts, removals and changes. Queries go through to the source's row.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_data_source.h"

class NqDataSourceSorter : public NqDataSourceProxy {
  public:
    NqDataSourceSorter() : NqDataSourceProxy(nullptr) {}
    ~NqDataSourceSorter() override;
    // True when source row a must be shown before source row b.
    virtual bool compare(int32_t rowA, int32_t rowB) = 0;
    // Rebuilds the index from the source and tells the listeners (reload, row -1).
    void sort();
    int32_t getRowCount() override { return fIndex.count(); }
    int32_t mapRow(int32_t row) override;
    bool HandleEvent(NqEvent* e) override;

  private:
    void inserted(int32_t sourceRow);
    // count new source rows from sourceRow on: sorted among themselves and merged into the
    // index in one pass, announced as one insert per run of them that lands together.
    void insertedRange(int32_t sourceRow, int32_t count);
    void removed(int32_t sourceRow);
    void changed(int32_t sourceRow);
    int32_t find(int32_t sourceRow);
    // The position after every row that does not come after the source row.
    int32_t insertionPoint(int32_t sourceRow);
    NqTArray<int32_t> fIndex;
};

// Sorts rows[0..count) in place by the sorter's compare, stably, without allocating: insertion
// below threshold entries, else halves sorted alike and merged by rotation. Terminates with
// every entry kept once whatever the comparison answers.
void NqDataSourceSorterSort(int32_t* rows, int32_t count, int32_t threshold,
                            NqDataSourceSorter* sorter);

// A sorter ordered by a callback with user data, inverted with the reverse flag.
class NqCallbackDataSourceSorter : public NqDataSourceSorter {
  public:
    using Callback = bool (*)(void* user, int32_t rowA, int32_t rowB);
    NqCallbackDataSourceSorter(Callback callback, void* user) : fCallback(callback), fUser(user) {}
    bool compare(int32_t rowA, int32_t rowB) override;
    void setReverse(bool on) { fReverse = on; }

  private:
    Callback fCallback;
    void* fUser;
    bool fReverse = false;
};

// A sorter whose comparison function can be toggled: setting the same function again reverses
// the order; without a function the source's own order (or its reverse).
class NqToggleSorter : public NqDataSourceSorter {
  public:
    using Compare = bool (*)(NqDataSource* source, int32_t rowA, int32_t rowB);
    NqToggleSorter() = default;
    bool compare(int32_t rowA, int32_t rowB) override;
    void setCompare(Compare function);
    Compare getCompare() const { return fCompare; }
    bool isReversed() const { return fReverse; }

  private:
    Compare fCompare = nullptr;
    bool fReverse = false;
};
