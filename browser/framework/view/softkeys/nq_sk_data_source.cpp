// The soft-key data source: rows walk the set each time, so a change of the set shows at the
// next question; labels, images and the numbering marker are taken when the source is made.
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
    if (!fSet) return;
    int32_t index = 0, counted = 0;
    for (NqSKItem* i = fSet->first(); i; i = i->fNext, index++) {
        if (i->isMarker()) {
            // The accelerator marker: the rows after it are numbered from 0.
            if (!this->leftOut(index) && i->getMarkerType() == NqSKItem::kAccel_MarkerType)
                fNumberBase = counted;
            continue;
        }
        if (!listed(index, i)) continue;
        counted++;
        if (i->getLabel() && *i->getLabel()) fHasLabels = true;
        if (!fNoIcons && (i->getImage() || i->getIntent() != NqSoftKeys::kNo_Intent))
            fHasImages = true;
    }
}

NqSKDataSource::~NqSKDataSource() {
    for (NqImage* icon : fIcons)
        if (icon) icon->Release();
    if (fSet) fSet->Release();
}

bool NqSKDataSource::leftOut(int32_t index) const {
    for (int32_t i = 0; fLeftOut[i] >= 0; i++)
        if (fLeftOut[i] == index) return true;
    return false;
}

bool NqSKDataSource::listed(int32_t index, const NqSKItem* item) const {
    if (item->isSeparator() || item->isMarker() || !item->isVisible()) return false;
    return !leftOut(index);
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
        return (fHasImages ? 1 : 0) + (fHasLabels ? 1 : 0) + kIntColumns;
    case kImageFields:
        return fHasImages ? 1 : 0;
    case kStringFields:
        return fHasLabels ? 1 : 0;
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
    NqSKItem* item = number == 0 && fHasImages ? entryAt(row) : nullptr;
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
    case kSeparatorColumn: {
        // A separator between this row and the next listed one.
        if (row + 1 >= getRowCount()) return 0;
        NqSKItem* next = entryAt(row + 1);
        for (NqSKItem* i = item->fNext; i && i != next; i = i->fNext)
            if (i->isSeparator()) return 1;
        return 0;
    }
    case kNumberColumn:
        return row - fNumberBase >= 0 ? row - fNumberBase : -1;
    default:
        return 0;
    }
}

void NqSKDataSource::configureMenuView(NqMenuView* menu) {
    menu->setField(NqMenuViewCore::kDisabledField, kDisabledColumn);
    menu->setField(NqMenuViewCore::kChildmarkField, kCascadeColumn);
    menu->setField(NqMenuViewCore::kCheckmarkField, kMarkedColumn);
    menu->setField(NqMenuViewCore::kSeparatorField, kSeparatorColumn);
    menu->setField(NqMenuViewCore::kIndexNumberField, kNumberColumn);
}

void NqSKDataSource::bind(NqMenuView* menu) {
    configureMenuView(menu);
    menu->setDataSource(this);
}

void NqSKDataSource::setMarked(int32_t row, bool on) {
    NqSKItem* item = entryAt(row);
    if (!item || item->isMarked() == on) return;
    item->setMarked(on);
    NqDataSourceEvent changed(NqDataSourceEvent::kChange, row);
    NqEventSink::SendToListeners(this, &changed);
}
