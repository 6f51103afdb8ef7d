// Event sinks: ids, lookup, dispatch through the delegate, listeners, properties and owned
// objects.
#include "browser/framework/event/nq_event_sink.h"

#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_dict.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_internal.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

volatile int32_t gSinkIDCounter;
NqReclaimer* gSinkReclaimerID;

constexpr uint32_t kCounterMask = (1u << 27) - 1;

// Edits the handle array kept under a tag and keeps the tag list's entry in step: an array
// made here is stored under the tag, an emptied one is dropped from the list.
template <typename F>
void edit_tag_array(NqMTagList& tags, uint16_t tag, int32_t elemSize, F body) {
    NqMID* m = tags.findMid(tag);
    bool had = m != nullptr;
    if (m) NqMidRef(m); // the editor's own, which it drops when it empties the array
    {
        NqAutoMidArrayEditor e(&m, elemSize);
        body(e);
    }
    if (had && !m) {
        tags.remove(tag, NqMTagList::kMid_Type);
    } else if (m) {
        tags.set(tag, reinterpret_cast<uintptr_t>(m), NqMTagList::kMid_Type);
        NqMidUnref(m);
    }
}

template <typename T> int32_t index_in(NqMID* mid, T value) {
    if (!mid) return -1;
    NqAutoMidArray a(mid, sizeof(T));
    for (int32_t i = 0; i < a.count(); i++)
        if (a.get<T>(i) == value) return i;
    return -1;
}

int32_t sink_reclaimer(int32_t, int32_t, void*) {
    return 0;
}

} // namespace

void nq_event_sink_reset_ids() {
    DevAtomicSwap(&gSinkIDCounter, 0);
}

void nq_event_sink_reclaimer_start() {
    gSinkReclaimerID = NqMemAddReclaimer(sink_reclaimer, nullptr);
}

void nq_event_sink_reclaimer_stop() {
    if (!NQ_CHECK(gSinkReclaimerID != nullptr)) return;
    NqMemRemoveReclaimer(gSinkReclaimerID);
    gSinkReclaimerID = nullptr;
}

// --- ids, lookup and dispatch -----------------------------------------------------------------

NqEventSink::NqEventSink() : fNext(nullptr), fSinkID(NewSinkID(NqGetCurrAppCtx())) {
    if (fSinkID != kNqInvalidEventSinkID) NqEventQ::AddSink(this);
}

NqEventSink::~NqEventSink() {
    if (uintptr_t dict = fTagList.remove(kProperties_TagList, NqMTagList::kWord_Type))
        delete reinterpret_cast<NqMDict*>(dict);
    while (NqMID* owned = fTagList.findMid(kOwned_TagList)) {
        NqRefCnt* o;
        {
            NqAutoMidArray a(owned, sizeof(NqRefCnt*));
            o = a.get<NqRefCnt*>(a.count() - 1);
        }
        RemoveOwned(o, true);
    }
    fTagList.clear();
    if (fSinkID != kNqInvalidEventSinkID) NqEventQ::RemoveSink(this);
}

bool NqEventSink::HandleEvent(NqEvent*) {
    return false;
}

void NqEventSink::ListenerChanged(uint32_t, bool) {}

uint32_t NqEventSink::NewSinkID(int32_t appCtx) {
    if (!NQ_CHECK(unsigned(appCtx) < unsigned(NQ_MAX_APPS))) return kNqInvalidEventSinkID;
    uint32_t n = uint32_t(DevAtomicAdd(&gSinkIDCounter, 1));
    // A counter that ran into the context bits would give another context's ids.
    if (!NQ_CHECK_MSG(n != 0 && n <= kCounterMask, "sink id counter exhausted"))
        return kNqInvalidEventSinkID;
    uint32_t sinkID = n | uint32_t(appCtx) << 27;
    NQ_ASSERT(sinkID <= MAX_SINKID);
    return sinkID;
}

NqEventSink* NqEventSink::Lookup(uint32_t id) {
    if (id == kNqInvalidEventSinkID) return nullptr;
    if (IDToAppCtx(id) != NqGetCurrAppCtx()) {
        NqAssertFailed("this API MUST only be called for sink-ids associated with the current "
                       "context",
                       __FILE__, __LINE__);
        return nullptr;
    }
    return NqEventQ::FindSink(id, true); // the context is checked
}

NqEventSink* NqEventSink::LookupAnyContext(uint32_t id) {
    if (id == kNqInvalidEventSinkID) return nullptr;
    return NqEventQ::FindSink(id, true);
}

