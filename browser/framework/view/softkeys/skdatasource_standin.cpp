// The soft-key data source until the toolkit's data sources land: rows walk the set each time,
// so a change of the set shows at the next question.
#include "browser/framework/view/softkeys/NqSKDataSource.h"

#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

static_assert(NqSKDataSource::kIntents == NqSoftKeys::kCountIntents);

NqSKDataSource::NqSKDataSource(NqSoftKeys* set, const int32_t* leftOut, bool disableIcons)
    : fSet(set), fNoIcons(disableIcons) {
    if (fSet) fSet->AddRef();
    for (int32_t i = 0; leftOut && i < kMaxLeftOut && leftOut[i] >= 0; i++)
        fLeftOut[i] = leftOut[i];
}

NqSKDataSource::~NqSKDataSource() {
    for (NqImage* icon : fIcons)
        if (icon) icon->Release();
    if (fSet) fSet->Release();
}

bool NqSKDataSource::listed(int32_t index, const NqSKItem* item) const {
    if (item->isSeparator() || item->isMarker() || !item->isVisible()) return false;
    for (int32_t i = 0; fLeftOut[i] >= 0; i++)
        if (fLeftOut[i] == index) return false;
    return true;
}

int32_t NqSKDataSource::getRowCount() {
    if (!fSet) return 0;
    int32_t n = 0, index = 0;
    for (NqSKItem* i = fSet->first(); i; i = i->fNext, index++)
        if (listed(index, i)) n++;
    return n;
}

int32_t NqSKDataSource::getFieldCount(int32_t kind) {
    switch (kind) {
    case kAllFields:
        return (fNoIcons ? 0 : 1) + 1 + kIntColumns;
    case kImageFields:
        return fNoIcons ? 0 : 1;
    case kStringFields:
        return 1;
    case kIntFields:
        return kIntColumns;
    default:
        return 0;
    }
}

NqSKItem* NqSKDataSource::entryAt(int32_t row) const {
    if (!fSet || row < 0) return nullptr;
    int32_t index = 0;
    for (NqSKItem* i = fSet->first(); i; i = i->fNext, index++)
        if (listed(index, i) && row-- == 0) return i;
    return nullptr;
}

NqImage* NqSKDataSource::getImage(int32_t number, int32_t row) {
    NqSKItem* item = number == 0 && !fNoIcons ? entryAt(row) : nullptr;
    if (!item) return nullptr;
    if (NqImage* image = item->getImage()) {
        image->AddRef();
        return image;
    }
    uint8_t intent = item->getIntent();
    if (intent >= NqSoftKeys::kCountIntents) return nullptr;
    if (!fIconAsked[intent]) {
        fIconAsked[intent] = true;
        fIcons[intent] = NqSKHandler::GetIntentIcon(intent);
    }
    if (fIcons[intent]) fIcons[intent]->AddRef();
    return fIcons[intent];
}

bool NqSKDataSource::getString(NqString* out, int32_t number, int32_t row) {
    NqSKItem* item = number == 0 ? entryAt(row) : nullptr;
    if (!item) return false;
    out->set(item->getLabel() ? item->getLabel() : "");
    return true;
}

int32_t NqSKDataSource::getInteger(int32_t number, int32_t row) {
    NqSKItem* item = entryAt(row);
    if (!item) return 0;
    switch (number) {
    case kDisabledColumn:
        return item->isEnabled() ? 0 : 1;
    case kCascadeColumn:
        return item->dataIsSoftKeys() ? 1 : 0;
    case kMarkedColumn:
        return item->isMarked() ? 1 : 0;
    case kSeparatorColumn:
        // A separator listed before the next row.
        for (NqSKItem* next = item->fNext; next; next = next->fNext) {
            if (next->isSeparator()) return 1;
            if (!next->isMarker() && next->isVisible()) return 0;
        }
        return 0;
    default:
        return 0;
    }
}

void NqSKDataSource::bind(NqMenuView* menu) {
    menu->setField(NqMenuViewCore::kDisabledField, kDisabledColumn);
    menu->setField(NqMenuViewCore::kChildmarkField, kCascadeColumn);
    menu->setField(NqMenuViewCore::kCheckmarkField, kMarkedColumn);
    menu->setField(NqMenuViewCore::kSeparatorField, kSeparatorColumn);
    menu->setDataSource(this);
}

void NqSKDataSource::setMarked(int32_t row, bool on) {
    NqSKItem* item = entryAt(row);
    if (!item || item->isMarked() == on) return;
    item->setMarked(on);
    NqDataSourceEvent changed(NqDataSourceEvent::kChange, row);
    NqEventSink::SendToListeners(this, &changed);
}
