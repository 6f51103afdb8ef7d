// The data-source proxy: another source's rows through a row mapping, its changes re-announced.
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_data_source.h"

NqDataSourceProxy::NqDataSourceProxy(NqDataSource* source) {
    setSource(source);
}

NqDataSourceProxy::~NqDataSourceProxy() {
    if (fSource) {
        NqEventSink::RemoveListener(fSource, this);
        fSource->Release();
    }
}

void NqDataSourceProxy::setSource(NqDataSource* source) {
    if (fSource) NqEventSink::RemoveListener(fSource, this);
    if (source != fSource) {
        if (source) source->AddRef();
        if (fSource) fSource->Release();
        fSource = source;
    }
    if (fSource) NqEventSink::AddListener(fSource, this);
}

int32_t NqDataSourceProxy::getRowCount() {
    return fSource ? fSource->getRowCount() : 0;
}

int32_t NqDataSourceProxy::getFieldCount(int32_t kind) {
    return fSource ? fSource->getFieldCount(kind) : 0;
}

NqImage* NqDataSourceProxy::getImage(int32_t number, int32_t row) {
    if (!fSource) return nullptr;
    int32_t r = mapRow(row);
    return r < 0 ? nullptr : fSource->getImage(number, r);
}

bool NqDataSourceProxy::getString(NqString* out, int32_t number, int32_t row) {
    if (!fSource) return false;
    int32_t r = mapRow(row);
    return r >= 0 && fSource->getString(out, number, r);
}

int32_t NqDataSourceProxy::getInteger(int32_t number, int32_t row) {
    if (!fSource) return 0;
    int32_t r = mapRow(row);
    return r < 0 ? 0 : fSource->getInteger(number, r);
}

int32_t NqDataSourceProxy::mapRow(int32_t row) {
    return row;
}

bool NqDataSourceProxy::translateEvent(const NqDataSourceEvent* e) {
    int32_t count = getRowCount();
    for (int32_t i = 0; i < count; i++)
        if (mapRow(i) == e->getRow()) {
            sourceChanged(e->getCode(), i);
            return true;
        }
    sourceChanged(NqDataSourceEvent::kUnknownChange, -1);
    return true;
}

void NqDataSourceProxy::sourceChanged(int32_t code, int32_t row) {
    NqDataSourceEvent e(code, row);
    NqEventSink::SendToListeners(this, &e);
}

void NqDataSourceProxy::sourceInserted(int32_t row, int32_t count) {
    if (count == 1) return sourceChanged(NqDataSourceEvent::kInsert, row);
    NqDataSourceEvent e(NqDataSourceEvent::kInsert, row);
    e.setSpan(count);
    NqEventSink::SendToListeners(this, &e);
}

bool NqDataSourceProxy::HandleEvent(NqEvent* e) {
    if (NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(e)) {
        int32_t row = d->getRow();
        // A change naming a row the source cannot have is not passed on as one.
        int32_t count = fSource ? fSource->getRowCount() : 0;
        int32_t span = d->getSpan();
        if (!NqDataSourceEvent::RowInRange(d->getCode(), row, count, span)) return true;
        if (d->getCode() == NqDataSourceEvent::kInsertRange) {
            // A proxy whose rows are not the source's own cannot say where the range went.
            if (row != mapRow(row) || row + span - 1 != mapRow(row + span - 1))
                sourceChanged(NqDataSourceEvent::kUnknownChange, -1);
            else
                sourceInserted(row, span);
            return true;
        }
        if (row >= 0 && row != mapRow(row)) return translateEvent(d);
        sourceChanged(d->getCode(), row);
        return true;
    }
    if (!fSource) return NqDataSource::HandleEvent(e);
    int32_t row;
    if (NqDataSourceEvent::GetRowIndex(e, &row)) NqDataSourceEvent::SetRowIndex(e, mapRow(row));
    uint32_t target = e->getSinkID();
    bool handled = NqEvent::SendTo(e, fSource->getSinkID()) == kNqEventHandled;
    e->setSinkID(target);
    return handled;
}

void NqDataSourceProxy::inflate(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element) return;
    // The suite's data-source factory goes by element name.
    NqDataSource* made = nullptr;
    for (const NqRODomNode* child = NqRODom::FirstChild(element); child && !made;
         child = NqRODom::NextSibling(child)) {
        if (NqRODom::IsText(child)) continue;
        made = NqDataSource::Create(NqRODom::GetName(child));
        if (made) made->inflate(dom, child);
    }
    if (!made) return;
    setSource(made);
    made->notifyChange(-1, NqDataSourceEvent::kUnknownChange);
    made->Release();
}
