// The menu's row cache and the mark source.
#include "browser/framework/view/menu/nq_menu_cache.h"

#include <new>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/skin/nq_image.h"

// --- image holders ---------------------------------------------------------------------------

void NqMenuImageHolder::setImage(NqImage* image) {
    if (fImage) fImage->Release();
    fImage = image;
}

void NqMenuImageHolder::imageChanged() {
    if (fView && !fRect.isEmpty()) fView->invalidateRect(&fRect);
}

// --- the cache -------------------------------------------------------------------------------

int32_t NqMenuViewCache::rowCount() const {
    if (!fData) return 0;
    int32_t n = fData->getRowCount();
    // A source answering a negative count has no rows.
    if (!NQ_CHECK_MSG(n >= 0, "rowCount >= 0")) return 0;
    return n > 0xFFFE ? 0xFFFE : n;
}

void NqMenuViewCache::bind(NqDataSource* source) {
    fData = source;
    auto count = [source](int32_t kind) {
        int32_t n = source ? source->getFieldCount(kind) : 0;
        return uint16_t(n < 0 ? 0 : n > 64 ? 64 : n);
    };
    fStringCount = count(NqDataSource::kStringFields);
    fImageCount = count(NqDataSource::kImageFields);
    fIntegerCount = count(NqDataSource::kIntFields);
    empty();
}

void NqMenuViewCache::freeArrays() {
    if (fStrings) {
        for (int32_t i = fSize * fStringCount - 1; i >= 0; i--)
            fStrings[i].~NqString();
        NqFree(fStrings);
    }
    if (fImages) {
        for (int32_t i = fSize * fImageCount - 1; i >= 0; i--)
            fImages[i].setImage(nullptr);
        NqFree(fImages);
    }
    if (fIntegers) NqFree(fIntegers);
    if (fIntegersMarks) NqFree(fIntegersMarks);
    if (fRows) NqFree(fRows);
    if (fItems) NqFree(fItems);
    fStrings = nullptr;
    fImages = nullptr;
    fIntegers = nullptr;
    fIntegersMarks = nullptr;
    fRows = nullptr;
    fItems = nullptr;
    fYsValid = false;
}

void NqMenuViewCache::buildArrays() {
    NQ_ASSERT(!fStrings && !fImages && !fIntegers && !fIntegersMarks);
    if (fSize <= 0) return;
    auto alloc = [](int32_t bytes) { return NqMallocEx(bytes, kNqMemSeverityFatal); };
    fRows = static_cast<uint16_t*>(alloc(fSize * 2));
    for (int32_t i = 0; i < fSize; i++)
        fRows[i] = kInvalidIndex;
    fItems = static_cast<int32_t*>(alloc(fSize * 4));
    for (int32_t i = 0; i < fSize; i++)
        fItems[i] = 0;
    if (int32_t n = fSize * fStringCount) {
        fStrings = static_cast<NqString*>(alloc(n * int32_t(sizeof(NqString))));
        for (int32_t i = 0; i < n; i++)
            new (&fStrings[i]) NqString();
    }
    if (int32_t n = fSize * fImageCount) {
        fImages = static_cast<NqMenuImageHolder*>(alloc(n * int32_t(sizeof(NqMenuImageHolder))));
        for (int32_t i = 0; i < n; i++)
            new (&fImages[i]) NqMenuImageHolder();
    }
    if (int32_t n = fSize * fIntegerCount) {
        fIntegers = static_cast<int32_t*>(alloc(n * 4));
        fIntegersMarks = static_cast<uint8_t*>(alloc(n));
        for (int32_t i = 0; i < n; i++) {
            fIntegers[i] = 0;
            fIntegersMarks[i] = 0;
        }
    }
}

void NqMenuViewCache::resize(int32_t slots, bool arrange) {
    freeArrays();
    fSize = slots < 0 ? 0 : slots;
    buildArrays();
    if (arrange) {
        int32_t n = rowCount();
        fCount = uint16_t(n);
        fOffset = n < fSize ? 0 : uint16_t(n);
    }
}

void NqMenuViewCache::empty() {
    freeArrays();
    buildArrays();
}

int32_t NqMenuViewCache::slotOf(uint16_t item) {
    if (fSize <= 0 || !fRows) return -1;
    int32_t slot = item < fOffset ? item : item + fSize - (fCount % fSize);
    slot %= fSize;
    if (fRows[slot] != item) {
        fRows[slot] = item;
        if (item < rowCount()) {
            for (int32_t i = 0; i < fStringCount; i++)
                fStrings[slot * fStringCount + i].truncate(0);
            for (int32_t i = 0; i < fImageCount; i++)
                fImages[slot * fImageCount + i].setImage(nullptr);
            for (int32_t i = 0; i < fIntegerCount; i++)
                fIntegersMarks[slot * fIntegerCount + i] = 0;
        }
    }
    return slot;
}

int32_t NqMenuViewCache::GetInteger(uint16_t item, int32_t num) {
    NQ_ASSERT(item != kInvalidIndex && num >= 0 && num < fIntegerCount);
    if (num < 0 || num >= fIntegerCount) return 0;
    int32_t slot = slotOf(item);
    if (slot < 0) return item < rowCount() ? fData->getInteger(num, item) : 0;
    int32_t k = slot * fIntegerCount + num;
    if (!fIntegersMarks[k]) {
        fIntegers[k] = item < rowCount() ? fData->getInteger(num, item) : 0;
        fIntegersMarks[k] = 1;
    }
    return fIntegers[k];
}

