// Connectionless pushes: the network layer's reader turns the PDU into a header list and hands
// it to the listener of its application.
#include "browser/engine/framework/push/push_receive.h"

#include "browser/engine/framework/push/push.h"
#include "browser/framework/net/nq_net_push.h"

void WspPushDatagramReceive(const uint8_t* data, uint32_t length, const WdpAddress* sender) {
    if (!data || length < 3 || length > 0xFFFF) {
        PushObserve("push dropped: a datagram of %u bytes", length);
        return;
    }
    int32_t result = PushHandleConnectionless(data, int32_t(length), sender);
    if (result < 0) PushObserve("push dropped: not a push PDU");
}
