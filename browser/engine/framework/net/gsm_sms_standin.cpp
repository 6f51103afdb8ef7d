// Stand-in for the SMS service's WDP side until it exists: it keeps the registered adapter
// instance and records what it was asked to send. Waits for the browser-suite provisioning and
// bearer services.
#include <cstring>

#include "browser/engine/framework/net/nq_gsm_sms.h"

namespace {
WdpAdapterInstance* g_instance;
NetGSMSMSStandinLog g_log;

void record_bytes(uint8_t* out, int32_t room, int32_t* kept, const uint8_t* data, int32_t length) {
    *kept = length;
    memset(out, 0, size_t(room));
    if (data && length > 0) memcpy(out, data, size_t(length < room ? length : room));
}
} // namespace

void NetGSMSMSRegister(WdpAdapterInstance* instance) {
    g_instance = instance;
}

void NetGSMSMSUnregister() {
    g_instance = nullptr;
}

WdpAdapterInstance* NetGSMSMSInstance() {
    return g_instance;
}

bool NetGSMSMSSendDatagram(uint16_t port, const WdpAddress* to, WNetBufH buf) {
    g_log.datagrams++;
    g_log.lastPort = port;
    memset(g_log.lastTo, 0, sizeof g_log.lastTo);
    if (to) memcpy(g_log.lastTo, to, sizeof g_log.lastTo);
    TWNetBuf* b = WNetLock(buf);
    if (b) {
        record_bytes(g_log.lastData, sizeof g_log.lastData, &g_log.lastLength, WNetData(b),
                     b->actualDataLen);
        WNetUnlock(buf);
    }
    return !g_log.refuse && b;
}

void NetGSMSMSHandleWCMP(const WdpAddress* peer, const uint8_t* userData, int32_t length) {
    g_log.wcmp++;
    memset(g_log.wcmpTo, 0, sizeof g_log.wcmpTo);
    if (peer) memcpy(g_log.wcmpTo, peer, sizeof g_log.wcmpTo);
    record_bytes(g_log.wcmpData, sizeof g_log.wcmpData, &g_log.wcmpLength, userData, length);
}

NetGSMSMSStandinLog* net_gsm_sms_standin_log() {
    return &g_log;
}
