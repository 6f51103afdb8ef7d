// The SMS service's side of WDP over SMS (browser/framework/net/sms/sms_wdp.cpp): it keeps the
// SMS adapter instance to which it hands received datagrams (through WdpAdapterArrived), sends
// datagrams with a port-addressing header through the SMS service's segmentation, and sends
// WCMP-only messages.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wapstack/wnet_buf.h"

struct WdpAdapterInstance;
class NqSMSGSM;

void NetGSMSMSRegister(WdpAdapterInstance* instance);
void NetGSMSMSUnregister();
WdpAdapterInstance* NetGSMSMSInstance();
// A binary message (not a report) to the WDP address: 8-bit coding, protocol identifier 0. Nil
// when the address is no GSM address or memory runs out.
NqSMSGSM* NetGSMSMSNewMessage(const WdpAddress* to);
// True when sent; the buffer stays the caller's. Ports above 255 (either) use the 16-bit
// application port element, others the 8-bit one.
bool NetGSMSMSSendDatagram(uint16_t port, const WdpAddress* to, WNetBufH buf);
// Sends user data (its header length byte, the header with a WCMP element, and any body) to the
// address. False when the user data is malformed or cannot be sent.
bool NetGSMSMSHandleWCMP(const WdpAddress* peer, const uint8_t* userData, int32_t length);

// Whether a received message is WDP over SMS: "//WD" text, or binary data whose header (of the
// segment given, 1-based) holds an application port element (4 or 5). *destPort (may be nil)
// gets the destination port of that element, 0 for text.
bool NetGSMSMSIsDatagram(const NqSMSGSM* sms, int32_t segment, uint16_t* destPort);
// The WDP listener (priority 1, datagrams to the bound adapter) and the push listener
// (priority 100, port 2948 to the connectionless push entry): made at the SMS layer's start,
// gone at its stop.
void NetGSMSMSListenersStart();
void NetGSMSMSListenersStop();
