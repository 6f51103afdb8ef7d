// The least data source, data-source event and proxy until the content services land: the base
// source has no rows; the list source keeps labels only (no pictures). Waits for the
// browser-suite content, storage and services.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/menu/nq_data_source.h"

int32_t NqDataSource::getRowCount() {
    return 0;
}

int32_t NqDataSource::getFieldCount(int32_t kind) {
    static const int32_t kCounts[4] = {2, 1, 1, 0};
    return kind >= 0 && kind < 4 ? kCounts[kind] : 0;
}

NqImage* NqDataSource::getImage(int32_t, int32_t) {
    return nullptr;
}

bool NqDataSource::getString(NqString*, int32_t, int32_t) {
    return false;
}

int32_t NqDataSource::getInteger(int32_t, int32_t) {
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

int32_t NqListDataSource::getFieldCount(int32_t kind) {
    return kind == kAllFields || kind == kStringFields ? 1 : 0;
}

bool NqListDataSource::getString(NqString* out, int32_t number, int32_t row) {
    if (number != 0 || row < 0 || row >= fLabels.count()) return false;
    NqStringBag::Locker lock(fLabels);
    int32_t length = 0;
    const char* text = lock.getAt(row, &length);
    if (!text) return false;
    out->setBytes(text, length);
    return true;
}

bool NqListDataSource::addRow(const char* label) {
    if (fLabels.addCString(label ? label : "", true) == kNqStringBagRefused) return false;
    notifyChange(fLabels.count() - 1, NqDataSourceEvent::kInsert);
    return true;
}

void NqListDataSource::inflate(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element) return;
    NqRODom::ElementIterator it(dom, element, "data");
    while (const NqRODomNode* data = it.Next()) {
        const char* label = NqRODom::GetAttr(data, "label");
        if (label && *label && !addRow(label)) return;
    }
}

NqDataSourceEvent::NqDataSourceEvent(int32_t code, int32_t row) : NqEvent(kType, 0) {
    setFast16(uint16_t(code));
    setFast32(uint32_t(row));
}

NqDataSourceEvent* NqDataSourceEvent::FromEvent(NqEvent* e) {
    return e && e->getType() == kType ? static_cast<NqDataSourceEvent*>(e) : nullptr;
}

NqDataSourceProxy::NqDataSourceProxy(NqDataSource* wrapped) : fWrapped(wrapped) {
    if (fWrapped) {
        fWrapped->AddRef();
        NqEventSink::AddListener(fWrapped, this);
    }
}

NqDataSourceProxy::~NqDataSourceProxy() {
    if (fWrapped) {
        NqEventSink::RemoveListener(fWrapped, this);
        fWrapped->Release();
    }
}

int32_t NqDataSourceProxy::getRowCount() {
    return fWrapped ? fWrapped->getRowCount() : 0;
}

int32_t NqDataSourceProxy::getFieldCount(int32_t kind) {
    return fWrapped ? fWrapped->getFieldCount(kind) : NqDataSource::getFieldCount(kind);
}

NqImage* NqDataSourceProxy::getImage(int32_t number, int32_t row) {
    return fWrapped ? fWrapped->getImage(number, row) : nullptr;
}

bool NqDataSourceProxy::getString(NqString* out, int32_t number, int32_t row) {
    return fWrapped && fWrapped->getString(out, number, row);
}

int32_t NqDataSourceProxy::getInteger(int32_t number, int32_t row) {
    return fWrapped ? fWrapped->getInteger(number, row) : 0;
}

bool NqDataSourceProxy::HandleEvent(NqEvent* e) {
    if (NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(e)) {
        sourceChanged(d->getCode(), d->getRow());
        return true;
    }
    return fWrapped ? fWrapped->HandleEvent(e) : NqDataSource::HandleEvent(e);
}

void NqDataSourceProxy::sourceChanged(int32_t code, int32_t row) {
    NqDataSourceEvent e(code, row);
    NqEventSink::SendToListeners(this, &e);
}
