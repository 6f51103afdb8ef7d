// Push dispatch and network events over any bytes: records of (kind byte, length byte,
// payload). Kind 0 an X-Wap-Application-Id text, dispatched as a whole push to the listeners
// of ids 0, 2 and 4 and of the URIs "x-wap-application:push.sia" and "x-wap-application:wml.ua";
// kind 1 a header list ("Name: value" lines) dispatched the same way, then a continuation with
// the payload's first byte as push id; kind 2 a network event built from the payload's bytes
// (kind, status, which parameters) and posted to a listener; kind 3 a connectionless WSP push
// PDU through the push reader to the same listeners. A number parses only within
// 32 bits, each push reaches at most one listener and is acknowledged once, an invalid event
// never reaches a listener's stream operations, and the heap and handles stay sound.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/framework/net/nq_network_event.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/port/types.h"
#include "tests/support/host_kernel.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

// The stand-ins' log is the engine neighbours'; nobody reads it here.
// The sockets layer is not under test here: its device events go nowhere.
int32_t SocketsHandleNetEvent(int32_t, uint32_t) {
    return 1;
}
void EngineStandinLog(const char*, ...) {}
// The request manager's handler: takes the WSP error block (code 81) as the manager does.
int32_t ReqManHandleEvent(int32_t code, void* pointer) {
    if (code == 81 && pointer) NqMidUnref(static_cast<NqMID*>(pointer));
    return 1;
}

namespace {

int g_streams; // stream operations of the current push

class Listener : public NqNetPush {
  public:
    void onStreamStart(NqNetPushTxn*, int32_t, MimeHeaderList* headers) override {
        g_streams++;
        MimeHeaderFree(headers);
    }
    void onStreamData(NqNetPushTxn*, NqMID* data) override {
        g_streams++;
        if (data) NqMidUnref(data);
    }
    void onStreamEnd(NqNetPushTxn* txn) override {
        g_streams++;
        txn->AddRef();
        txn->ack(0);
    }
};

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
}

void deliver() {
    while (NqEvent_DispatchOne()) {
    }
}

void push_whole(MimeHeaderList* headers, uint32_t id) {
    g_streams = 0;
    int32_t r = NqNetPush::Dispatch(nullptr, id, headers, NqMidNew(2), true, nullptr);
    deliver();
    if (r >= NqNetPush::kNoListener && g_streams != 0) __builtin_trap();
    if (r < NqNetPush::kNoListener && g_streams != 3) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        Listener l0, l2, l4, sia, ua;
        l0.SetAppID(0);
        l2.SetAppID(2);
        l4.SetAppID(4);
        sia.SetAppURI("x-wap-application:push.sia");
        ua.SetAppURI("x-wap-application:wml.ua");
        for (size_t at = 0; at + 2 <= size;) {
            uint8_t kind = data[at], n = data[at + 1];
            at += 2;
            if (n > size - at) n = uint8_t(size - at);
            std::string payload(reinterpret_cast<const char*>(data + at), n);
            at += n;
            if (kind % 4 == 3) {
                g_streams = 0;
                WdpAddress from{};
                int32_t r = PushHandleConnectionless(
                    reinterpret_cast<const uint8_t*>(payload.data()), int32_t(payload.size()), &from);
                deliver();
                // A push that reads reaches one listener whole; one that does not reaches none.
                if (r >= 0 && r < NqNetPush::kNoListener && g_streams != 3) __builtin_trap();
                if ((r < 0 || r >= NqNetPush::kNoListener) && g_streams != 0) __builtin_trap();
            } else if (kind % 4 == 0) {
                uint32_t id = 0;
                // What parses is the number the text writes, within 32 bits.
                const char* text = payload.c_str();
                bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
                if (NqNetPush::ParseAppID(text, &id) &&
                    strtoull(hex ? text + 2 : text, nullptr, hex ? 16 : 10) != id)
                    __builtin_trap();
                MimeHeaderList* h = MimeHeaderNew();
                MimeHeaderAdd(h, "X-Wap-Application-Id", payload.c_str());
                push_whole(h, uint32_t(at));
            } else if (kind % 4 == 1) {
                MimeHeaderList* h = MimeHeaderNew();
                size_t line = 0;
                while (line < payload.size()) {
                    size_t end = payload.find('\n', line);
                    if (end == std::string::npos) end = payload.size();
                    std::string one = payload.substr(line, end - line);
                    size_t colon = one.find(':');
                    if (colon != std::string::npos)
                        MimeHeaderAdd(h, one.substr(0, colon).c_str(), one.c_str() + colon + 1);
                    line = end + 1;
                }
                g_streams = 0;
                NqNetPush::Dispatch(nullptr, 7, h, NqMidNew(1), false, NqMidNew(3));
                NqNetPush::Dispatch(nullptr, n ? uint8_t(payload[0]) : 7, nullptr, NqMidNew(1),
                                    true, nullptr);
                NqNetPush::Dispatch(nullptr, 7, nullptr, NqMidNew(1), true, nullptr);
                deliver();
            } else {
                uint8_t b[4] = {0, 0, 0, 0};
                memcpy(b, payload.data(), payload.size() < 4 ? payload.size() : 4);
                auto* e = new NqEvent(kNetwork_NqEvent, l0.getSinkID());
                e->setFast16(b[0]);
                e->setFast32(b[1]);
                if (b[2] & 1) {
                    NqMID* d = NqMidNew(1);
                    e->addMid(NqNetworkEvent::kDataParam, d);
                    NqMidUnref(d);
                }
                if (b[2] & 2) {
                    auto* txn = new NqNetPushTxn(1, nullptr);
                    txn->fAckPending = false;
                    e->addRefCnt("Txn", txn);
                    txn->Release();
                }
                if (b[2] & 4) NqMimeAddHeaderParam(e, NqNetworkEvent::kHeaderParam, nullptr);
                bool valid = NqNetworkEvent::IsValid(e);
                g_streams = 0;
                NqEvent::Post(e);
                deliver();
                if (!valid && g_streams != 0) __builtin_trap();
            }
        }
        deliver();
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
