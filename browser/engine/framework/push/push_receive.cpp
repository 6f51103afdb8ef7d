// Connectionless pushes: the network layer's reader turns the PDU into a header list and hands
// it to the listener of its application.
#include "browser/engine/framework/push/push_receive.h"

#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"

void WspPushDatagramReceive(const uint8_t* data, uint32_t length, const WdpAddress* sender) {
    if (!data || length < 3 || length > 0xFFFF) {
        PushObserve("push dropped: a datagram of %u bytes", length);
        return;
    }
    int32_t result = PushHandleConnectionless(data, int32_t(length), sender);
    if (result < 0) PushObserve("push dropped: not a push PDU");
}

void PushFromWsp(NqMID* block) {
    int32_t size = block ? NqMidGetSize(block) : 0;
    NqNetPushBlock head{};
    if (size < int32_t(sizeof head)) {
        PushObserve("push dropped: a session push of %d bytes", size);
        return;
    }
    NqMidRead(block, 0, int32_t(sizeof head), &head);
    NqNetProxyInstance* proxy = head.proxy;
    const auto* bytes = static_cast<const uint8_t*>(NqMidLock(block)) + sizeof head;
    int32_t length = size - int32_t(sizeof head);
    int32_t result = -1;
    switch (head.kind) {
    case 6:
    case 8:
    case 10:
    case 32:
        result = PushHandleSessionPdu(bytes, length, proxy, head.pushID, head.kind != 32,
                                      head.sender.addrLen ? &head.sender : nullptr);
        break;
    case 33:
    case 34:
        result = NqNetPush::Dispatch(proxy, head.pushID, nullptr, NqMidFromBytes(bytes, length, 0),
                                     head.kind == 34, nullptr);
        break;
    default:
        break;
    }
    NqMidUnlock(block);
    if (result < 0) PushObserve("push dropped: not a session push of kind %d", int(head.kind));
    if (result != NqNetPush::kDelivered && result != NqNetPush::kAckPending && proxy &&
        proxy->fMethods && proxy->fMethods->PushReply)
        proxy->fMethods->PushReply(proxy, head.pushID, result < 0 ? 6 : result);
    if (proxy) ProxyRelease(proxy);
}
