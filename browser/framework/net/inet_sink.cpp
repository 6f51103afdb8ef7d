// The Internet sink (fixed receiver 2): socket and bearer events for the Internet layer, and the
// calls it posts to itself.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/net_sink_post.h"
#include "browser/framework/net/nq_net_sinks.h"

NqEventSink* gInetSink;

namespace {

class InetSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        if (event->getType() == kCustom_NqEvent) {
            SocketsHandleNetEvent(event->getFast16(), event->getFast32());
            return true;
        }
        return NqEventSink::HandleEvent(event);
    }
};

// A posted call, run by the queue for the Internet sink.
void InetSinkRunCall(NqEventSink*, NqEvent* event) {
    void* callback = nullptr;
    void* data = nullptr;
    if (!event->findPtr("callback", &callback) || !callback) return;
    event->findPtr("data", &data);
    reinterpret_cast<InetSinkCallProc>(callback)(data);
}

} // namespace

void InetSinkStart() {
    NQ_ASSERT(gInetSink == 0);
    if (gInetSink) return;
    NetSinkExchange(&gInetSink, new InetSink, kInternet_Receiver);
}

void InetSinkStop() {
    if (NqEventSink* old = NetSinkExchange(&gInetSink, nullptr, kInternet_Receiver)) old->Release();
}

bool InetSinkPostCall(InetSinkCallProc function, void* data) {
    NqEvent* e = new NqRPCEvent(InetSinkRunCall, 0);
    e->addPtr("callback", reinterpret_cast<void*>(function));
    e->addPtr("data", data);
    return NetSinkPost(&gInetSink, e);
}
