// The device layer's signals to the adapters, from its own threads: they become WAP sink events
// (3004 a datagram waits, 3005 the bearer can send again), run on the framework thread.
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/net/nq_net_sinks.h"

void WdpAdapterDatagramWaiting(int32_t bearerIndex, int32_t remotePort, int32_t localPort) {
    WapSinkPostDatagramWaiting(bearerIndex, remotePort, localPort);
}

void WdpAdapterSendReadyNotify(int32_t bearerIndex, int32_t a, int32_t b) {
    WapSinkPostSendPending(bearerIndex, a, b);
}
