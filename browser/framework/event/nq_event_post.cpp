// Posting, sending, delayed posts, post results, procedure calls and the module's life.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_internal.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_timer.h"

namespace {
NqEventQ* gEventQ;
volatile bool gEventsStarted;
} // namespace

void NqEvent::Post(NqEvent* event) {
    if (!NQ_CHECK(event != nullptr)) return;
    if (!NQ_CHECK_MSG(!NqThread::AddrOnStack(event), "a posted event must be on the heap")) return;
    if (!NqEventQ::Post(NqEventSink::IDToAppCtx(event->fSinkID), event)) {
        ReportPostResult(event, kNqEventNoSink);
        delete event;
        return;
    }
    // The queue owns the event now: the loop may already have dispatched it.
    DevWakeEventLoop();
}

void NqEvent::PostTo(NqEvent* event, uint32_t target) {
    if (!NQ_CHECK(event != nullptr)) return;
    event->fSinkID = target;
    Post(event);
}

int32_t NqEvent::Send(NqEvent* event) {
    if (!NQ_CHECK(event != nullptr) || event->fSinkID == kNqInvalidEventSinkID)
        return kNqEventNoSink;
    NqEventSink* sink = NqEventSink::Lookup(event->fSinkID);
    // Nothing touches the sink after its handler: a handler may drop its last reference.
    return sink ? NqEventSink::Dispatch(sink, event) : kNqEventNoSink;
}

int32_t NqEvent::SendTo(NqEvent* event, uint32_t target) {
    if (!NQ_CHECK(event != nullptr)) return kNqEventNoSink;
    event->fSinkID = target;
    return Send(event);
}

uint32_t NqEvent::PostDelayed(NqEvent* event, int32_t delay) {
    if (!NQ_CHECK(event != nullptr)) return 0;
    return NqTimer_Add(delay, event);
}

uint32_t NqEvent::PostDelayedTo(NqEvent* event, int32_t delay, uint32_t target) {
    if (!NQ_CHECK(event != nullptr)) return 0;
    event->fSinkID = target;
    return NqTimer_Add(delay, event);
}

uint32_t NqEvent::PostTimer(int32_t delay, uint32_t target) {
    return NqTimer_Add(delay, new NqEvent(kTimer_NqEvent, target));
}

bool NqEvent::CancelDelayed(uint32_t id) {
    return NqTimer_Cancel(id);
}

uint32_t NqEvent::GetRemainingDelay(uint32_t id) {
    return NqTimer_Remaining(id);
}

void NqEvent::SetPostResultProc(NqEvent* event, NqEventPostResultProc proc) {
    if (!NQ_CHECK(event != nullptr)) return;
    event->addPtr(kNqEventPostResultName, reinterpret_cast<void*>(proc));
}

void NqEvent::ReportPostResult(NqEvent* event, int32_t result) {
    void* p = nullptr;
    if (event && event->findPtr(kNqEventPostResultName, &p, nullptr) && p)
        reinterpret_cast<NqEventPostResultProc>(p)(event, result);
}

bool NqEvent::RunRPC(NqEvent* event) {
    if (!event || event->fType != kRPC_NqEvent) return false;
    void* p = nullptr;
    event->findPtr(kNqEventRPCProcName, &p, nullptr);
    NqEventSink* sink = NqEventSink::Lookup(event->fSinkID);
    if (sink && p) reinterpret_cast<NqEventRPCProc>(p)(sink, event);
    return true;
}

// --- the module's life ------------------------------------------------------------------------

void NqEvent_Start() {
    NQ_ASSERT(!gEventsStarted);
    nq_event_clear_receivers();
    gEventQ = new NqEventQ(0);
    nq_event_sink_reset_ids();
    nq_event_sink_reclaimer_start();
    NqTimer_Start();
    gEventsStarted = true;
}

void NqEvent_Stop() {
    gEventsStarted = false;
    NqTimer_Stop();
    nq_event_sink_reclaimer_stop();
    delete gEventQ;
    gEventQ = nullptr;
    nq_event_types_stop();
}

bool NqEvent_Started() {
    return gEventsStarted;
}

void NqEvent_FlushSystemQueue() {
    NqEventQ::Flush(0);
}

NqEventQ* NqEvent_SystemQueue() {
    return gEventQ;
}

int32_t NqEvent_DispatchOne() {
    return NqEvent_DispatchFrom(gEventQ);
}