int32_t NqEventSink::Dispatch(NqEventSink* sink, NqEvent* event) {
    if (!NQ_CHECK(sink != nullptr && event != nullptr)) return kNqEventNoSink;
    NqEventDelegate* d = GetDelegate(sink);
    if (d && d->HandleDelegateEvent(sink, event)) return kNqEventHandled;
    return sink->HandleEvent(event) ? kNqEventHandled : kNqEventNotHandled;
}

void NqEventSink::SetDelegate(NqEventSink* sink, NqEventDelegate* delegate) {
    if (!NQ_CHECK(sink != nullptr)) return;
    if (delegate)
        sink->fTagList.set(kDelegate_TagList,
                           reinterpret_cast<uintptr_t>(static_cast<NqRefCnt*>(delegate)),
                           NqMTagList::kRefCnt_Type);
    else
        sink->fTagList.remove(kDelegate_TagList, NqMTagList::kRefCnt_Type);
}

NqEventDelegate* NqEventSink::GetDelegate(NqEventSink* sink) {
    return sink ? static_cast<NqEventDelegate*>(sink->fTagList.findRefCnt(kDelegate_TagList))
                : nullptr;
}

// --- listeners --------------------------------------------------------------------------------

void NqEventSink::AddListenerID(NqEventSink* sink, uint32_t id) {
    if (!sink || id == kNqInvalidEventSinkID) return;
    uintptr_t single = sink->fTagList.find(kListener_TagList, NqMTagList::kWord_Type);
    bool hasSingle = single != 0;
    if (hasSingle && single == id) return;
    if (!hasSingle && !sink->fTagList.findMid(kNotifyList_TagList)) {
        sink->fTagList.set(kListener_TagList, id, NqMTagList::kWord_Type);
        sink->ListenerChanged(id, true);
        return;
    }
    bool added = false;
    edit_tag_array(sink->fTagList, kNotifyList_TagList, sizeof(uint32_t),
                   [&](NqAutoMidArrayEditor& e) {
                       for (int32_t i = 0; i < e.count(); i++)
                           if (*static_cast<uint32_t*>(e.at(i)) == id) return;
                       e.Write(-1, 1, &id, kNqMemSeverityFatal);
                       added = true;
                       if (hasSingle) {
                           uint32_t s = uint32_t(single);
                           e.Write(-1, 1, &s, kNqMemSeverityFatal);
                       }
                   });
    if (hasSingle) sink->fTagList.remove(kListener_TagList, NqMTagList::kWord_Type);
    if (added) sink->ListenerChanged(id, true);
}

void NqEventSink::AddListener(NqEventSink* sink, NqEventSink* other) {
    if (other) AddListenerID(sink, other->fSinkID);
}

bool NqEventSink::RemoveListenerID(NqEventSink* sink, uint32_t id) {
    if (!sink || id == kNqInvalidEventSinkID) return false;
    bool removed = false;
    if (sink->fTagList.find(kListener_TagList, NqMTagList::kWord_Type) == id) {
        NQ_ASSERT(sink->fTagList.findMid(kNotifyList_TagList) == nullptr);
        sink->fTagList.remove(kListener_TagList, NqMTagList::kWord_Type);
        removed = true;
    } else if (index_in<uint32_t>(sink->fTagList.findMid(kNotifyList_TagList), id) >= 0) {
        edit_tag_array(sink->fTagList, kNotifyList_TagList, sizeof(uint32_t),
                       [&](NqAutoMidArrayEditor& e) {
                           for (int32_t i = 0; i < e.count(); i++)
                               if (*static_cast<uint32_t*>(e.at(i)) == id) {
                                   e.Remove(i, 1, nullptr);
                                   removed = true;
                                   return;
                               }
                       });
    }
    if (removed) sink->ListenerChanged(id, false);
    return removed;
}

bool NqEventSink::RemoveListener(NqEventSink* sink, NqEventSink* other) {
    return other && RemoveListenerID(sink, other->fSinkID);
}

int32_t NqEventSink::ListenerCount(NqEventSink* sink) {
    return sink ? sink->copyListeners(nullptr, 0) : 0;
}

int32_t NqEventSink::copyListeners(uint32_t* ids, int32_t room) {
    if (uintptr_t single = fTagList.find(kListener_TagList, NqMTagList::kWord_Type)) {
        if (room > 0) ids[0] = uint32_t(single);
        return 1;
    }
    NqMID* list = fTagList.findMid(kNotifyList_TagList);
    if (!list) return 0;
    NqAutoMidArray a(list, sizeof(uint32_t));
    for (int32_t i = 0; i < a.count() && i < room; i++)
        ids[i] = a.get<uint32_t>(i);
    return a.count();
}

