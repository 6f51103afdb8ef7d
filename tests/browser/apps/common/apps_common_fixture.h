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
            return true;
        }
        return false;
    }
    std::vector<std::pair<int32_t, int32_t>> take() {
        std::vector<std::pair<int32_t, int32_t>> out;
        out.swap(got);
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> got;
};

using Changes = std::vector<std::pair<int32_t, int32_t>>;
