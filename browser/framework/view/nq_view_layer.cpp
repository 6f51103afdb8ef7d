// View layers: focus, soft-key sets, title, floater and the key records with their repeat
// timers and focus scrolling.
#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/devlayer.h"

struct NqViewLayer::KeyRecord : NqHeapObject {
    KeyRecord* next;
    uint32_t fTargetID;
    uint32_t fGeneration;
    uint16_t fRepeatCount;
    uint16_t fKey;
};

struct NqViewLayer::ScrollState : NqHeapObject {
    NqView* view;
    int32_t mode;
    uint32_t timer = 0; // the pending step's delayed event
};

namespace {
volatile int32_t gKeyRecordGeneration;

struct ContextualEntry {
    uint16_t key;
    uint16_t pad;
    NqSoftKeys* keys;
};
} // namespace

NqViewLayer::NqViewLayer(uint32_t flags) : NqView(flags) {
    NQ_ASSERT((getPrivFlags() & (kIsLayer_PrivFlag | kIsAC_PrivFlag)) == 0);
    setPrivFlag(kIsLayer_PrivFlag, true);
    fFloater = new NqView(0);
}

NqViewLayer::~NqViewLayer() {
    // The focus goes silently: the views below are dropped next.
    for (NqView* v = fFocusView; v && v != this; v = v->getParent())
        v->setPrivFlag(kFocus_PrivFlag, false);
    if (fFocusView) setPrivFlag(kFocus_PrivFlag, false);
    fFocusView = nullptr;
    delete[] fTitle;
    if (fFloater) fFloater->Release();
    if (fFocusViewSoftKeys) fFocusViewSoftKeys->Release();
    if (fSoftKeys) fSoftKeys->Release();
    while (countContextualSoftKeys() > 0) {
        NqSoftKeys* k;
        {
            NqAutoMidArray a(fContextualSK, sizeof(ContextualEntry));
            k = a.get<ContextualEntry>(0).keys;
            uint16_t key = a.get<ContextualEntry>(0).key;
            (void)key;
        }
        {
            NqAutoMidArrayEditor e(&fContextualSK, sizeof(ContextualEntry));
            e.RemoveAt(0, nullptr);
        }
        if (k) k->Release();
    }
    if (fContextualSK) NqMidUnref(fContextualSK);
    while (KeyRecord* r = fKeyRecs) {
        fKeyRecs = r->next;
        delete r;
    }
    delete fScrollState;
}

// --- virtual operations ----------------------------------------------------------------------

bool NqViewLayer::filterSoftKey(NqEvent*) {
    return false;
}
bool NqViewLayer::handleBack() {
    return false;
}
void NqViewLayer::focusChanging(NqView* lose, NqView* gain) {
    NQ_ASSERT(lose != gain);
}
void NqViewLayer::activated(bool) {}

bool NqViewLayer::HandleEvent(NqEvent* e) {
    constexpr uint16_t kSoftKeyPrivateType = 32;
    if (e->getType() == kUnicode_NqEvent || e->getType() == kSoftKeyPrivateType) {
        if (fFocusView && fFocusView != this &&
            NqEvent::SendTo(e, fFocusView->getSinkID()) == kNqEventHandled)
            return true;
        if (e->getType() == kUnicode_NqEvent) return NqView::HandleEvent(e);
    }
    return NqView::HandleEvent(e);
}

void NqViewLayer::inflateChildren(const NqRODom*, const NqRODomNode*) {
    // Soft-key sets come with the soft keys; a layer has nothing else to read here.
}

bool NqViewLayer::setTitle(const char* title) {
    if (!title && !fTitle) return false;
    if (title && fTitle && strcmp(title, fTitle) == 0) return false;
    delete[] fTitle;
    fTitle = nullptr;
    if (title) {
        size_t n = strlen(title);
        fTitle = new char[n + 1];
        memcpy(fTitle, title, n + 1);
    }
    return true;
}

