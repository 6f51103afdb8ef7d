// Soft-key sets: building, copying, merging, searching and changing the entries; every change
// asks the owning layer to refresh what its soft keys show.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

bool same_name(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return strcmp(a, b) == 0;
}

bool same_label(const char* a, const char* b) {
    return strcmp(a ? a : "", b ? b : "") == 0;
}

} // namespace

NqSoftKeys::NqSoftKeys() = default;

NqSoftKeys::NqSoftKeys(const NqSoftKeys& other) : NqRefCnt() {
    copyFrom(other);
}

NqSoftKeys& NqSoftKeys::operator=(const NqSoftKeys& other) {
    if (this == &other) return *this;
    removeAll();
    copyFrom(other);
    return *this;
}

NqSoftKeys::~NqSoftKeys() {
    NqSKItem* item = fItemHead;
    fItemHead = fItemTail = nullptr;
    while (item) {
        NqSKItem* next = item->fNext;
        delete item;
        item = next;
    }
}

void NqSoftKeys::copyFrom(const NqSoftKeys& other) {
    for (NqSKItem* i = other.fItemHead; i; i = i->fNext)
        appendItem(new NqSKItem(*i));
    fOverflowLabel = other.fOverflowLabel;
    fLayerID = other.fLayerID; // a copy names the owner but never refreshes it
}

void NqSoftKeys::setLayer(NqViewLayer* layer) {
    fLayer = layer;
    fLayerID = layer ? layer->getSinkID() : 0;
}

uint32_t NqSoftKeys::ResolveSink(uint32_t sink) {
    if (sink) return sink;
    NqApplication* app = NqApplication::GetCurrApp();
    if (!NQ_CHECK_MSG(app, "!\"need app for sinkID 0\"")) return 0;
    return app->getSinkID();
}

void NqSoftKeys::refresh() const {
    if (fLayer) fLayer->softKeysChanged();
}

void NqSoftKeys::appendItem(NqSKItem* item) {
    NQ_ASSERT_MSG(item && item->fNext == nullptr, "item && item->fNext == nil");
    if (!item) return;
    if (fItemTail)
        fItemTail->fNext = item;
    else {
        NQ_ASSERT_MSG(fItemHead == nullptr, "fItemTail == nil");
        fItemHead = item;
    }
    fItemTail = item;
}

void NqSoftKeys::unlinkItem(NqSKItem* item) {
    NqSKItem* prev = nullptr;
    for (NqSKItem* i = fItemHead; i; prev = i, i = i->fNext) {
        if (i != item) continue;
        (prev ? prev->fNext : fItemHead) = i->fNext;
        if (fItemTail == i) fItemTail = prev;
        i->fNext = nullptr;
        return;
    }
}

// --- adding ----------------------------------------------------------------------------------

void NqSoftKeys::addCommand(uint32_t command, uint16_t extra16, uint32_t sink, const char* label,
                            NqImage* image, uint8_t intent) {
    NQ_ASSERT_MSG(label != nullptr || image != nullptr, "label != nil || image != nil");
    NqSKItem* item = new NqSKItem(NqSKItem::kCommand_DataType, label, image, intent);
    item->fData = ResolveSink(sink);
    item->fData2 = command;
    item->fValue = extra16;
    appendItem(item);
    refresh();
}

void NqSoftKeys::addEvent(NqEvent* event, const char* name, const char* label, NqImage* image,
                          uint8_t intent) {
    if (!NQ_CHECK_MSG(event != nullptr, "evt != nil")) return;
    NQ_ASSERT_MSG(label != nullptr || image != nullptr, "label != nil || image != nil");
    NqSKItem* item = new NqSKItem(NqSKItem::kEvent_DataType, label, image, intent);
    item->fData = reinterpret_cast<uintptr_t>(event);
    if (name) {
        size_t n = strlen(name);
        char* copy = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
        memcpy(copy, name, n + 1);
        item->fData2 = reinterpret_cast<uintptr_t>(copy);
    }
    appendItem(item);
    refresh();
}

