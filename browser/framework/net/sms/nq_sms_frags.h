// The fragment store: the record database "gsmfrags" holding the PDUs of partial received
// messages and of messages to send, so that they survive a restart. Each message has a head
// record {Data: lock value and one LUID per segment (0 while missing), Flags with 0x40, Date}
// listing its fragment records {Data: the PDU, Flags, Date 0xFFFFFFFF, SMSC: the address in PDU
// form}.
#pragma once

#include <cstdint>

#include "browser/framework/net/sms/nq_sms_gsm.h"

enum : uint8_t {
    kSMSFragHead = 0x40,
    kSMSFragOutgoing = 0x20,
    kSMSFragMarkOut = 0x04, // only an outgoing message carries it
    kSMSFragMarkIn = 0x08,  // only a received message carries it
};
enum : int32_t { kSMSFindMarkedIn = 1, kSMSFindUnmarkedIn = 2, kSMSFindMarkedOut = 4,
                 kSMSFindUnmarkedOut = 8 };

// The number of fragment records held.
extern int32_t gTotalFragments;

// Opens the store, drops what a cut left half written (fragment records no head lists, slots
// naming missing records), counts the fragments and hands every incomplete received message,
// rebuilt, to pending (which takes the reference). Answers the total.
int32_t NqSMSFragsStart(void (*pending)(NqSMSGSM* sms, uint32_t head, void* arg), void* arg);
void NqSMSFragsStop();
int32_t NqSMSFragsSize();

// Adds a received segment (index of count) under *head (0: a new head, its LUID returned);
// a segment already in that slot is replaced. False (nothing stored) when the store refuses.
bool NqSMSFragsAddReceived(uint32_t* head, const uint8_t* pdu, int32_t length, uint8_t flags,
                           int32_t index, int32_t count, const NqSMSAddress* smsc);
bool NqSMSFragsIsHead(uint32_t head);
int32_t NqSMSFragsSlotCount(uint32_t head, int32_t* missing);
uint32_t NqSMSFragsAt(uint32_t head, int32_t slot); // slot 1..n; 0 when none
int32_t NqSMSFragsDelete(uint32_t head);            // the fragments deleted
bool NqSMSFragsSetFlag(uint32_t head, int32_t slot, uint8_t flag, uint8_t* old);
bool NqSMSFragsClearFlag(uint32_t head, int32_t slot, uint8_t flag, uint8_t* old);
uint8_t NqSMSFragsFlags(uint32_t head, int32_t slot);
bool NqSMSFragsSetLock(uint32_t head, uint32_t value);
uint32_t NqSMSFragsGetLock(uint32_t head);
// A fragment's PDU (its length, -1 when none or too big), flags and SMSC address.
int32_t NqSMSFragsRead(uint32_t head, int32_t slot, uint8_t* buffer, int32_t size,
                       uint8_t* flags, NqSMSAddress* smsc);
// The message rebuilt from its stored PDUs; null when nothing decodes.
NqSMSGSM* NqSMSFragsLoad(uint32_t head);
// Stores into slot 1..n of a head: the fragment record there is updated with what is given
// (PDU, new flags, SMSC address; nil leaves it), or made when the slot is empty (the head then
// lists it); *oldFlags (may be nil) gets the flags before (0 for a new record). The head's
// date becomes now. False for a slot outside the head, or when the store refuses.
bool NqSMSFragsPut(uint32_t head, int32_t slot, const uint8_t* pdu, int32_t length,
                   uint8_t* oldFlags, const uint8_t* newFlags, const NqSMSAddress* smsc);
// Every stored fragment, head by head in the store's order and slot by slot: its LUID and
// flags, 0 at the end. An iterator starts zeroed.
struct NqSMSFragsIter {
    uint32_t head;
    int32_t slot;
    bool exhausted;
    int32_t position;
};
uint32_t NqSMSFragsIterate(NqSMSFragsIter* iter, uint8_t* flags);
// The oldest head that the filter takes, and its slot count; 0 when none.
uint32_t NqSMSFragsFind(int32_t filter, int32_t* slots);
