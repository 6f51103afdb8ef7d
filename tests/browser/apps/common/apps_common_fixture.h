// Shared pieces of the applications' common-service tests: a source of integer keys that
// announces its edits, and a listener that records data-source events.
#pragma once

#include <utility>
#include <vector>

#include "browser/framework/content/nq_data_source.h"
#include "tests/browser/view/view_fixture.h"

// Rows of one integer key (field 0); every edit is announced like a store's.
class KeySource : public NqDataSource {
  public:
    int32_t getRowCount() override { return int32_t(keys.size()); }
    int32_t getFieldCount(int32_t kind) override { return kind == kIntFields || kind == 0; }
    int32_t getInteger(int32_t, int32_t row) override {
        return row >= 0 && row < getRowCount() ? keys[size_t(row)] : 0;
    }
    void insert(int32_t row, int32_t key) {
        keys.insert(keys.begin() + row, key);
        notifyChange(row, NqDataSourceEvent::kInsert);
    }
    // The keys inserted from row on, told in one event.
    void insertBatch(int32_t row, const std::vector<int32_t>& batch) {
        keys.insert(keys.begin() + row, batch.begin(), batch.end());
        notifyInserted(row, int32_t(batch.size()));
    }
    void remove(int32_t row) {
        keys.erase(keys.begin() + row);
        notifyChange(row, NqDataSourceEvent::kRemove);
    }
    void change(int32_t row, int32_t key) {
        keys[size_t(row)] = key;
        notifyChange(row, NqDataSourceEvent::kChange);
    }
    std::vector<int32_t> keys;
};

// Every data-source event its source sends: (code, row).
class ChangeLog : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(e)) {
            got.emplace_back(d->getCode(), d->getRow());
            spans.push_back(d->getSpan());
            if (counted) {
                // The count the listener follows from the events alone, checked against the
                // source's at every event.
                switch (d->getCode()) {
                case NqDataSourceEvent::kInsert:
                case NqDataSourceEvent::kInsertRange:
                    tracked += d->getSpan();
                    break;
                case NqDataSourceEvent::kRemove:
                    tracked--;
                    break;
                case NqDataSourceEvent::kChange:
                    break;
                default:
                    tracked = counted->getRowCount();
                    break;
                }
                if (tracked != counted->getRowCount()) countsWrong++;
            }
            return true;
        }
        return false;
    }
    std::vector<std::pair<int32_t, int32_t>> take() {
        std::vector<std::pair<int32_t, int32_t>> out;
        out.swap(got);
        spans.clear();
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> got;
    std::vector<int32_t> spans;      // each event's rows (a range insert's count, else 1)
    NqDataSource* counted = nullptr; // the source whose count is followed, or nil
    int32_t tracked = 0;
    int32_t countsWrong = 0;
};

using Changes = std::vector<std::pair<int32_t, int32_t>>;