void NqSoftKeys::addProcedure(NqSKProc proc, void* user, uint16_t value, const char* label,
                              NqImage* image, uint8_t intent) {
    if (!NQ_CHECK_MSG(proc != nullptr, "proc != nil")) return;
    NQ_ASSERT_MSG(label != nullptr || image != nullptr, "label != nil || image != nil");
    NqSKItem* item = new NqSKItem(NqSKItem::kProc_DataType, label, image, intent);
    item->fData = reinterpret_cast<uintptr_t>(proc);
    item->fData2 = reinterpret_cast<uintptr_t>(user);
    item->fValue = value;
    appendItem(item);
    refresh();
}

void NqSoftKeys::addSubmenu(NqSoftKeys* nested, const char* label, NqImage* image, uint8_t intent) {
    if (!NQ_CHECK_MSG(nested != nullptr, "sk != nil")) return;
    if (!nested->fItemHead) return;
    NQ_ASSERT_MSG(label != nullptr || image != nullptr, "label != nil || image != nil");
    NqSKItem* item = new NqSKItem(NqSKItem::kSoftKeys_DataType, label, image, intent);
    nested->AddRef();
    item->fData = reinterpret_cast<uintptr_t>(nested);
    appendItem(item);
    refresh();
}

void NqSoftKeys::addSeparator() {
    appendItem(new NqSKItem(NqSKItem::kSeparator_DataType, nullptr, nullptr, kNo_Intent));
    refresh();
}

void NqSoftKeys::addMarker(uint8_t markerType) {
    NqSKItem* item = new NqSKItem(NqSKItem::kMarker_DataType, nullptr, nullptr, kNo_Intent);
    item->fData = markerType;
    appendItem(item);
    refresh();
}

void NqSoftKeys::addStandardCommand(uint32_t command, uint16_t extra16, uint32_t sink,
                                    uint8_t intent) {
    addCommand(command, extra16, sink, GetStandardLabel(intent), nullptr, intent);
}

void NqSoftKeys::addIntentCommand(uint32_t sink, uint8_t intent) {
    addStandardCommand(intent, 0, sink, intent);
}

void NqSoftKeys::addStandardEvent(NqEvent* event, uint8_t intent) {
    addEvent(event, nullptr, GetStandardLabel(intent), nullptr, intent);
}

void NqSoftKeys::addStandardProcedure(NqSKProc proc, void* user, uint16_t value, uint8_t intent) {
    addProcedure(proc, user, value, GetStandardLabel(intent), nullptr, intent);
}

void NqSoftKeys::addAll(const NqSoftKeys& other) {
    if (&other == this) {
        NqSoftKeys copy(other);
        addAll(copy);
        return;
    }
    for (NqSKItem* i = other.fItemHead; i; i = i->fNext)
        appendItem(new NqSKItem(*i));
    if (other.fItemHead) refresh();
}

void NqSoftKeys::merge(const NqSoftKeys& other) {
    if (&other == this) return;
    bool changed = false;
    for (NqSKItem* i = other.fItemHead; i; i = i->fNext) {
        if (i->dataIsSoftKeys()) {
            NqSKItem* partner = nullptr;
            for (NqSKItem* m = fItemHead; m && !partner; m = m->fNext)
                if (m->dataIsSoftKeys() && same_label(m->fLabel, i->fLabel)) partner = m;
            if (partner) {
                partner->getSoftKeys()->merge(*i->getSoftKeys());
                changed = true;
                continue;
            }
        }
        appendItem(new NqSKItem(*i));
        changed = true;
    }
    if (changed) refresh();
}

// --- queries ---------------------------------------------------------------------------------

NqSKItem* NqSoftKeys::findCommandIn(const NqSoftKeys* set, uint32_t command, uint16_t extra16,
                                    uint32_t sink) {
    for (NqSKItem* i = set->fItemHead; i; i = i->fNext) {
        if (i->dataIsCmd() && i->fData2 == command && i->fValue == extra16 && i->fData == sink)
            return i;
        if (i->dataIsSoftKeys())
            if (NqSKItem* found = findCommandIn(i->getSoftKeys(), command, extra16, sink))
                return found;
    }
    return nullptr;
}