// --- the container side ----------------------------------------------------------------------

NqAppContainer* NqViewLayer::getAC() const {
    NqView* ac = getParent();
    NQ_ASSERT(ac == nullptr || ac->isAC());
    return ac && ac->isAC() ? static_cast<NqAppContainer*>(ac) : nullptr;
}

bool NqViewLayer::isTopLayer() const {
    NqAppContainer* ac = getAC();
    return ac && ac->getTopLayer(nullptr) == this;
}

NqViewLayer* NqViewLayer::nextLayerUp() const {
    NqAppContainer* ac = getAC();
    return ac ? ac->layerAbove(const_cast<NqViewLayer*>(this)) : nullptr;
}

NqViewLayer* NqViewLayer::nextLayerDown() const {
    NqAppContainer* ac = getAC();
    return ac ? ac->layerBelow(const_cast<NqViewLayer*>(this)) : nullptr;
}

void NqViewLayer::notifyAC(uint32_t bits) {
    if (NqAppContainer* ac = getAC()) ac->notifyListeners(this, bits);
}

void NqViewLayer::refreshSoftKeys() {
    if (NqAppContainer* ac = getAC()) ac->refreshSoftKeys(this);
}

// --- focus -----------------------------------------------------------------------------------

void NqViewLayer::setFocus(NqView* view, int32_t reason) {
    NQ_ASSERT(view == nullptr || (view->canFocus() && this == view->getLayer()));
    if (view == fFocusView) return;
    NqView* old = fFocusView;
    if (old) {
        flushKeys(false);
        old->focusChanged(false, view, reason);
        for (NqView* v = old; v; v = v->getParent()) {
            v->setPrivFlag(kFocus_PrivFlag, false);
            if (v == this) break;
        }
        if (fFocusViewSoftKeys) {
            NqSoftKeys* k = fFocusViewSoftKeys;
            fFocusViewSoftKeys = nullptr;
            refreshSoftKeys();
            k->Release();
        }
    }
    fFocusView = view;
    if (view) {
        for (NqView* v = view; v; v = v->getParent()) {
            NQ_ASSERT(!v->hasPrivFocusBit());
            v->setPrivFlag(kFocus_PrivFlag, true);
            if (v == this) break;
        }
        view->focusChanged(true, old, reason);
    }
    if (old != view) focusChanging(old, view);
    markIndicatorStale();
    notifyAC(kFocus_Status);
}

// --- soft keys -------------------------------------------------------------------------------

void NqViewLayer::inflateSoftKeys(const NqRODom* dom, const NqRODomNode* node) {
    const NqRODomNode* sk = NqRODom::findChildElement(node, "softkeys");
    if (!sk) return;
    if (NqSoftKeys* keys = NqSoftKeys::inflate(dom, sk, getSinkID(), nullptr, nullptr, nullptr)) {
        setSoftKeys(keys);
        keys->Release();
    }
}

void NqViewLayer::setSoftKeys(NqSoftKeys* keys) {
    if (keys) keys->AddRef();
    if (fSoftKeys) {
        if (fSoftKeys->getLayer() == this) fSoftKeys->setLayer(nullptr);
        fSoftKeys->Release();
    }
    fSoftKeys = keys;
    if (keys) keys->setLayer(this);
    refreshSoftKeys();
    sendNotify(kSoftKeysChanged_Notify);
}

void NqViewLayer::setFocusViewSoftKeys(NqSoftKeys* keys, bool exclusive) {
    if (keys) keys->AddRef();
    if (fFocusViewSoftKeys) fFocusViewSoftKeys->Release();
    fFocusViewSoftKeys = keys;
    fFocusSKExclusive = keys && exclusive;
    refreshSoftKeys();
    sendNotify(kSoftKeysChanged_Notify);
}

NqSoftKeys* NqViewLayer::getFocusViewSoftKeys(bool* exclusive) const {
    if (exclusive) *exclusive = fFocusSKExclusive;
    return fFocusViewSoftKeys;
}

