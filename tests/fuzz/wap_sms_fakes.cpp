// The SMS service's WDP side for the WAP stack's fuzz targets, which leave the SMS service out:
// the adapter instance is kept, and datagrams and WCMP messages are taken and dropped.
#include "browser/engine/framework/net/nq_gsm_sms.h"

namespace {
WdpAdapterInstance* g_instance;
}

void NetGSMSMSRegister(WdpAdapterInstance* instance) {
    g_instance = instance;
}
void NetGSMSMSUnregister() {
    g_instance = nullptr;
}
WdpAdapterInstance* NetGSMSMSInstance() {
    return g_instance;
}
bool NetGSMSMSSendDatagram(uint16_t, const WdpAddress* to, WNetBufH buf) {
    return to && WNetDeref(buf);
}
bool NetGSMSMSHandleWCMP(const WdpAddress* peer, const uint8_t* userData, int32_t length) {
    return peer && userData && length > 0;
}