NqSKItem* NqSoftKeys::findEventIn(const NqSoftKeys* set, const NqEvent* event, const char* name) {
    for (NqSKItem* i = set->fItemHead; i; i = i->fNext) {
        if (i->dataIsEvent() && same_name(i->getHandlerName(), name) && event &&
            i->getEvent()->Equals(*event))
            return i;
        if (i->dataIsSoftKeys())
            if (NqSKItem* found = findEventIn(i->getSoftKeys(), event, name)) return found;
    }
    return nullptr;
}

NqSKItem* NqSoftKeys::findCommand(uint32_t command, uint16_t extra16, uint32_t sink) const {
    return findCommandIn(this, command, extra16, ResolveSink(sink));
}

bool NqSoftKeys::isCommandEnabled(uint32_t command, uint16_t extra16, uint32_t sink) const {
    NqSKItem* i = findCommand(command, extra16, sink);
    return i && i->hasFlag(NqSKItem::kEnabled_Flag);
}

void NqSoftKeys::setCommandEnabled(uint32_t command, uint16_t extra16, uint32_t sink, bool on) {
    NqSKItem* i = findCommand(command, extra16, sink);
    if (!i || i->hasFlag(NqSKItem::kEnabled_Flag) == on) return;
    i->setFlag(NqSKItem::kEnabled_Flag, on);
    refresh();
}

bool NqSoftKeys::isCommandVisible(uint32_t command, uint16_t extra16, uint32_t sink) const {
    NqSKItem* i = findCommand(command, extra16, sink);
    return i && i->hasFlag(NqSKItem::kVisible_Flag);
}

void NqSoftKeys::setCommandVisible(uint32_t command, uint16_t extra16, uint32_t sink, bool on) {
    NqSKItem* i = findCommand(command, extra16, sink);
    if (!i || i->hasFlag(NqSKItem::kVisible_Flag) == on) return;
    i->setFlag(NqSKItem::kVisible_Flag, on);
    refresh();
}

bool NqSoftKeys::isEventVisible(const NqEvent* event, const char* name) const {
    NqSKItem* i = findEventIn(this, event, name);
    return i && i->hasFlag(NqSKItem::kVisible_Flag);
}

void NqSoftKeys::setEventVisible(const NqEvent* event, const char* name, bool on) {
    NqSKItem* i = findEventIn(this, event, name);
    if (!i || i->hasFlag(NqSKItem::kVisible_Flag) == on) return;
    i->setFlag(NqSKItem::kVisible_Flag, on);
    refresh();
}

namespace {
bool set_sink_visible(NqSoftKeys* set, uint32_t sink, bool on) {
    bool changed = false;
    for (NqSKItem* i = set->first(); i; i = i->fNext) {
        if (i->dataIsSoftKeys()) {
            changed |= set_sink_visible(i->getSoftKeys(), sink, on);
            continue;
        }
        if ((i->dataIsCmd() || i->dataIsEvent()) && i->getTarget() == sink &&
            i->hasFlag(NqSKItem::kVisible_Flag) != on) {
            i->setFlag(NqSKItem::kVisible_Flag, on);
            changed = true;
        }
    }
    return changed;
}
} // namespace

void NqSoftKeys::setSinkVisible(uint32_t sink, bool on) {
    if (set_sink_visible(this, ResolveSink(sink), on)) refresh();
}

bool NqSoftKeys::hasVisible() const {
    for (NqSKItem* i = fItemHead; i; i = i->fNext)
        if (!i->isSeparator() && !i->isMarker() && i->isVisible()) return true;
    return false;
}

bool NqSoftKeys::hasEnabled() const {
    for (NqSKItem* i = fItemHead; i; i = i->fNext)
        if (i->isEnabled()) return true;
    return false;
}

NqSKItem* NqSoftKeys::findByIntent(uint8_t intent) const {
    for (NqSKItem* i = fItemHead; i; i = i->fNext) {
        if (i->dataIsSoftKeys())
            if (NqSKItem* inner = i->getSoftKeys()->findByIntent(intent)) return inner;
        if (i->fIntent == intent && i->isEnabled()) return i;
    }
    return nullptr;
}

NqSKItem* NqSoftKeys::itemAt(int32_t index) const {
    NQ_ASSERT(index >= 0);
    NqSKItem* i = fItemHead;
    while (i && index-- > 0)
        i = i->fNext;
    return index > 0 ? nullptr : i;
}

