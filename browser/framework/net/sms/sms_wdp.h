// Inside WDP over SMS: addresses between the SMS service's form and the WDP form (bearer type
// 3, GSM SMS), and the push listener's start and stop.
#pragma once

#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/framework/net/sms/nq_sms_gsm.h"

// The sender of a received message as a WDP address (port 0); an address the WDP form cannot
// carry (an alphanumeric sender) gives an empty one of the bearer.
void SmsPeerToWdp(const NqSMSAddress* peer, WdpAddress* out);
// False when the WDP address is no GSM SMS address.
bool SmsWdpToPeer(const WdpAddress* wdp, NqSMSAddress* out);

void SmsPushListenerStart();
void SmsPushListenerStop();
