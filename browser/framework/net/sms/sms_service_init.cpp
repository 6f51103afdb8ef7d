// The SMS service's place in the start-up order (level 2010): opened at start with its WDP and
// push listeners, closed at stop.
#include "browser/framework/core/init_object.h"
#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/framework/net/sms/nq_sms_service.h"

namespace {

class SMSService : public NqInitObject {
  public:
    SMSService() : NqInitObject(kSMS) {}
    void Init() override {
        NqSMSOpen();
        NetGSMSMSListenersStart();
    }
    void Terminate() override {
        NetGSMSMSListenersStop();
        NqSMSClose();
    }
};

SMSService g_service;

} // namespace