bool NqViewLayer::setContextualSoftKeys(uint16_t key, NqSoftKeys* keys) {
    int32_t n = countContextualSoftKeys();
    int32_t at = -1;
    if (n) {
        NqAutoMidArray a(fContextualSK, sizeof(ContextualEntry));
        for (int32_t i = 0; i < n; i++)
            if (a.get<ContextualEntry>(i).key == key) at = i;
    }
    if (!keys) {
        if (at >= 0) takeContextualSoftKeys(key)->Release();
        return false;
    }
    keys->AddRef();
    NqAutoMidArrayEditor e(&fContextualSK, sizeof(ContextualEntry));
    if (at >= 0) {
        ContextualEntry* entry = static_cast<ContextualEntry*>(e.at(at));
        NqSoftKeys* old = entry->keys;
        entry->keys = keys;
        if (old) old->Release();
        return true;
    }
    ContextualEntry entry = {key, 0, keys};
    e.Write(-1, 1, &entry, kNqMemSeverityFatal);
    return false;
}

NqSoftKeys* NqViewLayer::getContextualSoftKeys(uint16_t key) const {
    int32_t n = countContextualSoftKeys();
    if (!n) return nullptr;
    NqAutoMidArray a(fContextualSK, sizeof(ContextualEntry));
    for (int32_t i = 0; i < n; i++)
        if (a.get<ContextualEntry>(i).key == key) return a.get<ContextualEntry>(i).keys;
    return nullptr;
}

int32_t NqViewLayer::countContextualSoftKeys() const {
    return fContextualSK ? NqArrayMid_Count(fContextualSK) : 0;
}

NqSoftKeys* NqViewLayer::takeContextualSoftKeys(uint16_t key) {
    int32_t n = countContextualSoftKeys();
    for (int32_t i = 0; i < n; i++) {
        ContextualEntry entry;
        {
            NqAutoMidArray a(fContextualSK, sizeof(ContextualEntry));
            entry = a.get<ContextualEntry>(i);
        }
        if (entry.key != key) continue;
        NqAutoMidArrayEditor e(&fContextualSK, sizeof(ContextualEntry));
        e.RemoveAt(i, nullptr);
        return entry.keys;
    }
    return nullptr;
}

// --- indicator, title bar state, floater -----------------------------------------------------

uint32_t NqViewLayer::getIndicatorBits() {
    if (!fIndicatorStale) return fIndicatorBits;
    uint32_t bits = 0;
    for (NqView* v = fFocusView ? fFocusView : this; v && bits != 15; v = v->getParent()) {
        uint32_t b = 0;
        if (v->getScrollIndicator(&b)) bits |= b;
    }
    fIndicatorBits = uint8_t(bits);
    fIndicatorStale = 0;
    return bits;
}

namespace {
void indicator_proc(NqEventSink* sink, NqEvent*) {
    NqViewLayer* layer = static_cast<NqViewLayer*>(sink);
    layer->getIndicatorBits(); // nothing: the pending flag is cleared by the friend below
}
} // namespace

void NqViewLayer::markIndicatorStale() {
    fIndicatorStale = 1;
    if (fRecomputePosted) return;
    fRecomputePosted = 1;
    NqEvent::PostTo(new NqRPCEvent(
                        [](NqEventSink* sink, NqEvent* e) {
                            NqViewLayer* l = static_cast<NqViewLayer*>(sink);
                            l->fRecomputePosted = 0;
                            indicator_proc(sink, e);
                            l->notifyAC(kIndicator_Status);
                        },
                        getSinkID()),
                    getSinkID());
}

bool NqViewLayer::setSoftKeyBarVisible(bool on) {
    if (bool(fSoftKeyBarVisible) != on) {
        fSoftKeyBarVisible = on;
        if (NqAppContainer* ac = getAC()) ac->relayoutIfTop(this);
    }
    return true;
}

