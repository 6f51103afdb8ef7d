// System notifications and the system listener with its subscriptions.
#include "browser/framework/event/nq_sys_events.h"

#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_string.h"

namespace {
const char kCategoryParam[] = "cat";
}

// --- the notification -------------------------------------------------------------------------

NqSysNotifyEvent::NqSysNotifyEvent(uint32_t bits, uint32_t target)
    : NqEvent(kSysNotify_NqEvent, target) {
    setFast32(bits & kBitMask);
}

uint32_t NqSysNotifyEvent::getBits() const {
    NQ_ASSERT((this->getFast32() & ~kBitMask) == 0);
    return getFast32() & kBitMask;
}

void NqSysNotifyEvent::SetBits(uint32_t bits) {
    NQ_ASSERT((bits & ~kBitMask) == 0);
    setFast32(bits & kBitMask);
}

uint16_t NqSysNotifyEvent::GetNetworkReset() const {
    NQ_ASSERT(getFast32() & kNetworkReset_ChangeBit);
    return getFast16();
}

void NqSysNotifyEvent::SetNetworkReset(uint16_t value) {
    NQ_ASSERT(getFast32() & kNetworkReset_ChangeBit);
    setFast16(value);
}

uint16_t NqSysNotifyEvent::GetSyncML() const {
    NQ_ASSERT(getFast32() & kSyncML_ChangeBit);
    return getFast16();
}

void NqSysNotifyEvent::SetSyncML(uint16_t value) {
    NQ_ASSERT(getFast32() & kSyncML_ChangeBit);
    setFast16(value);
}

const char* NqSysNotifyEvent::GetCategory() const {
    return findString(kCategoryParam);
}

void NqSysNotifyEvent::SetCategory(const char* category) {
    if (!NQ_CHECK((getFast32() & kFlashCategory_ChangeBit) && category != nullptr)) return;
    addString(kCategoryParam, category);
}

NqSysNotifyEvent* NqSysNotifyEvent::Cast(NqEvent* event) {
    return event && event->getType() == kSysNotify_NqEvent ? static_cast<NqSysNotifyEvent*>(event)
                                                           : nullptr;
}

uint32_t NqSysNotifyEvent::GetBits(const NqEvent* event) {
    return event && event->getType() == kSysNotify_NqEvent ? event->getFast32() & kBitMask : 0;
}

const char* NqSysNotifyEvent::GetCategory(const NqEvent* event) {
    return event && event->getType() == kSysNotify_NqEvent ? event->findString(kCategoryParam)
                                                           : nullptr;
}

// --- the system listener ----------------------------------------------------------------------

