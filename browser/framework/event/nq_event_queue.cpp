// The per-context event queues, their sink lists, the count of waiting events and the dispatch
// of one event.
#include "browser/framework/event/nq_event_queue.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_sink.h"

volatile int32_t gMsgCount;

namespace {
NqEventQ* gEventQList[NQ_MAX_APPS];
NqCriticalSection gQueueListLock;

bool valid_appctx(int32_t ctx) {
    return unsigned(ctx) < unsigned(NQ_MAX_APPS);
}

void count_add(int32_t delta) {
    int32_t n = DevAtomicAdd(&gMsgCount, delta);
    NQ_ASSERT_MSG(n >= 0, "gMsgCount >= 0");
}
} // namespace

// --- the FIFO ---------------------------------------------------------------------------------

NqEventQueue::~NqEventQueue() {
    NQ_ASSERT(fHead == nullptr);
}

void NqEventQueue::Append(NqEvent* event) {
    fLock.enter();
    event->fNext = nullptr;
    if (fTail)
        fTail->fNext = event;
    else
        __atomic_store_n(&fHead, event, __ATOMIC_RELEASE);
    fTail = event;
    count_add(1);
    fLock.leave();
}

bool NqEventQueue::Take(NqEvent** event) {
    // A queue found empty by one read was empty at that moment, as it would be under the lock:
    // the dispatch loops end on an empty queue without a lock round trip.
    if (!__atomic_load_n(&fHead, __ATOMIC_ACQUIRE)) {
        *event = nullptr;
        return false;
    }
    fLock.enter();
    NqEvent* e = fHead;
    if (e) {
        __atomic_store_n(&fHead, e->fNext, __ATOMIC_RELAXED);
        if (!fHead) fTail = nullptr;
        e->fNext = nullptr;
        count_add(-1);
    }
    fLock.leave();
    *event = e;
    return e != nullptr;
}

NqEvent* NqEventQueue::TakeAll() {
    if (!__atomic_load_n(&fHead, __ATOMIC_ACQUIRE)) return nullptr;
    fLock.enter();
    NqEvent* list = fHead;
    int32_t n = 0;
    for (NqEvent* e = list; e; e = e->fNext)
        n++;
    __atomic_store_n(&fHead, nullptr, __ATOMIC_RELAXED);
    fTail = nullptr;
    if (n) count_add(-n);
    fLock.leave();
    return list;
}

void NqEventQueue::DiscardList(NqEvent* list) {
    while (list) {
        NqEvent* e = list;
        list = e->fNext;
        e->fNext = nullptr;
        NqEvent::ReportPostResult(e, kNqEventNoSink);
        delete e;
    }
}

bool NqEventQueue::FindIf(Predicate predicate, void* user) {
    fLock.enter();
    bool found = false;
    for (NqEvent* e = fHead; e && !found; e = e->fNext)
        found = predicate(e, user);
    fLock.leave();
    return found;
}

// --- the context queues -----------------------------------------------------------------------

NqEventQ::NqEventQ(int32_t appCtx) : fAppCtx(appCtx) {
    if (!NQ_CHECK(valid_appctx(appCtx))) return;
    gQueueListLock.enter();
    if (NQ_CHECK(gEventQList[appCtx] == nullptr))
        __atomic_store_n(&gEventQList[appCtx], this, __ATOMIC_RELEASE);
    gQueueListLock.leave();
}

// The slot is cleared first, so that no post can reach the queue while it is emptied.
NqEventQ::~NqEventQ() {
    if (valid_appctx(fAppCtx)) {
        gQueueListLock.enter();
        if (NQ_CHECK(gEventQList[fAppCtx] == this))
            __atomic_store_n(&gEventQList[fAppCtx], nullptr, __ATOMIC_RELEASE);
        NQ_ASSERT_MSG(fSinkHead == nullptr, "EventSink still around after host app has quit! ");
        fSinkHead = nullptr; // sinks still around are unlinked from here on
        for (NqEventSink*& f : fFound)
            f = nullptr;
        gQueueListLock.leave();
    }
    NqEventQueue::DiscardList(fQueue.TakeAll());
}

