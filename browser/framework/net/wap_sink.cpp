// The WAP sink (fixed receiver 1): the WAP stack's own steps and the bearer events of the device
// port, run on the framework thread.
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/net_sink_post.h"
#include "browser/framework/net/nq_net_sinks.h"

NqEventSink* gWapSink;

namespace {

constexpr char kData[] = "data";

class WapSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        return WapSinkHandleEvent(event) || NqEventSink::HandleEvent(event);
    }
};

bool post(NqEvent* e) {
    return NetSinkPost(&gWapSink, e);
}

bool post_mid(int32_t code, NqMID* handle) {
    NqEvent* e = NetSinkCustomEvent(code, 0);
    if (handle) e->addMid(kData, handle);
    return post(e);
}

uint32_t pack(int32_t adapter, int32_t tag, int32_t port) {
    return (uint32_t(tag & 0xFF) << 24) | (uint32_t(adapter & 0xFF) << 16) |
           uint32_t(port & 0xFFFF);
}

// From another thread: an exception while posting loses the notification.
bool post_guarded(int32_t code, uint32_t payload) {
    volatile bool posted = false;
    NQ_TRY(frame) {
        posted = post(NetSinkCustomEvent(code, payload));
    }
    NQ_CATCH(frame) {
        DevDebugStop(0, frame.fValue, __LINE__);
        posted = false;
    }
    NQ_END_TRY
    return posted;
}

bool reqman(int32_t code, void* pointer) {
    return ReqManHandleEvent(code, pointer) != 0;
}

} // namespace

void WapSinkStart() {
    NqEventSink* old = NetSinkExchange(&gWapSink, new WapSink, kWdpSms_Receiver);
    NQ_ASSERT(!old);
    if (old) old->Release();
}

void WapSinkStop() {
    NqEventSink* old = NetSinkExchange(&gWapSink, nullptr, kWdpSms_Receiver);
    if (old) old->Release();
}

bool WapSinkPostNagsStep(NqMID* session) {
    return post_mid(71, session);
}
bool WapSinkPostWspReply(NqMID* reply) {
    return post_mid(72, reply);
}
bool WapSinkPostEvent74(void* pointer) {
    return post(NetSinkCustomEvent(74, uint32_t(uintptr_t(pointer))));
}
bool WapSinkPostEvent76(void* pointer) {
    return post(NetSinkCustomEvent(76, uint32_t(uintptr_t(pointer))));
}
bool WapSinkPostPush(NqMID* push) {
    return post_mid(77, push);
}
bool WapSinkPostEvent78() {
    return post(NetSinkCustomEvent(78, 0));
}
bool WapSinkPostEvent79() {
    return post(NetSinkCustomEvent(79, 0));
}
bool WapSinkPostStackAbort(NqMID* session) {
    return post_mid(80, session);
}
bool WapSinkPostWspError(uint32_t action, uint16_t code) {
    NqMID* block = NqMidNew(6);
    auto* bytes = static_cast<uint8_t*>(NqMidLock(block));
    if (bytes) {
        __builtin_memcpy(bytes, &action, 4);
        __builtin_memcpy(bytes + 4, &code, 2);
    }
    NqMidUnlock(block);
    // The event holds one reference and the request manager the block's own, which its handler
    // of code 81 drops.
    bool posted = post_mid(81, block);
    if (!posted) NqMidUnref(block);
    return posted;
}
bool WapSinkPostEvent120(NqMID* handle) {
    return post_mid(120, handle);
}

bool WapSinkPostCall(WapSinkCallProc function, uintptr_t value, int32_t kind) {
    NqEvent* e = NetSinkCustomEvent(3000 + (kind & 3), uint32_t(uintptr_t(function)));
    // The function pointer travels in full beside the 32-bit payload (64-bit hosts).
    e->addPtr("fn", reinterpret_cast<void*>(function));
    switch (kind & 3) {
    case 0:
        if (value) e->addRefCnt(kData, reinterpret_cast<NqRefCnt*>(value));
        break;
    case 1:
        if (value) e->addMid(kData, reinterpret_cast<NqMID*>(value));
        break;
    case 2:
        e->addPtr(kData, reinterpret_cast<void*>(value));
        break;
    default:
        e->addInt(kData, int32_t(value));
        break;
    }
    return post(e);
}

bool WapSinkPostDatagramWaiting(int32_t adapter, int32_t tag, int32_t port) {
    return post_guarded(3004, pack(adapter, tag, port));
}
bool WapSinkPostSendPending(int32_t adapter, int32_t tag, int32_t port) {
    return post_guarded(3005, pack(adapter, tag, port));
}

bool WapSinkHandleEvent(NqEvent* event) {
    if (!event || event->getType() != kCustom_NqEvent) return false;
    uint32_t payload = event->getFast32();
    int32_t code = event->getFast16();
    switch (code) {
    case 6:
    case 79:
        return reqman(code, nullptr);
    case 8:
        NetWapLocaleChanged();
        return true;
    case 10:
        NetWapBearerStatus(payload);
        SocketsHandleNetEvent(10, payload);
        return true;
    case 17:
    case 44:
        NetWapInterfaceChanged();
        SocketsHandleNetEvent(code, payload);
        if (code == 17)
            NapProxyStateChanged(-1, -1);
        else
            NapProxyStateChanged(int32_t(payload & 0xFF), int32_t((payload >> 16) & 0xFF));
        return reqman(code, nullptr);
    case 19:
        NetWapBearerDown(int32_t(payload & 0xFFFF));
        SocketsHandleNetEvent(19, payload);
        return true;
    case 45:
        NetWapNapDown(int32_t(payload & 0xFF), int32_t((payload >> 16) & 0xFF));
        SocketsHandleNetEvent(45, payload);
        return true;
    case 71:
        NagsRunStep(event->findMid(kData));
        return true;
    case 72:
    case 77:
    case 120:
        return reqman(code, event->findMid(kData));
    case 81: {
        NqMID* data = event->findMid(kData);
        NQ_ASSERT_MSG(NqMidGetRefs(data) == 2 || !data, "NqMidRef(data) == 2");
        return reqman(code, data);
    }
    case 76:
        return reqman(76, reinterpret_cast<void*>(uintptr_t(payload)));
    case 80:
        if (NqMID* data = event->findMid(kData)) NetWapAbortAgent(data);
        return true;
    case 3000:
    case 3001:
    case 3002:
    case 3003: {
        void* fn = nullptr;
        event->findPtr("fn", &fn);
        uintptr_t value = 0;
        bool found = false;
        switch (code & 3) {
        case 0:
            value = reinterpret_cast<uintptr_t>(event->findRefCnt(kData));
            found = value != 0;
            break;
        case 1:
            value = reinterpret_cast<uintptr_t>(event->findMid(kData));
            found = value != 0;
            break;
        case 2: {
            void* p = nullptr;
            found = event->findPtr(kData, &p);
            value = reinterpret_cast<uintptr_t>(p);
            break;
        }
        default: {
            int32_t v = 0;
            found = event->findInt(kData, &v);
            value = uintptr_t(intptr_t(v));
            break;
        }
        }
        NQ_ASSERT(found);
        if (fn) reinterpret_cast<WapSinkCallProc>(fn)(value);
        return true;
    }
    case 3004:
    case 3005: {
        int32_t tag = int32_t(payload >> 24), adapter = int32_t((payload >> 16) & 0xFF),
                port = int32_t(payload & 0xFFFF);
        if (code == 3004)
            WdpAdapterReceive(adapter, tag, port);
        else
            WdpAdapterSendReady(adapter);
        return true;
    }
    default: // 74 and 78 included
        return false;
    }
}
