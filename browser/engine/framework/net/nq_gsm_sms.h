// The SMS service's side of WDP over SMS: it keeps the SMS adapter instance to which it hands
// received datagrams (through WdpAdapterArrived), sends datagrams with a port-addressing header
// and its own segmentation, and sends WCMP-only messages.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wapstack/wnet_buf.h"

struct WdpAdapterInstance;

void NetGSMSMSRegister(WdpAdapterInstance* instance);
void NetGSMSMSUnregister();
WdpAdapterInstance* NetGSMSMSInstance();
// True when sent; the buffer stays the caller's.
bool NetGSMSMSSendDatagram(uint16_t port, const WdpAddress* to, WNetBufH buf);
// Sends user data (a WCMP header element and body) to the address.
void NetGSMSMSHandleWCMP(const WdpAddress* peer, const uint8_t* userData, int32_t length);

// What the stand-in of the service keeps, for tests.
struct NetGSMSMSStandinLog {
    uint32_t datagrams; // NetGSMSMSSendDatagram calls
    uint16_t lastPort;
    uint8_t lastTo[kWdpAddrBlockSize];
    int32_t lastLength;
    uint8_t lastData[256];
    uint32_t wcmp; // NetGSMSMSHandleWCMP calls
    uint8_t wcmpTo[kWdpAddrBlockSize];
    int32_t wcmpLength;
    uint8_t wcmpData[256];
    bool refuse; // the next sends fail
};
NetGSMSMSStandinLog* net_gsm_sms_standin_log();