namespace {
// The listener ids of a sink in a buffer of its own (four on the stack, else a temporary
// block that the guard frees, also when an exception passes).
struct ListenerIds {
    uint32_t local[4];
    uint32_t* ids = local;
    int32_t count = 0;
};
} // namespace

void NqEventSink::PostToListeners(NqEventSink* sink, const NqEvent* event) {
    if (!sink || !event) return;
    ListenerIds l;
    NqAutoTempBuffer buffer;
    l.count = sink->copyListeners(l.ids, 4);
    if (l.count > 4) {
        l.ids = static_cast<uint32_t*>(NqTempAlloc(l.count * 4, kNqMemSeverityFatal));
        buffer.Set(l.ids);
        l.count = sink->copyListeners(l.ids, l.count);
    }
    for (int32_t i = l.count - 1; i >= 0; i--)
        NqEvent::PostTo(new NqEvent(*event), l.ids[i]);
}

void NqEventSink::SendToListeners(NqEventSink* sink, NqEvent* event) {
    if (!sink || !event) return;
    sink->AddRef();
    NqAutoRefCnt self(sink);
    ListenerIds l;
    NqAutoTempBuffer buffer;
    l.count = sink->copyListeners(l.ids, 4);
    if (l.count > 4) {
        l.ids = static_cast<uint32_t*>(NqTempAlloc(l.count * 4, kNqMemSeverityFatal));
        buffer.Set(l.ids);
        l.count = sink->copyListeners(l.ids, l.count);
    }
    int32_t ctx = NqGetCurrAppCtx();
    for (int32_t i = l.count - 1; i >= 0; i--) {
        uint32_t id = l.ids[i];
        if (IDToAppCtx(id) != ctx) {
            NqAssertFailed("!\"illegal sendToListener across app context boundary!\"", __FILE__,
                           __LINE__);
            RemoveListenerID(sink, id);
            continue;
        }
        NqEventSink* listener = NqEventQ::FindSink(id, false);
        if (!listener) {
            RemoveListenerID(sink, id);
            continue;
        }
        listener->AddRef();
        NqAutoRefCnt hold(listener);
        Dispatch(listener, event);
    }
}

// --- properties and owned objects -------------------------------------------------------------

void NqEventSink::SetProperty(const char* name, int32_t value) {
    uintptr_t word = fTagList.find(kProperties_TagList, NqMTagList::kWord_Type);
    NqMDict* d;
    if (word) {
        d = reinterpret_cast<NqMDict*>(word);
    } else {
        d = new NqMDict(sizeof(int32_t));
        fTagList.set(kProperties_TagList, reinterpret_cast<uintptr_t>(d), NqMTagList::kWord_Type);
    }
    d->Set(name, &value, nullptr);
}

bool NqEventSink::GetProperty(const char* name, int32_t* value) {
    uintptr_t word = name ? fTagList.find(kProperties_TagList, NqMTagList::kWord_Type) : 0;
    if (!word) return false;
    return reinterpret_cast<NqMDict*>(word)->Get(name, value);
}

bool NqEventSink::HasProperty(const char* name, int32_t value) {
    int32_t v;
    return GetProperty(name, &v) && v == value;
}

bool NqEventSink::RemoveProperty(const char* name) {
    uintptr_t word = name ? fTagList.find(kProperties_TagList, NqMTagList::kWord_Type) : 0;
    if (!word) return false;
    NqMDict* d = reinterpret_cast<NqMDict*>(word);
    bool removed = d->Remove(name, nullptr);
    if (d->Count() == 0) {
        fTagList.remove(kProperties_TagList, NqMTagList::kWord_Type);
        delete d;
    }
    return removed;
}

bool NqEventSink::AddOwned(NqRefCnt* object) {
    if (!object || object == this || IsOwned(object)) return false;
    edit_tag_array(fTagList, kOwned_TagList, sizeof(NqRefCnt*),
                   [&](NqAutoMidArrayEditor& e) { e.Write(-1, 1, &object, kNqMemSeverityFatal); });
    object->AddRef();
    return true;
}

bool NqEventSink::RemoveOwned(NqRefCnt* object, bool release) {
    if (!object || !IsOwned(object)) return false;
    edit_tag_array(fTagList, kOwned_TagList, sizeof(NqRefCnt*), [&](NqAutoMidArrayEditor& e) {
        for (int32_t i = 0; i < e.count(); i++)
            if (*static_cast<NqRefCnt**>(e.at(i)) == object) {
                e.Remove(i, 1, nullptr);
                return;
            }
    });
    if (release) object->Release();
    return true;
}

bool NqEventSink::IsOwned(NqRefCnt* object) {
    return object && index_in<NqRefCnt*>(fTagList.findMid(kOwned_TagList), object) >= 0;
}