namespace {

struct Subscription {
    uint32_t fSinkID;
    uint32_t fMask;
    NqMID* fCategory; // the text with its NUL, or nil
};

class NqSysListener : public NqEventSink {
  public:
    ~NqSysListener() override {
        while (fSubs) {
            Subscription s;
            {
                NqAutoMidArrayEditor e(&fSubs, sizeof(Subscription));
                e.Remove(e.count() - 1, 1, &s);
            }
            if (s.fCategory) NqMidUnref(s.fCategory);
        }
    }
    NqMID* fSubs = nullptr;
};

NqSysListener* gSysListener;
NqCriticalSection gSysEventsLock;

NqMID* category_mid(const char* category) {
    if (!category) return nullptr;
    int32_t n = int32_t(strlen(category)) + 1;
    NqMID* m = NqMidNew(n);
    memcpy(NqMidGetPtr(m), category, size_t(n));
    return m;
}

bool equal_no_case(const char* a, const char* b) {
    for (;; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

int32_t find_sub(uint32_t sinkID) {
    NqAutoMidArray a(gSysListener->fSubs, sizeof(Subscription));
    for (int32_t i = 0; gSysListener->fSubs && i < a.count(); i++)
        if (a.get<Subscription>(i).fSinkID == sinkID) return i;
    return -1;
}

bool remove_sub(uint32_t sinkID) {
    if (!gSysListener->fSubs) return false;
    int32_t i = find_sub(sinkID);
    if (i < 0) return false;
    Subscription s;
    {
        NqAutoMidArrayEditor e(&gSysListener->fSubs, sizeof(Subscription));
        e.Remove(i, 1, &s);
    }
    if (s.fCategory) NqMidUnref(s.fCategory);
    return true;
}

} // namespace

void NqSysEvents_Start() {
    NQ_ASSERT(!gSysListener);
    if (gSysListener) return;
    gSysListener = new NqSysListener;
    NqEvent::SetReceiver(kSysListener_Receiver, gSysListener->getSinkID());
}

void NqSysEvents_Stop() {
    NqEvent::SetReceiver(kSysListener_Receiver, 0);
    gSysEventsLock.enter();
    NqSysListener* l = gSysListener;
    gSysListener = nullptr;
    gSysEventsLock.leave();
    if (l) l->Release();
}

void NqSysEvents_Subscribe(uint32_t sinkID, const NqSysSubscription* subscription) {
    if (!NQ_CHECK(sinkID != 0) || !NQ_CHECK(gSysListener != nullptr)) return;
    gSysEventsLock.enter();
    NqAutoCriticalSection guard(&gSysEventsLock);
    if (subscription) {
        NqMID* cat = category_mid(subscription->fCategory);
        int32_t i = gSysListener->fSubs ? find_sub(sinkID) : -1;
        if (i >= 0) {
            NqAutoMidArrayEditor e(&gSysListener->fSubs, sizeof(Subscription));
            Subscription* s = static_cast<Subscription*>(e.at(i));
            NqMID* old = s->fCategory;
            s->fMask = subscription->fMask;
            s->fCategory = cat;
            if (old) NqMidUnref(old);
        } else {
            NqEventSink::RemoveListenerID(gSysListener, sinkID);
            Subscription s = {sinkID, subscription->fMask, cat};
            NqAutoMidArrayEditor e(&gSysListener->fSubs, sizeof(Subscription));
            e.Write(-1, 1, &s, kNqMemSeverityFatal);
        }
    } else {
        remove_sub(sinkID);
        NqEventSink::AddListenerID(gSysListener, sinkID);
    }
    gSysEventsLock.leave();
}

bool NqSysEvents_Unsubscribe(uint32_t sinkID) {
    if (!gSysListener) return false;
    gSysEventsLock.enter();
    NqAutoCriticalSection guard(&gSysEventsLock);
    bool done = NqEventSink::RemoveListenerID(gSysListener, sinkID) || remove_sub(sinkID);
    gSysEventsLock.leave();
    return done;
}

void NqSysEvents_Broadcast(const NqSysNotifyEvent* notification) {
    if (!NQ_CHECK(gSysListener != nullptr) || !notification) return;
    gSysEventsLock.enter();
    NqAutoCriticalSection guard(&gSysEventsLock);
    uint32_t bits = notification->getFast32() & NqSysNotifyEvent::kBitMask;
    if (bits & 0x2F) NqEventSink::PostToListeners(gSysListener, notification);
    const char* cat = notification->findString(kCategoryParam);
    if (gSysListener->fSubs) {
        NqAutoMidArray a(gSysListener->fSubs, sizeof(Subscription));
        for (int32_t i = 0; i < a.count(); i++) {
            Subscription& s = a.get<Subscription>(i);
            if (!(bits & s.fMask)) continue;
            bool match = !cat || !s.fCategory;
            if (!match) {
                NqAutoMidLock text(s.fCategory);
                match = equal_no_case(static_cast<const char*>(text.ptr()), cat);
            }
            if (match) NqEvent::PostTo(new NqEvent(*notification), s.fSinkID);
        }
    }
    gSysEventsLock.leave();
}

void NqSysEvents_NotifyCapsChange(uint32_t capabilities) {
    if (capabilities == 0) capabilities = 5;
    NQ_ASSERT((capabilities & ~kNqCapsChange_Mask) == 0);
    uint32_t bits = 0;
    if (capabilities & 1) bits |= 1;
    if (capabilities & 2) bits |= 8;
    if (capabilities & 4) bits |= NqSysNotifyEvent::kNetworkReset_ChangeBit;
    NqSysNotifyEvent n(bits, 0);
    if (bits & NqSysNotifyEvent::kNetworkReset_ChangeBit) n.SetNetworkReset(32);
    NqSysEvents_Broadcast(&n);
}
