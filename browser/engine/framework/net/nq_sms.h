// The suite's SMS layer, as the device port reaches it: the receive entry for messages the
// handset got, and the completion of the PDU the port was asked to send. The layer itself is in
// browser/framework/net/sms (nq_sms_service.h).
#pragma once

#include <cstdint>

// Opens and closes the layer's shared state; only an open layer takes messages.
uint16_t NqSMSOpen();
void NqSMSClose();
// A received PDU (kind 0: a message from the handset's SMS receiver; 1 and 2: reports of a
// submission): 1 when the layer is not running, the PDU does not decode or no listener took
// it, else what the listener answered.
int32_t NqSMSReceive(int32_t kind, const uint8_t* data, int32_t length, int32_t value);
// The oldest pending send's current PDU is done (status 0: sent); the layer then hands the
// next PDU to DevSMSSend.
void NqSMSSendComplete(int32_t status);
// The oldest device request (DevSMSRequest, DevSMSRequestAddress) ended: its owner hears
// (id, kind, 1) when it succeeded, (id, kind, 0) when not. Step: with retry the request goes to
// the device again; without, it ends and its owner hears status 2.
void NqSMSRequestDone(bool success);
void NqSMSRequestStep(bool retry);