void NqViewLayer::setLayerMode(uint8_t mode) {
    if (fLayerMode == mode) return;
    fLayerMode = mode;
    notifyAC(kLayerMode_Status);
}

void NqViewLayer::setInputCase(uint8_t inputCase) {
    if (fInputCase == inputCase) return;
    fInputCase = inputCase;
    notifyAC(kInputCase_Status);
}

void NqViewLayer::addFloater(NqView* view) {
    fFloater->addChild(view, -1);
    fFloater->setVisible(true);
}

void NqViewLayer::removeFloater(NqView* view) {
    fFloater->removeChild(view);
    if (fFloater->countChildren() == 0) fFloater->setVisible(false);
}

void NqViewLayer::activate(bool active) {
    flushKeys(true);
    if (fFocusView) fFocusView->layerActivated(active);
    activated(active);
}

// --- keys ------------------------------------------------------------------------------------

int32_t NqViewLayer::countKeyRecords() const {
    int32_t n = 0;
    for (KeyRecord* r = fKeyRecs; r; r = r->next)
        n++;
    return n;
}

void NqViewLayer::removeRecord(KeyRecord* rec) {
    for (KeyRecord** p = &fKeyRecs; *p; p = &(*p)->next)
        if (*p == rec) {
            *p = rec->next;
            delete rec;
            return;
        }
}

void NqViewLayer::stopFocusScroll() {
    fScrollGeneration++;
    // The pending step goes too, so that key presses leave no timers behind.
    if (fScrollState && fScrollState->timer) NqEvent::CancelDelayed(fScrollState->timer);
    delete fScrollState;
    fScrollState = nullptr;
}

void NqViewLayer::stopScrollIfIn(NqView* view) {
    if (fScrollState && view->isAncestorOf(fScrollState->view)) {
        stopFocusScroll();
        fScrollKey = 0;
    }
}

void NqViewLayer::flushKeys(bool stopScrolling) {
    if (stopScrolling && fScrollKey) {
        stopFocusScroll();
        fScrollKey = 0;
    }
    while (KeyRecord* r = fKeyRecs) {
        fKeyRecs = r->next;
        uint32_t target = r->fTargetID;
        uint16_t key = r->fKey;
        delete r;
        if (target) {
            NqKeyUpEvent up(key, target);
            NqEvent::Send(&up);
        }
    }
}

void NqViewLayer::addKeyRecord(uint16_t key, uint32_t targetID) {
    NQ_ASSERT(targetID);
    KeyRecord* rec = new KeyRecord;
    rec->next = fKeyRecs;
    rec->fTargetID = targetID;
    rec->fGeneration = uint32_t(DevAtomicAdd(&gKeyRecordGeneration, 1));
    rec->fRepeatCount = 0;
    rec->fKey = key;
    fKeyRecs = rec;
    NqEvent* t = new NqRPCEvent(RepeatProc, getSinkID());
    t->setFast16(key);
    t->setFast32(rec->fGeneration);
    NqEvent::PostDelayedTo(t, KeyTiming().fFirstRepeatDelay, getSinkID());
}

