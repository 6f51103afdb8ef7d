// Stand-in for the network timer until the networking module exists: each timer is a framework
// timer event to a sink of its own that calls the callback.
#include "browser/engine/framework/net/net_timer.h"

#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"

namespace {

constexpr char kProc[] = "netTimerProc";
constexpr char kData[] = "netTimerData";

class NetTimerSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        void* proc = nullptr;
        void* data = nullptr;
        if (event->getType() != kTimer_NqEvent || !event->findPtr(kProc, &proc) || !proc)
            return NqEventSink::HandleEvent(event);
        event->findPtr(kData, &data);
        reinterpret_cast<NetTimerProc>(proc)(data);
        return true;
    }
};

NetTimerSink* sink() {
    static NetTimerSink* s = new NetTimerSink;
    return s;
}

} // namespace

uint32_t NetTimerStart(int32_t milliseconds, NetTimerProc callback, void* data) {
    if (!callback) return 0;
    NqEvent* event = new NqEvent(kTimer_NqEvent, sink()->getSinkID());
    event->addPtr(kProc, reinterpret_cast<void*>(callback));
    event->addPtr(kData, data);
    // A delay that is not positive still goes through the timers, so the callback never runs
    // inside the caller.
    return NqEvent::PostDelayed(event, milliseconds > 0 ? milliseconds : 1);
}

void NetTimerCancel(uint32_t id) {
    if (id) NqEvent::CancelDelayed(id);
}
