// WDP over SMS, the SMS service's side: datagrams and WCMP messages sent as port-addressed SMS,
// and the WDP listener, which hands received port-addressed (or "//WD" text) messages to the
// bound SMS adapter on the framework thread. The adapter (browser/engine/framework/wapstack/sms)
// reads the header, the text form and WCMP itself.
#include <cstring>

#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "browser/framework/net/sms/sms_wdp.h"

namespace {

constexpr char kTextForm[] = "//WD";
constexpr int32_t kTextFormLength = 4;
constexpr uint8_t kPorts8 = 4, kPorts16 = 5;

WdpAdapterInstance* g_adapter;

// A received datagram waiting for the framework thread: the sender, then the user data.
struct Waiting {
    WdpAddress source;
    int32_t length;
};

void deliver(uintptr_t value) {
    auto* mid = reinterpret_cast<NqMID*>(value);
    auto* w = static_cast<Waiting*>(NqMidLock(mid));
    if (!w) return;
    WdpAddress source = w->source;
    WNetBufH buf = g_adapter ? WNetTryAlloc(0, w->length) : nullptr;
    if (buf) {
        TWNetBuf* b = WNetLock(buf);
        memcpy(WNetData(b), w + 1, size_t(w->length));
        b->actualDataLen = uint16_t(w->length);
        WNetUnlock(buf);
    }
    NqMidUnlock(mid);
    if (buf) WdpAdapterArrived(g_adapter, 0, &source, buf, 0);
}

class WdpListener : public NqSMSListener {
  public:
    WdpListener() : NqSMSListener(1) {}
    bool receive(NqSMSGSM* sms, int32_t segment, int32_t, bool) override {
        // Without a bound adapter the datagram is nobody's here (the push listener may take it).
        if (!g_adapter || !NetGSMSMSIsDatagram(sms, segment, nullptr)) return false;
        if (sms->isComplete()) post(sms);
        return true;
    }

  private:
    // Binary: the first segment's header length byte and header, then the whole body; text:
    // the body ("//WD" and Base64).
    static void post(const NqSMSGSM* sms) {
        bool binary = sms->bodyKind() == kSMSBodyBinary;
        int32_t header = binary && sms->fragmentCount() ? sms->fragment(0).headerLength : 0;
        int32_t length = (binary ? 1 + header : 0) + sms->bodySize();
        NqMID* mid = NqMidAlloc(int32_t(sizeof(Waiting)) + length, 0);
        auto* w = static_cast<Waiting*>(NqMidLock(mid));
        if (!w) {
            if (mid) NqMidUnref(mid);
            return; // no room for it: dropped, as a buffer too small would be
        }
        SmsPeerToWdp(&sms->meta().peer, &w->source);
        w->length = length;
        auto* out = reinterpret_cast<uint8_t*>(w + 1);
        int32_t at = 0;
        if (binary) {
            out[at++] = uint8_t(header);
            memcpy(out + at, sms->udh() + sms->fragment(0).headerStart, size_t(header));
            at += header;
        }
        for (int32_t i = 0; i < sms->fragmentCount(); i++) {
            const NqSMSFragment& f = sms->fragment(i);
            memcpy(out + at, sms->body() + f.bodyStart, f.bodyLength);
            at += f.bodyLength;
        }
        w->length = at;
        NqMidUnlock(mid);
        WapSinkPostCall(deliver, reinterpret_cast<uintptr_t>(mid), 1); // the event keeps a hold
        NqMidUnref(mid);
    }
};

WdpListener* g_listener;

bool send(NqSMSGSM* sms) {
    if (NqSMSSend(sms, nullptr, nullptr)) return true;
    delete sms; // NqSMSSend keeps only what it accepted
    return false;
}

} // namespace

void NetGSMSMSRegister(WdpAdapterInstance* instance) {
    g_adapter = instance;
}

void NetGSMSMSUnregister() {
    g_adapter = nullptr;
}

WdpAdapterInstance* NetGSMSMSInstance() {
    return g_adapter;
}