const NqString& NqMenuViewCache::GetString(uint16_t item, int32_t num) {
    fScratch.truncate(0);
    if (num < 0 || num >= fStringCount || !fData || item >= rowCount()) return fScratch;
    int32_t slot = slotOf(item);
    if (slot < 0) {
        fData->getString(&fScratch, num, item);
        return fScratch;
    }
    NqString& s = fStrings[slot * fStringCount + num];
    // An empty string is asked for again next time.
    if (s.isEmpty()) fData->getString(&s, num, item);
    return s;
}

NqMenuImageHolder* NqMenuViewCache::GetImage(uint16_t item, int32_t num) {
    if (num < 0 || num >= fImageCount || !fData || item >= rowCount()) return nullptr;
    int32_t slot = slotOf(item);
    if (slot < 0) return nullptr;
    NqMenuImageHolder* h = &fImages[slot * fImageCount + num];
    if (!h->fImage) h->setImage(fData->getImage(num, item));
    return h;
}

// --- the mark source -------------------------------------------------------------------------

NqMenuMarkSource::NqMenuMarkSource(NqDataSource* wrapped, uint8_t markableColumn)
    : NqDataSourceProxy(wrapped), fSource(wrapped), fMarkable(markableColumn) {
    if (fSource) fSource->AddRef();
    int32_t n = fSource ? fSource->getFieldCount(NqDataSource::kIntFields) : 0;
    fMarkColumn = n < 0 ? 0 : n;
    sizeMarks();
}

NqMenuMarkSource::~NqMenuMarkSource() {
    if (fMarks) NqFree(fMarks);
    if (fSource) fSource->Release();
}

int32_t NqMenuMarkSource::getFieldCount(int32_t kind) {
    int32_t n = NqDataSourceProxy::getFieldCount(kind);
    return kind == kAllFields || kind == kIntFields ? n + 1 : n;
}

int32_t NqMenuMarkSource::getInteger(int32_t number, int32_t row) {
    if (number == fMarkColumn) return getMark(row);
    return NqDataSourceProxy::getInteger(number, row);
}

void NqMenuMarkSource::sizeMarks() {
    int32_t n = fSource ? fSource->getRowCount() : 0;
    if (n < 0) n = 0;
    if (n > fCapacity) {
        int32_t cap = n;
        auto* marks = static_cast<int32_t*>(NqMallocEx(cap * 4, kNqMemSeverityFatal));
        for (int32_t i = 0; i < fCount; i++)
            marks[i] = fMarks[i];
        if (fMarks) NqFree(fMarks);
        fMarks = marks;
        fCapacity = cap;
    }
    for (int32_t i = fCount; i < n; i++)
        fMarks[i] = 0;
    fCount = n;
}

int32_t NqMenuMarkSource::getMark(int32_t row) {
    int32_t n = fSource ? fSource->getRowCount() : 0;
    if (!NQ_CHECK_MSG(n == fCount || n < 0, "marks follow the rows")) sizeMarks();
    return row >= 0 && row < fCount ? fMarks[row] : 0;
}

void NqMenuMarkSource::setMark(int32_t row, int32_t value) {
    if (row >= 0 && row < fCount) fMarks[row] = value;
}

bool NqMenuMarkSource::isMarkable(int32_t row) {
    return fMarkable == 255 || (fSource && fSource->getInteger(fMarkable, row) != 0);
}

void NqMenuMarkSource::setAllMarks(int32_t value) {
    for (int32_t i = 0; i < fCount; i++)
        if (isMarkable(i)) fMarks[i] = value;
}

void NqMenuMarkSource::insertMark(int32_t row) {
    int32_t count = fCount;
    if (count + 1 > fCapacity) {
        int32_t cap = fCapacity ? fCapacity * 2 : 4;
        auto* marks = static_cast<int32_t*>(NqMallocEx(cap * 4, kNqMemSeverityFatal));
        for (int32_t i = 0; i < count; i++)
            marks[i] = fMarks[i];
        if (fMarks) NqFree(fMarks);
        fMarks = marks;
        fCapacity = cap;
    }
    for (int32_t i = count; i > row; i--)
        fMarks[i] = fMarks[i - 1];
    fMarks[row] = 0;
    fCount = count + 1;
}

void NqMenuMarkSource::removeMark(int32_t row) {
    for (int32_t i = row; i + 1 < fCount; i++)
        fMarks[i] = fMarks[i + 1];
    fCount--;
    if (fCount == 0 && fMarks) {
        NqFree(fMarks);
        fMarks = nullptr;
        fCapacity = 0;
    }
}

void NqMenuMarkSource::sourceInserted(int32_t row, int32_t count) {
    // New rows are unmarked and the marks after them move on; rows past the marks are a full
    // change, as for a single insert.
    if (row >= 0 && row < fCount) {
        for (int32_t i = 0; i < count; i++)
            insertMark(row + i);
    } else {
        sizeMarks();
        setAllMarks(0);
    }
    NqDataSourceProxy::sourceInserted(row, count);
}

void NqMenuMarkSource::sourceChanged(int32_t code, int32_t row) {
    if (code == NqDataSourceEvent::kInsert && row >= 0 && row < fCount) {
        insertMark(row);
    } else if (code == NqDataSourceEvent::kRemove && row >= 0 && row < fCount) {
        removeMark(row);
    } else if (code != NqDataSourceEvent::kChange) {
        sizeMarks();
        setAllMarks(0);
    }
    NqDataSourceProxy::sourceChanged(code, row);
}