NqEventQ* NqEventQ::Get(int32_t appCtx) {
    if (!valid_appctx(appCtx)) return nullptr;
    // One word, written only under the list lock: reading it is the same under the lock or not.
    return __atomic_load_n(&gEventQList[appCtx], __ATOMIC_ACQUIRE);
}

bool NqEventQ::Post(int32_t appCtx, NqEvent* event) {
    if (!valid_appctx(appCtx) || !event) return false;
    gQueueListLock.enter();
    NqEventQ* eq = gEventQList[appCtx];
    if (eq) {
        NQ_ASSERT(eq->fAppCtx == NqEventSink::IDToAppCtx(event->getSinkID()));
        eq->fQueue.Append(event);
    }
    gQueueListLock.leave();
    return eq != nullptr;
}

NqEventSink* NqEventQ::FindSink(uint32_t id, bool force) {
    int32_t ctx = NqEventSink::IDToAppCtx(id);
    if (!force && ctx != NqGetCurrAppCtx()) {
        NqAssertFailed("this API MUST only be called for sink-ids associated with the current "
                       "context",
                       __FILE__, __LINE__);
        return nullptr;
    }
    // Most lookups ask for one of the sinks found last.
    gQueueListLock.enter();
    NqEventQ* q = gEventQList[ctx];
    NqEventSink* s = nullptr;
    if (q) {
        for (NqEventSink* f : q->fFound)
            if (f && f->fSinkID == id) {
                gQueueListLock.leave();
                return f;
            }
        s = q->fSinkHead;
        while (s && s->fSinkID != id)
            s = s->fNext;
        if (s) q->fFound[q->fFoundNext++ % kFoundSinks] = s;
    }
    gQueueListLock.leave();
    return s;
}

void NqEventQ::AddSink(NqEventSink* sink) {
    int32_t ctx = NqEventSink::IDToAppCtx(sink->fSinkID);
    gQueueListLock.enter();
    NqEventQ* q = gEventQList[ctx];
    if (NQ_CHECK_MSG(q != nullptr, "sink made in an app context without an event queue")) {
        sink->fNext = q->fSinkHead;
        q->fSinkHead = sink;
    }
    gQueueListLock.leave();
}

// A sink missing from its list is reported and the list left as it is.
void NqEventQ::RemoveSink(NqEventSink* sink) {
    int32_t ctx = NqEventSink::IDToAppCtx(sink->fSinkID);
    gQueueListLock.enter();
    NqEventQ* q = gEventQList[ctx];
    bool found = false;
    for (NqEventSink** p = q ? &q->fSinkHead : nullptr; p && *p; p = &(*p)->fNext)
        if (*p == sink) {
            *p = sink->fNext;
            found = true;
            break;
        }
    if (q)
        for (NqEventSink*& f : q->fFound)
            if (f == sink) f = nullptr;
    sink->fNext = nullptr;
    gQueueListLock.leave();
    NQ_ASSERT_MSG(found, "!\"sink should have been in our list\"");
}

void NqEventQ::Flush(int32_t appCtx) {
    if (!valid_appctx(appCtx)) return;
    gQueueListLock.enter();
    NqEvent* list = gEventQList[appCtx] ? gEventQList[appCtx]->fQueue.TakeAll() : nullptr;
    gQueueListLock.leave();
    NqEventQueue::DiscardList(list);
}

// --- dispatch ---------------------------------------------------------------------------------

int32_t NqEvent_DispatchFrom(NqEventQ* q) {
    NqEvent* event;
    if (!q || !q->queue().Take(&event)) return 0;
    NqSetCurrAppCtx(q->appCtx());
    volatile int32_t result = kNqEventHandled;
    NQ_TRY(frame) {
        if (event->getType() == kRPC_NqEvent) {
            NqEvent::RunRPC(event);
        } else {
            int32_t r = q->appCtx() == 0 ? NqSystemProcess::Dispatch(event) : kNqEventNoSink;
            if (r == kNqEventNoSink) r = NqEvent::Send(event);
            result = r;
        }
    }
    NQ_CATCH(frame) {
        DevDebugStop(4096, 0, strcmp(frame.fType, kNqExceptionType) == 0 ? 143 : 138);
    }
    NQ_END_TRY
    NqEvent::ReportPostResult(event, result);
    delete event;
    return 1;
}