int32_t NqSoftKeys::countCmds(NqSKItem** out) const {
    int32_t n = 0;
    for (NqSKItem* i = fItemHead; i; i = i->fNext) {
        if (out) out[n] = i;
        n++;
    }
    return n;
}

void NqSoftKeys::setOverflowLabel(const NqString& label) {
    fOverflowLabel = label;
}

// --- removing --------------------------------------------------------------------------------

void NqSoftKeys::removeAll() {
    if (!fItemHead) return;
    NqSKItem* item = fItemHead;
    fItemHead = fItemTail = nullptr;
    while (item) {
        NqSKItem* next = item->fNext;
        delete item;
        item = next;
    }
    refresh();
}

bool NqSoftKeys::removeCommand(uint32_t command, uint16_t extra16, uint32_t sink) {
    uint32_t target = ResolveSink(sink);
    for (NqSKItem* i = fItemHead; i; i = i->fNext) {
        if (i->dataIsCmd() && i->fData2 == command && i->fValue == extra16 && i->fData == target) {
            unlinkItem(i);
            delete i;
            refresh();
            return true;
        }
    }
    return false;
}

int32_t NqSoftKeys::removeSinkIn(uint32_t sink) {
    int32_t removed = 0;
    NqSKItem* i = fItemHead;
    while (i) {
        NqSKItem* next = i->fNext;
        bool drop = false;
        if (i->dataIsSoftKeys()) {
            removed += i->getSoftKeys()->removeSinkIn(sink);
            drop = i->getSoftKeys()->fItemHead == nullptr;
        } else if ((i->dataIsCmd() || i->dataIsEvent()) && i->getTarget() == sink) {
            drop = true;
        }
        if (drop) {
            unlinkItem(i);
            delete i;
            removed++;
        }
        i = next;
    }
    return removed;
}

int32_t NqSoftKeys::removeSink(uint32_t sink) {
    int32_t removed = removeSinkIn(ResolveSink(sink));
    if (removed > 0) refresh();
    return removed;
}

bool NqSoftKeys::equals(const NqSoftKeys& other) const {
    NqSKItem *a = fItemHead, *b = other.fItemHead;
    for (; a && b; a = a->fNext, b = b->fNext)
        if (!a->equals(*b)) return false;
    return a == nullptr && b == nullptr;
}

// --- walking ---------------------------------------------------------------------------------

bool NqSoftKeys::Visitor::beginSoftKeys(NqSoftKeys*, int32_t, Entry&) {
    return true;
}
bool NqSoftKeys::Visitor::endSoftKeys(NqSoftKeys*, int32_t, Entry&) {
    return true;
}
bool NqSoftKeys::Visitor::visitCommand(uint32_t, uint16_t, uint32_t, Entry& entry) {
    return visitEntry(entry);
}
bool NqSoftKeys::Visitor::visitEvent(NqEvent*, const char*, Entry& entry) {
    return visitEntry(entry);
}
bool NqSoftKeys::Visitor::visitProcedure(NqSKProc, void*, uint16_t, Entry& entry) {
    return visitEntry(entry);
}
bool NqSoftKeys::Visitor::visitEntry(Entry&) {
    return true;
}

bool NqSoftKeys::acceptSet(Visitor* v, uint32_t types, int32_t depth) {
    for (NqSKItem* i = fItemHead; i; i = i->fNext) {
        Visitor::Entry entry = {i, &v->fChanged};
        uint8_t type = i->getDataType();
        bool selected = type < 4 && (types & (1u << type));
        bool ok = true;
        switch (type) {
        case NqSKItem::kCommand_DataType:
            if (selected)
                ok = v->visitCommand(i->getCommand(), i->fValue, uint32_t(i->fData), entry);
            break;
        case NqSKItem::kEvent_DataType:
            if (selected) ok = v->visitEvent(i->getEvent(), i->getHandlerName(), entry);
            break;
        case NqSKItem::kProc_DataType:
            if (selected) ok = v->visitProcedure(i->getProc(), i->getProcData(), i->fValue, entry);
            break;
        case NqSKItem::kSoftKeys_DataType: {
            NqSoftKeys* nested = i->getSoftKeys();
            if (selected && !v->beginSoftKeys(nested, depth, entry)) return false;
            if (!nested->acceptSet(v, types, depth + 1)) return false;
            if (selected) ok = v->endSoftKeys(nested, depth, entry);
            break;
        }
        default:
            break;
        }
        if (!ok) return false;
    }
    return true;
}

