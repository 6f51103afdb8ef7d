// The data-source base, the list data source and the data-source event.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap.h"

NqImage* NqDataSource::getImage(int32_t, int32_t) {
    NQ_ASSERT_MSG(false, "false");
    return nullptr;
}

bool NqDataSource::getString(NqString*, int32_t, int32_t) {
    NQ_ASSERT_MSG(false, "false");
    return false;
}

int32_t NqDataSource::getInteger(int32_t, int32_t) {
    NQ_ASSERT_MSG(false, "false");
    return 0;
}

void NqDataSource::inflate(const NqRODom*, const NqRODomNode*) {}

NqDataSource* NqDataSource::Create(const char* name) {
    if (name && strcmp(name, "default-data") == 0) return new NqListDataSource;
    return nullptr;
}

void NqDataSource::notifyChange(int32_t row, int32_t code) {
    NqDataSourceEvent e(code, row);
    NqEventSink::SendToListeners(this, &e);
}

void NqDataSource::notifyInserted(int32_t row, int32_t count) {
    if (count <= 0) return;
    NqDataSourceEvent e(NqDataSourceEvent::kInsert, row);
    e.setSpan(count);
    NqEventSink::SendToListeners(this, &e);
}

// --- the list data source --------------------------------------------------------------------

NqListDataSource::~NqListDataSource() {
    for (int32_t i = 0; i < fLabels.count() && fImages; i++)
        if (fImages[i]) fImages[i]->Release();
    if (fImages) NqFree(fImages);
}

int32_t NqListDataSource::getFieldCount(int32_t kind) {
    if (kind == kAllFields) return 2;
    return kind == kStringFields || kind == kImageFields ? 1 : 0;
}

NqImage* NqListDataSource::getImage(int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number == 0, "imageNumber == 0")) return nullptr;
    if (!NQ_CHECK(row >= 0 && row < fLabels.count())) return nullptr;
    NqImage* image = fImages ? fImages[row] : nullptr;
    if (image) image->AddRef();
    return image;
}

bool NqListDataSource::getString(NqString* out, int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number == 0, "stringNumber == 0")) return false;
    if (!NQ_CHECK(row >= 0 && row < fLabels.count())) return false;
    NqStringBag::Locker lock(fLabels);
    int32_t length = 0;
    const char* text = lock.getAt(row, &length);
    if (!text) return false;
    out->setBytes(text, length);
    return true;
}

bool NqListDataSource::addRow(const char* label, NqImage* image) {
    int32_t row = fLabels.count();
    if (row >= fImageCapacity) {
        int32_t capacity = fImageCapacity ? fImageCapacity * 2 : 8;
        void* grown = NqRealloc(fImages, capacity * int32_t(sizeof(NqImage*)));
        if (!grown) return false;
        fImages = static_cast<NqImage**>(grown);
        fImageCapacity = capacity;
    }
    if (fLabels.addCString(label ? label : "", true) == kNqStringBagRefused) return false;
    fImages[row] = image;
    if (image) image->AddRef();
    notifyChange(row, NqDataSourceEvent::kInsert);
    return true;
}

void NqListDataSource::inflate(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element) return;
    NqRODom::ElementIterator it(dom, element, "data");
    while (const NqRODomNode* data = it.Next()) {
        const char* label = NqRODom::GetAttr(data, "label");
        NQ_ASSERT_MSG(label, "label");
        NqImage* image = dom->getAttrImage(data, "image");
        bool kept = true;
        if ((label && *label) || image) kept = addRow(label, image);
        if (image) image->Release();
        if (!kept) return;
    }
}

// --- the change event ------------------------------------------------------------------------

NqDataSourceEvent::NqDataSourceEvent(int32_t code, int32_t row) : NqEvent(kType, 0) {
    setFast16(uint16_t(code));
    setFast32(uint32_t(row));
}

void NqDataSourceEvent::setSpan(int32_t count) {
    if (count <= 1) return;
    setFast16(uint16_t(kInsertRange));
    addInt(kSpanParam, count);
}

int32_t NqDataSourceEvent::getSpan() const {
    int32_t span = 1;
    if (getCode() != kInsertRange || !findInt(kSpanParam, &span) || span < 1) return 1;
    return span;
}

NqDataSourceEvent* NqDataSourceEvent::FromEvent(NqEvent* e) {
    return e && e->getType() == kType ? static_cast<NqDataSourceEvent*>(e) : nullptr;
}

bool NqDataSourceEvent::GetRowIndex(const NqEvent* e, int32_t* row) {
    return e && e->findInt(kRowIndexParam, row);
}

void NqDataSourceEvent::SetRowIndex(NqEvent* e, int32_t row) {
    if (e) e->addInt(kRowIndexParam, row); // replaces an earlier value
}

bool NqDataSourceEvent::RowInRange(int32_t code, int32_t row, int32_t count, int32_t span) {
    if (row < 0) return code == kUnknownChange && row == -1;
    switch (code) {
    case kUnknownChange: return true;
    case kInsertRange:
        return span >= 1 && row < count && span <= count - row;
    case kInsert:
    case kChange: return row < count;
    case kRemove: return row <= count;
    default: return false;
    }
}