NqSMSGSM* NetGSMSMSNewMessage(const WdpAddress* to) {
    NqSMSAddress peer{};
    if (!to || !SmsWdpToPeer(to, &peer)) return nullptr;
    auto* sms = new NqSMSGSM(kSMSBodyBinary, false);
    if (!sms) return nullptr;
    sms->meta().peer = peer;
    sms->meta().coding = CS_8BIT;
    sms->meta().pid = 0;
    return sms;
}

bool NetGSMSMSSendDatagram(uint16_t port, const WdpAddress* to, WNetBufH buf) {
    TWNetBuf* b = WNetLock(buf);
    if (!b) return false;
    uint16_t dest = WdpAddrPort(to);
    uint8_t header[6];
    int32_t n = 0;
    if (dest >> 8 || port >= 256) {
        const uint8_t h[6] = {kPorts16,         4, uint8_t(dest >> 8), uint8_t(dest),
                              uint8_t(port >> 8), uint8_t(port)};
        memcpy(header, h, sizeof h);
        n = 6;
    } else {
        const uint8_t h[4] = {kPorts8, 2, uint8_t(dest), uint8_t(port)};
        memcpy(header, h, sizeof h);
        n = 4;
    }
    NqSMSGSM* sms = NetGSMSMSNewMessage(to);
    bool built = sms && sms->setHeader(header, n) && sms->setBody(WNetData(b), b->actualDataLen);
    WNetUnlock(buf);
    if (!built) {
        delete sms;
        return false;
    }
    return send(sms);
}

bool NetGSMSMSHandleWCMP(const WdpAddress* peer, const uint8_t* userData, int32_t length) {
    if (!userData || length < 1 || userData[0] + 1 > length) {
        NQ_CHECK_MSG(false, "malformed WCMP header");
        return false;
    }
    NqSMSGSM* sms = NetGSMSMSNewMessage(peer);
    if (!sms) return false;
    int32_t header = userData[0];
    if (!NQ_CHECK_MSG(sms->setHeader(userData + 1, header), "malformed WCMP header")) {
        delete sms;
        return false;
    }
    int32_t rest = length - 1 - header;
    if (rest > 0 &&
        !NQ_CHECK_MSG(sms->setBody(userData + 1 + header, rest), "malformed WCMP body")) {
        delete sms;
        return false;
    }
    return send(sms);
}

bool NetGSMSMSIsDatagram(const NqSMSGSM* sms, int32_t segment, uint16_t* destPort) {
    if (destPort) *destPort = 0;
    if (!sms || sms->isReport()) return false;
    int32_t i = segment - 1;
    if (i < 0 || i >= sms->fragmentCount()) return false;
    if (sms->bodyKind() == kSMSBodyText) {
        // The body begins with the form; before the first segment came, the one that did.
        auto starts = [&](int32_t k) {
            const NqSMSFragment& f = sms->fragment(k);
            return f.bodyLength >= kTextFormLength &&
                   !memcmp(sms->body() + f.bodyStart, kTextForm, kTextFormLength);
        };
        const NqSMSFragment& first = sms->fragment(0);
        return first.bodyLength || first.headerLength ? starts(0) : starts(i);
    }
    if (sms->bodyKind() != kSMSBodyBinary) return false;
    const NqSMSFragment& f = sms->fragment(i);
    const uint8_t* header = sms->udh() + f.headerStart;
    // Elements walked by their length: the first port element found counts.
    for (int32_t at = 0; at + 2 <= f.headerLength && at + 2 + header[at + 1] <= f.headerLength;
         at += 2 + header[at + 1]) {
        const uint8_t* e = header + at;
        if (e[0] == kPorts16 && e[1] == 4) {
            if (destPort) *destPort = uint16_t(e[2] << 8 | e[3]);
            return true;
        }
        if (e[0] == kPorts8 && e[1] == 2) {
            if (destPort) *destPort = e[2];
            return true;
        }
    }
    return false;
}

void NetGSMSMSListenersStart() {
    if (!g_listener) g_listener = new WdpListener;
    SmsPushListenerStart();
}

void NetGSMSMSListenersStop() {
    SmsPushListenerStop();
    delete g_listener;
    g_listener = nullptr;
}