bool NqSoftKeys::accept(Visitor* visitor, uint32_t entryTypes) {
    NQ_ASSERT(entryTypes <= kALL_EntryTypes);
    if (!visitor || !(entryTypes & kALL_EntryTypes)) return true;
    visitor->fChanged = 0;
    bool result = acceptSet(visitor, entryTypes & kALL_EntryTypes, 0);
    if (visitor->fChanged) refresh();
    return result;
}

// --- entry handles ---------------------------------------------------------------------------

uint8_t NqSoftKeys::Visitor::getFlags(const Entry& e) {
    return e.fItem->fFlags & 3;
}
void NqSoftKeys::Visitor::setFlags(Entry& e, uint8_t flags) {
    NQ_ASSERT((flags & 3) == flags);
    e.fItem->fFlags = uint8_t((e.fItem->fFlags & ~3) | (flags & 3));
    *e.fChanged = 1;
}
const char* NqSoftKeys::Visitor::getLabel(const Entry& e) {
    return e.fItem->fLabel;
}
void NqSoftKeys::Visitor::setLabel(Entry& e, const char* label) {
    e.fItem->setLabel(label);
    *e.fChanged = 1;
}
NqImage* NqSoftKeys::Visitor::getImage(const Entry& e) {
    return e.fItem->fImage;
}
void NqSoftKeys::Visitor::setImage(Entry& e, NqImage* image) {
    if (e.fItem->fImage == image) return;
    if (image) image->AddRef();
    if (e.fItem->fImage) e.fItem->fImage->Release();
    e.fItem->fImage = image;
    *e.fChanged = 1;
}
uint8_t NqSoftKeys::Visitor::getIntent(const Entry& e) {
    return e.fItem->fIntent;
}
void NqSoftKeys::Visitor::setIntent(Entry& e, uint8_t intent) {
    if (e.fItem->fIntent == intent) return;
    e.fItem->fIntent = intent;
    *e.fChanged = 1;
}
void NqSoftKeys::Visitor::setCommand(Entry& e, uint32_t command, uint16_t extra16,
                                     uint32_t target) {
    if (!NQ_CHECK(e.fItem->dataIsCmd())) return;
    e.fItem->fData = target;
    e.fItem->fData2 = command;
    e.fItem->fValue = extra16;
    *e.fChanged = 1;
}
void NqSoftKeys::Visitor::setEvent(Entry& e, const NqEvent* event, const char* name) {
    if (!NQ_CHECK(e.fItem->dataIsEvent()) || !event) return;
    delete e.fItem->getEvent();
    e.fItem->fData = reinterpret_cast<uintptr_t>(new NqEvent(*event));
    char* copy = nullptr;
    if (name) {
        size_t n = strlen(name);
        copy = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
        memcpy(copy, name, n + 1);
    }
    if (e.fItem->fData2) NqFree(reinterpret_cast<char*>(e.fItem->fData2));
    e.fItem->fData2 = reinterpret_cast<uintptr_t>(copy);
    *e.fChanged = 1;
}
void NqSoftKeys::Visitor::setSoftKeys(Entry& e, NqSoftKeys* set) {
    if (!NQ_CHECK(e.fItem->dataIsSoftKeys()) || !set) return;
    set->AddRef();
    e.fItem->getSoftKeys()->Release();
    e.fItem->fData = reinterpret_cast<uintptr_t>(set);
    *e.fChanged = 1;
}
void NqSoftKeys::Visitor::setProcedure(Entry& e, NqSKProc proc, void* user, uint16_t value) {
    if (!NQ_CHECK(e.fItem->dataIsProc())) return;
    e.fItem->fData = reinterpret_cast<uintptr_t>(proc);
    e.fItem->fData2 = reinterpret_cast<uintptr_t>(user);
    e.fItem->fValue = value;
    *e.fChanged = 1;
}
