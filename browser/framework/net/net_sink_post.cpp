#include "browser/framework/net/net_sink_post.h"

#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"

namespace {
NqCriticalSection& sinks_lock() {
    static NqCriticalSection lock;
    return lock;
}
} // namespace

NqEventSink* NetSinkExchange(NqEventSink** slot, NqEventSink* sink, int32_t receiver) {
    sinks_lock().enter();
    NqEventSink* old = *slot;
    *slot = sink;
    NqEvent::SetReceiver(receiver, sink ? sink->getSinkID() : 0);
    sinks_lock().leave();
    return old;
}

bool NetSinkPost(NqEventSink* const* slot, NqEvent* event) {
    sinks_lock().enter();
    uint32_t id = *slot ? (*slot)->getSinkID() : 0;
    sinks_lock().leave();
    if (!id) {
        delete event;
        return false;
    }
    NqEvent::PostTo(event, id);
    return true;
}

NqEvent* NetSinkCustomEvent(int32_t code, uint32_t payload) {
    NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
    e->setFast16(uint16_t(code));
    e->setFast32(payload);
    return e;
}
