// The save-as content's flag array, one flag per wrapped row.
#include <cstring>

#include "browser/apps/saveas/NaSaveAsContent.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

NaSaveAsContent::NaSaveAsContent(NqDataSource* source) : NqDataSourceProxy(source) { resetFlags(); }

NaSaveAsContent::~NaSaveAsContent() { freeFlags(); }

uint8_t NaSaveAsContent::flag(int32_t row) const {
    return row >= 0 && row < fUseCount ? fItems[row] : 0;
}

void NaSaveAsContent::setFlag(int32_t row, uint8_t value) {
    if (row >= 0 && row < fUseCount) fItems[row] = value;
}

void NaSaveAsContent::freeFlags() {
    if (fItems) NqFree(fItems);
    fItems = nullptr;
    fUseCount = fCapacity = 0;
}

// A block of exactly `capacity` flags holding the current ones.
bool NaSaveAsContent::reserve(int32_t capacity) {
    auto* block = static_cast<uint8_t*>(NqMallocEx(capacity, 0));
    if (!block) return false;
    if (fUseCount) std::memcpy(block, fItems, size_t(fUseCount));
    if (fItems) NqFree(fItems);
    fItems = block;
    fCapacity = capacity;
    return true;
}

void NaSaveAsContent::resetFlags() {
    int32_t rows = getWrapped() ? getWrapped()->getRowCount() : 0;
    if (rows <= 0) {
        freeFlags();
        return;
    }
    if (fCapacity < rows && !reserve(rows)) {
        freeFlags();
        return;
    }
    fUseCount = rows;
    std::memset(fItems, 0, size_t(rows));
}

void NaSaveAsContent::insertFlag(int32_t row) {
    if (!NQ_CHECK_MSG(unsigned(row) <= unsigned(fUseCount),
                      "unsigned(index) <= unsigned(fUseCount)"))
        return;
    if (fUseCount == fCapacity) {
        int32_t capacity = fCapacity ? fCapacity : fUseCount + 1;
        do
            capacity *= 2;
        while (capacity < fUseCount + 1);
        if (!reserve(capacity)) return;
    }
    std::memmove(fItems + row + 1, fItems + row, size_t(fUseCount - row));
    fItems[row] = 0;
    fUseCount++;
}

void NaSaveAsContent::sourceInserted(int32_t row, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        insertFlag(row + i);
    NqDataSourceProxy::sourceInserted(row, count);
}

void NaSaveAsContent::sourceChanged(int32_t code, int32_t row) {
    switch (code) {
    case NqDataSourceEvent::kInsert:
        insertFlag(row);
        break;
    case NqDataSourceEvent::kRemove:
        if (!NQ_CHECK_MSG(unsigned(row) < unsigned(fUseCount), "unsigned(index) < unsigned(fUseCount)"))
            break;
        if (fUseCount == 1) {
            freeFlags();
            break;
        }
        std::memmove(fItems + row, fItems + row + 1, size_t(fUseCount - row - 1));
        fUseCount--;
        break;
    case NqDataSourceEvent::kChange:
        break;
    default:
        resetFlags();
        break;
    }
    NqDataSourceProxy::sourceChanged(code, row);
}
