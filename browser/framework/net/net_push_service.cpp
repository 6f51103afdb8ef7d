// The push service's init objects: the service itself (the listener list and the push layer)
// and the session-initiation listener, which hands each whole push to the session-initiation
// push application.
#include "browser/engine/framework/push/push_sia.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_push.h"

namespace {

constexpr char kSessionInitURI[] = "x-wap-application:push.sia";
constexpr uint32_t kSessionInitID = 1;

class SessionInitListener : public NqNetPushCollector {
  public:
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        PushAppDispatchSia(headers, data, txn->fProxy);
        txn->AddRef(); // ack releases the reference it is given
        txn->ack(0);
    }
};

SessionInitListener* g_session_init;

class PushService : public NqInitObject {
  public:
    PushService() : NqInitObject(kPush) {}
    void Init() override { NqNetPush::ServiceStart(); }
    void Terminate() override { NqNetPush::ServiceStop(); }
};

class SessionInitService : public NqInitObject {
  public:
    SessionInitService() : NqInitObject(kPushSessionInit) {}
    void Init() override {
        // The listener is an event sink: without the framework's events there is none.
        if (!NqEvent_Started()) return;
        auto* listener = new SessionInitListener;
        listener->SetAppURI(kSessionInitURI);
        listener->SetAppID(kSessionInitID);
        g_session_init = listener;
    }
    void Terminate() override {
        SessionInitListener* listener = g_session_init;
        g_session_init = nullptr;
        if (listener) listener->Release();
    }
};

PushService g_push_service;
SessionInitService g_session_init_service;

} // namespace

NqNetPushCollector* NqNetPushSessionInitListener() {
    return g_session_init;
}