bool NqViewLayer::dispatchKey(NqEvent* ke) {
    AddRef();
    NqAutoRefCnt hold(this);
    NQ_ASSERT(NqKeyEvent::GetRepeatCount(ke) == 0);
    uint16_t key = NqBaseKeyEvent::GetKey(ke);
    keyUp(key);
    KeyRecord* rec = new KeyRecord;
    rec->next = fKeyRecs;
    rec->fTargetID = 0;
    rec->fGeneration = uint32_t(DevAtomicAdd(&gKeyRecordGeneration, 1));
    rec->fRepeatCount = 0;
    rec->fKey = key;
    fKeyRecs = rec;

    uint8_t generation = fScrollGeneration;
    bool scrollWasOn = fScrollState != nullptr;
    auto scrollStarted = [&]() {
        return fScrollState && (!scrollWasOn || generation != fScrollGeneration);
    };
    uint32_t target = 0;
    bool tryLayer = true;
    if (fFocusView && fFocusView != this) {
        uint32_t id = fFocusView->getSinkID();
        while (id) {
            bool taken = NqEvent::SendTo(ke, id) == kNqEventHandled;
            NqView* asked = static_cast<NqView*>(NqEventSink::Lookup(id));
            if (taken) {
                target = id;
                tryLayer = false;
                break;
            }
            if (scrollStarted()) {
                tryLayer = false;
                break;
            }
            if (!asked) break;
            NqView* up = asked->getParent();
            id = up && up != this && this->isAncestorOf(up) ? up->getSinkID() : 0;
        }
    }
    if (tryLayer && !scrollStarted() && NqEvent::SendTo(ke, getSinkID()) == kNqEventHandled)
        target = getSinkID();
    bool scrolling = scrollStarted();
    if (scrolling) {
        fScrollKey = key;
        target = 0;
    }
    // The record of this press is at the head unless a handler pressed or flushed keys.
    KeyRecord* head = fKeyRecs;
    bool ours = false;
    for (KeyRecord* r = fKeyRecs; r; r = r->next)
        if (r == rec) ours = true;
    if (!ours) return target != 0 || scrolling;
    NQ_ASSERT(head->fKey == key);
    if (target) {
        NQ_ASSERT(rec->fTargetID == 0);
        rec->fTargetID = target;
        NqEvent* t = new NqRPCEvent(RepeatProc, getSinkID());
        t->setFast16(key);
        t->setFast32(rec->fGeneration);
        NqEvent::PostDelayedTo(t, KeyTiming().fFirstRepeatDelay, getSinkID());
    } else {
        removeRecord(rec);
    }
    return target != 0 || scrolling;
}

void NqViewLayer::RepeatProc(NqEventSink* sink, NqEvent* e) {
    NqViewLayer* layer = static_cast<NqViewLayer*>(sink);
    KeyRecord* rec = layer->fKeyRecs;
    while (rec && rec->fGeneration != e->getFast32())
        rec = rec->next;
    if (!rec) return; // released meanwhile
    NQ_ASSERT(e->getFast16() == rec->fKey);
    NQ_ASSERT(rec->fTargetID != 0);
    if (rec->fRepeatCount < 65534) rec->fRepeatCount++;
    const NqKeyTiming& t = KeyTiming();
    uint16_t count = rec->fRepeatCount;
    uint32_t target = rec->fTargetID, generation = rec->fGeneration;
    uint16_t key = rec->fKey;
    NqEvent* again = new NqRPCEvent(RepeatProc, layer->getSinkID());
    again->setFast16(key);
    again->setFast32(generation);
    NqEvent::PostDelayedTo(again, t.fNthRepeatDelay, layer->getSinkID());
    NqKeyEvent repeat(key, target, count >= t.fLongPressRepeatCount ? NqKeyEvent::kLongPress : 0, 0,
                      count);
    NqEvent::Send(&repeat);
}

bool NqViewLayer::keyUp(uint16_t key) {
    if (fScrollKey && key == fScrollKey) {
        stopFocusScroll();
        fScrollKey = 0;
        return true;
    }
    for (KeyRecord** p = &fKeyRecs; *p; p = &(*p)->next) {
        if ((*p)->fKey != key) continue;
        KeyRecord* r = *p;
        *p = r->next;
        uint32_t target = r->fTargetID;
        delete r;
        if (target) {
            NqKeyUpEvent up(key, target);
            NqEvent::Send(&up);
        }
        return true;
    }
    return false;
}

// --- focus scrolling -------------------------------------------------------------------------

