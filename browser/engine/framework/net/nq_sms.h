// The suite's SMS layer, as the device port reaches it: the receive entry for messages the
// handset got, and the completion of the fragment the port was asked to send.
#pragma once

#include <cstdint>

// Opens and closes the layer's shared state; only an open layer takes messages.
uint16_t NqSMSOpen();
void NqSMSClose();
// A received message (kind 0: from the handset's SMS receiver): 0 when taken, 1 when the layer
// is not running.
int32_t NqSMSReceive(int32_t kind, const uint8_t* data, int32_t length, int32_t value);
// The oldest pending send request's current fragment is done (status 0: sent); the layer then
// hands the request's next fragment to DevSMSSend.
void NqSMSSendComplete(int32_t status);
// Queues a message of that many fragments (each data, length) for sending: its first fragment
// goes to DevSMSSend when no older request is pending.
bool NqSMSSendMessage(int32_t kind, const uint8_t* const* fragments, const int32_t* lengths,
                      int32_t count);

// What the stand-in of the SMS layer keeps, for tests.
struct NqSMSStandinLog {
    uint32_t received; // messages taken
    int32_t lastKind;  // the last one's kind, length and value
    int32_t lastLength;
    int32_t lastValue;
    uint8_t lastData[160];  // its first bytes
    uint32_t fragmentsSent; // completions with status 0
    uint32_t messagesSent;  // requests whose every fragment was sent
    uint32_t failures;      // completions with another status (the request is dropped)
    uint32_t pending;       // requests waiting
};
const NqSMSStandinLog* nq_sms_standin_log();
