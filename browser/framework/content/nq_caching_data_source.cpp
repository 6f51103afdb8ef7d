// The caching data source: row objects made on demand, a window of them kept.
#include <cstring>

#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

NqCachingDataSource::NqCachingDataSource(Provider* provider) : fProvider(provider) {
    NQ_ASSERT_MSG(provider != nullptr, "pProvider != nil");
}

NqCachingDataSource::~NqCachingDataSource() {
    reset(0);
    if (fEntries) NqFree(fEntries);
    if (fProvider) fProvider->Release();
}

bool NqCachingDataSource::reserve(int32_t count) {
    if (count <= fCapacity) return true;
    int32_t capacity = fCapacity ? fCapacity : 16;
    while (capacity < count) capacity *= 2;
    void* grown = NqRealloc(fEntries, capacity * int32_t(sizeof(NqPlugin*)));
    if (!grown) return false;
    fEntries = static_cast<NqPlugin**>(grown);
    fCapacity = capacity;
    return true;
}

bool NqCachingDataSource::HandleEvent(NqEvent* e) {
    int32_t row;
    if (NqDataSourceEvent::GetRowIndex(e, &row) && row >= 0 && row < fCount) {
        NqPlugin* entry = entryAt(row);
        if (entry && entry->handleEvent(this, e)) return true;
    }
    return NqDataSource::HandleEvent(e);
}

int32_t NqCachingDataSource::getFieldCount(int32_t kind) {
    return fProvider ? fProvider->getFieldCount(kind) : 0;
}

NqImage* NqCachingDataSource::getImage(int32_t number, int32_t row) {
    NqPlugin* entry = entryAt(row);
    return entry ? entry->getImage(number) : nullptr;
}

bool NqCachingDataSource::getString(NqString* out, int32_t number, int32_t row) {
    NqPlugin* entry = entryAt(row);
    return entry && entry->getString(out, number);
}

int32_t NqCachingDataSource::getInteger(int32_t number, int32_t row) {
    NqPlugin* entry = entryAt(row);
    return entry ? entry->getInteger(number) : 0;
}

void NqCachingDataSource::purge(int32_t row) {
    int32_t made = 0;
    for (int32_t j = 0; j < fCount; j++) {
        if (!fEntries[j]) continue;
        made++;
        int32_t distance = j > row ? j - row : row - j;
        if (made <= kKeepFirst || distance <= kKeepNear) continue;
        delete fEntries[j];
        fEntries[j] = nullptr;
    }
}

NqPlugin* NqCachingDataSource::entryAt(int32_t row) {
    if (!NQ_CHECK_MSG(row >= 0 && row < fCount, "row >= 0 && row < fEntryData.count()"))
        return nullptr;
    if (!fEntries[row]) {
        purge(row);
        if (fProvider) fEntries[row] = fProvider->createEntry(row);
        NQ_ASSERT_MSG(fEntries[row], "rows[row]");
    }
    return fEntries[row];
}

void NqCachingDataSource::reset(int32_t count) {
    for (int32_t i = 0; i < fCount; i++) delete fEntries[i];
    fCount = 0;
    if (count < 0 || !reserve(count)) count = 0;
    for (int32_t i = 0; i < count; i++) fEntries[i] = nullptr;
    fCount = count;
}

void NqCachingDataSource::reload() {
    if (fCount == 0) return;
    reset(0);
    notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

void NqCachingDataSource::insertRow(int32_t index, NqPlugin* entry) {
    if (!NQ_CHECK(index >= 0 && index <= fCount) || !reserve(fCount + 1)) {
        delete entry;
        return;
    }
    memmove(fEntries + index + 1, fEntries + index, size_t(fCount - index) * sizeof(NqPlugin*));
    fEntries[index] = entry;
    fCount++;
    notifyChange(index, NqDataSourceEvent::kInsert);
}

void NqCachingDataSource::appendRow(NqPlugin* entry) {
    insertRow(fCount, entry);
}

void NqCachingDataSource::appendRows(NqPlugin* const* entries, int32_t count) {
    if (count <= 0) return;
    if (!reserve(fCount + count)) {
        for (int32_t i = 0; i < count; i++)
            delete entries[i];
        return;
    }
    int32_t first = fCount;
    for (int32_t i = 0; i < count; i++)
        fEntries[first + i] = entries[i];
    fCount += count;
    notifyInserted(first, count);
}

void NqCachingDataSource::removeRow(int32_t index) {
    if (!NQ_CHECK(index >= 0 && index < fCount)) return;
    delete fEntries[index];
    memmove(fEntries + index, fEntries + index + 1, size_t(fCount - index - 1) * sizeof(NqPlugin*));
    fCount--;
    notifyChange(index, NqDataSourceEvent::kRemove);
}

void NqCachingDataSource::setRow(int32_t index, NqPlugin* entry) {
    if (!NQ_CHECK(index >= 0 && index < fCount)) return;
    fEntries[index] = entry;
    notifyChange(index, NqDataSourceEvent::kChange);
}
