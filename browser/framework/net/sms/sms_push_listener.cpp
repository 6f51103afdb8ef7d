// The push listener of the SMS service (priority 100): a port-addressed message is taken; when
// whole and addressed to port 2948 its body, a connectionless WSP push, goes to the
// connectionless push receiver with the sender as a WDP address (bearer type 3, GSM SMS).
#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/engine/framework/push/push_receive.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "browser/framework/net/sms/sms_wdp.h"

#include <cstdlib>
#include <cstring>

namespace {

class NqInetSmsPushListener : public NqSMSListener {
  public:
    NqInetSmsPushListener() : NqSMSListener(100) {}
    bool receive(NqSMSGSM* sms, int32_t segment, int32_t, bool) override {
        return onMessage(sms, segment);
    }

  private:
    static bool onMessage(NqSMSGSM* sms, int32_t segment) {
        // Text ("//SCK", "//WD" or anything else) carries no port element: not taken.
        if (sms->bodyKind() != kSMSBodyBinary) return false;
        uint16_t port = 0;
        if (!NetGSMSMSIsDatagram(sms, segment, &port)) return false;
        if (sms->isComplete() && port == kWdpPushPort) hand_on(sms);
        return true;
    }

    static void hand_on(const NqSMSGSM* sms) {
        int32_t length = sms->bodySize();
        auto* pdu = static_cast<uint8_t*>(malloc(size_t(length > 0 ? length : 1)));
        if (!pdu) return;
        int32_t at = 0;
        for (int32_t i = 0; i < sms->fragmentCount(); i++) {
            const NqSMSFragment& f = sms->fragment(i);
            memcpy(pdu + at, sms->body() + f.bodyStart, f.bodyLength);
            at += f.bodyLength;
        }
        WdpAddress source;
        SmsPeerToWdp(&sms->meta().peer, &source);
        WspPushDatagramReceive(pdu, uint32_t(at), &source);
        free(pdu);
    }
};

NqInetSmsPushListener* g_listener;

} // namespace

void SmsPushListenerStart() {
    if (!g_listener) g_listener = new NqInetSmsPushListener;
}

void SmsPushListenerStop() {
    delete g_listener;
    g_listener = nullptr;
}