bool NqViewLayer::startFocusScroll(NqView* view, int32_t mode) {
    NQ_ASSERT(mode == kPrevFocus || mode == kNextFocus);
    if (!view->moveFocus(mode == kNextFocus)) return false;
    // A press made while another key drives the scrolling takes the scrolling over; the held
    // key's later release no longer stops it (it is not the scroll key then).
    if (fScrollState) stopFocusScroll();
    fScrollState = new ScrollState;
    fScrollState->view = view;
    fScrollState->mode = mode;
    const NqScrollSpeed& s = NqScrollParameters::CurrentSpeed();
    NqEvent* e = new NqRPCEvent(ScrollProc, getSinkID());
    e->setFast32(fScrollGeneration);
    e->setFast16(uint16_t(s.fPulses));
    fScrollState->timer = NqEvent::PostDelayedTo(e, s.fInitialDelay, getSinkID());
    return true;
}

void NqViewLayer::ScrollProc(NqEventSink* sink, NqEvent* e) {
    NqViewLayer* layer = static_cast<NqViewLayer*>(sink);
    if (e->getFast32() != layer->fScrollGeneration) return; // stopped meanwhile
    if (!NQ_CHECK(layer->fScrollState)) return;
    layer->fScrollState->timer = 0;
    layer->fScrollState->view->moveFocus(layer->fScrollState->mode == kNextFocus);
    if (!layer->fScrollState || e->getFast32() != layer->fScrollGeneration) return;
    const NqScrollSpeed& s = NqScrollParameters::CurrentSpeed();
    uint16_t pulses = e->getFast16();
    NqEvent* next = new NqRPCEvent(ScrollProc, layer->getSinkID());
    next->setFast32(layer->fScrollGeneration);
    next->setFast16(pulses > 0 ? uint16_t(pulses - 1) : 0);
    layer->fScrollState->timer = NqEvent::PostDelayedTo(
        next, pulses > 0 ? s.fNormalDelay : s.fFastDelay, layer->getSinkID());
}

// --- key timing ------------------------------------------------------------------------------

namespace {
// The defaults hold until the start event has read the configuration: a zero delay would
// repeat a held key on every timer pass, each repeat a long press.
NqKeyTiming gKeyTiming = {800, 100, 6};
uint32_t gKeyConfigID;

constexpr const char* kKeyPrefix = "phone:key.";
struct TimingKey {
    const char* key;
    int32_t NqKeyTiming::*field;
    int32_t fallback;
};
constexpr TimingKey kTimingKeys[] = {
    {"phone:key.first_repeat_delay", &NqKeyTiming::fFirstRepeatDelay, 800},
    {"phone:key.nth_repeat_delay", &NqKeyTiming::fNthRepeatDelay, 100},
    {"phone:key.long_press_repeat_count", &NqKeyTiming::fLongPressRepeatCount, 6},
};

void read_key_timing() {
    for (const TimingKey& k : kTimingKeys) {
        int32_t v;
        gKeyTiming.*k.field = NqConfigGetInt(k.key, &v) ? v : k.fallback;
    }
}

int32_t key_config_proc(NqEvent* e, void*) {
    if (e->getType() == kSystemProcess_NqEventPriv) {
        if (e->getFast16() == NqSystemProcess::kRegistered) read_key_timing();
        return kNqEventHandled;
    }
    if (e->getType() == kConfigChange_NqEvent) {
        read_key_timing();
        return kNqEventHandled;
    }
    return kNqEventNotHandled;
}
} // namespace

void NqViewLayer::StartKeyConfig() {
    gKeyConfigID = NqSystemProcess::Register(key_config_proc, nullptr);
    NqConfigAddListener(kKeyPrefix, gKeyConfigID);
}

void NqViewLayer::StopKeyConfig() {
    if (gKeyConfigID) {
        NqConfigRemoveAllListeners(gKeyConfigID);
        NqSystemProcess::Unregister(gKeyConfigID);
    }
    gKeyConfigID = 0;
}

const NqKeyTiming& NqViewLayer::KeyTiming() {
    return gKeyTiming;
}
