// The least data source, data-source event and proxy until the content services land: the base
// source has no rows.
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
