// The SMS service's place in the start-up order (level 2010): opened at start with its WDP and
// push listeners, closed at stop.
#include "browser/framework/core/init_object.h"
#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/net/sms/nq_sms_service.h"

namespace {

class SMSService : public NqInitObject {
  public:
    SMSService() : NqInitObject(kSMS) {}
    void Init() override {
        // The fragment store and the filter's sweep need the framework's core: without its
        // events (a start of the services alone) the service stays closed.
        if (fOpened || !NqEvent_Started()) return;
        NqSMSOpen();
        NetGSMSMSListenersStart();
        fOpened = true;
    }
    void Terminate() override {
        if (!fOpened) return;
        fOpened = false;
        NetGSMSMSListenersStop();
        NqSMSClose();
    }

  private:
    bool fOpened = false;
};

SMSService g_service;

} // namespace
