// Soft-key entries: making, copying, deleting, comparing and carrying out one entry.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

char* dup_text(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
    memcpy(copy, text, n + 1);
    return copy;
}

bool same_text(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    return strcmp(a, b) == 0;
}

} // namespace

NqSKItem::NqSKItem(uint8_t type, const char* label, NqImage* image, uint8_t intent)
    : fLabel(dup_text(label)), fImage(image), fIntent(intent),
      fFlags(uint8_t(type << kDataTypeShift | kVisible_Flag | kEnabled_Flag)) {
    NQ_ASSERT((fFlags & kDataTypeMask) == uint8_t(type << kDataTypeShift));
    if (image) image->AddRef();
    if (type == kSeparator_DataType || type == kMarker_DataType) fFlags &= ~kEnabled_Flag;
}

NqSKItem::NqSKItem(const NqSKItem& other)
    : fLabel(dup_text(other.fLabel)), fImage(other.fImage), fData(other.fData),
      fData2(other.fData2), fValue(other.fValue), fIntent(other.fIntent), fFlags(other.fFlags) {
    if (fImage) fImage->AddRef();
    switch (getDataType()) {
    case kEvent_DataType:
        fData = reinterpret_cast<uintptr_t>(new NqEvent(*other.getEvent()));
        fData2 = reinterpret_cast<uintptr_t>(dup_text(other.getHandlerName()));
        break;
    case kSoftKeys_DataType:
        fData = reinterpret_cast<uintptr_t>(new NqSoftKeys(*other.getSoftKeys()));
        break;
    default:
        break;
    }
}

NqSKItem::~NqSKItem() {
    if (fLabel) NqFree(fLabel);
    if (fImage) fImage->Release();
    switch (getDataType()) {
    case kEvent_DataType:
        delete getEvent();
        if (fData2) NqFree(reinterpret_cast<char*>(fData2));
        break;
    case kSoftKeys_DataType:
        if (NqSoftKeys* s = getSoftKeys()) s->Release();
        break;
    default:
        break;
    }
}

void NqSKItem::setLabel(const char* label) {
    char* copy = dup_text(label);
    if (fLabel) NqFree(fLabel);
    fLabel = copy;
}

NqSoftKeys* NqSKItem::getSoftKeys() const {
    return dataIsSoftKeys() ? reinterpret_cast<NqSoftKeys*>(fData) : nullptr;
}
NqEvent* NqSKItem::getEvent() const {
    return dataIsEvent() ? reinterpret_cast<NqEvent*>(fData) : nullptr;
}
const char* NqSKItem::getHandlerName() const {
    return dataIsEvent() ? reinterpret_cast<const char*>(fData2) : nullptr;
}
NqSKProc NqSKItem::getProc() const {
    return dataIsProc() ? reinterpret_cast<NqSKProc>(fData) : nullptr;
}

bool NqSKItem::isVisible() const {
    if (!(fFlags & kVisible_Flag)) return false;
    return !dataIsSoftKeys() || getSoftKeys()->hasVisible();
}

bool NqSKItem::isEnabled() const {
    if (!(fFlags & kEnabled_Flag)) return false;
    return !dataIsSoftKeys() || getSoftKeys()->hasEnabled();
}

void NqSKItem::setMarked(bool on) {
    setFlag(kMarked_Flag, on);
}

void NqSKItem::setFlag(uint8_t flag, bool on) {
    fFlags = on ? uint8_t(fFlags | flag) : uint8_t(fFlags & ~flag);
}

uint32_t NqSKItem::getTarget() const {
    if (dataIsCmd()) return uint32_t(fData);
    if (dataIsEvent() && !getHandlerName()) return getEvent()->getSinkID();
    return 0;
}

bool NqSKItem::equals(const NqSKItem& o) const {
    if (fIntent != o.fIntent || fFlags != o.fFlags || fImage != o.fImage) return false;
    if (!same_text(fLabel, o.fLabel)) return false;
    switch (getDataType()) {
    case kCommand_DataType:
    case kProc_DataType:
        return fData == o.fData && fData2 == o.fData2 && fValue == o.fValue;
    case kEvent_DataType:
        return same_text(getHandlerName(), o.getHandlerName()) && getEvent()->Equals(*o.getEvent());
    case kSoftKeys_DataType:
        return getSoftKeys()->equals(*o.getSoftKeys());
    case kSeparator_DataType:
        return true;
    case kMarker_DataType:
        return fData == o.fData;
    default:
        NQ_ASSERT_MSG(false, "!\"bad skitem type\"");
        return false;
    }
}

bool NqSKItem::post(NqViewLayer* layer) const {
    switch (getDataType()) {
    case kCommand_DataType: {
        NqEvent* e = new NqCmdEvent(uint32_t(fData2), fValue, uint32_t(fData));
        if ((e = NqSoftKeys::filterEvent(layer, e))) NqEvent::Post(e);
        return true;
    }
    case kEvent_DataType: {
        NqEvent* e = NqSoftKeys::filterEvent(layer, new NqEvent(*getEvent()));
        if (!e) return true;
        if (const char* name = getHandlerName()) {
            if (NqEventHandler::Dispatch(name, e, NqEventHandler::kSearchTypeMask)) return true;
            delete e;
            return false;
        }
        NqEvent::Post(e);
        return true;
    }
    case kProc_DataType:
        return getProc()(getProcData(), fValue);
    default:
        NQ_ASSERT_MSG(false, "!\"bad datatype for posting\"");
        return false;
    }
}
