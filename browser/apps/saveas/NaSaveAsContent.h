// The save-as folder's content: a proxy over a folder's rows that keeps one 8-bit flag per
// wrapped row (the rows the user marked), in step with the wrapped source's changes.
#pragma once

#include <cstdint>

#include "browser/framework/content/nq_data_source.h"

class NaSaveAsContent : public NqDataSourceProxy {
  public:
    // Takes a reference to the source; the flags start cleared, one per row.
    explicit NaSaveAsContent(NqDataSource* source);
    ~NaSaveAsContent() override;

    uint8_t flag(int32_t row) const;
    void setFlag(int32_t row, uint8_t value);
    int32_t flagCount() const { return fUseCount; }
    int32_t flagCapacity() const { return fCapacity; }

    // Keeps the flags in step (1 insert, 2 remove, 3 change, others: the whole source), then
    // tells the listeners.
    void sourceChanged(int32_t code, int32_t row) override;
    void sourceInserted(int32_t row, int32_t count) override;

  private:
    bool reserve(int32_t capacity);
    void insertFlag(int32_t row);
    void freeFlags();
    void resetFlags();

    uint8_t* fItems = nullptr;
    int32_t fUseCount = 0;
    int32_t fCapacity = 0;
};
