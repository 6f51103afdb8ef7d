// The SMS service: sending messages through the device port one PDU at a time, delivery
// reports, and reception: the duplicate filter, joining segments (kept in the fragment store
// unless of class 0), and the listeners that take messages.
#pragma once

#include <cstdint>

#include "browser/framework/net/sms/nq_sms_gsm.h"

// Listener answers (process).
enum : int32_t {
    kSMSTaken = 0,        // acknowledged; the entry answers 0
    kSMSNotMine = 1,      // the next listener is asked
    kSMSTakenNoRoom = 2,  // negatively acknowledged, cause 0xD3
    kSMSTakenAck = 3,     // acknowledged; the entry answers 3
    kSMSError = 4,        // negatively acknowledged, cause 0xFF (so are 7 and above)
    kSMSTakenReported = 5, // the listener sent the report; the entry answers 3
    kSMSTakenReported0 = 6, // the listener sent the report; the entry answers 0
};

// A listener registers itself when made and leaves when destroyed. Lower priorities are asked
// first, equal ones in registration order; priorities above 100 count as 100. The message is
// the service's: a listener copies what it keeps.
class NqSMSListener {
public:
    explicit NqSMSListener(uint16_t priority);
    virtual ~NqSMSListener();
    NqSMSListener(const NqSMSListener&) = delete;
    NqSMSListener& operator=(const NqSMSListener&) = delete;
    virtual bool receive(NqSMSGSM* sms, int32_t segment, int32_t count, bool isNew);
    virtual int32_t process(NqSMSGSM* sms, int32_t segment, int32_t count, bool isNew);
    uint16_t priority() const { return fPriority; }

private:
    friend struct NqSMSListeners;
    NqSMSListener* fNext = nullptr;
    uint16_t fPriority;
};

// Starts the service (the fragment store, its partial messages back on the pending list);
// answers the most fragments a message may hold (255 unless set lower).
uint16_t NqSMSOpen();
void NqSMSClose();
bool NqSMSReady();

// A received PDU (kind 0 a message, 1 a successful submission's report, 2 a failed one's) from
// the service centre whose address in PDU form is given (may be empty). 1 when no listener took
// it or it does not decode, else the listener's result (see above).
int32_t NqSMSReceiveFrom(int32_t kind, const uint8_t* pdu, int32_t length, const uint8_t* smsc,
                         int32_t smscLength);

// The device's answer to a submission as a report to the listeners: an SMS-SUBMIT-REPORT with
// the cause when failed (report kind 2), without one when not (kind 1), stamped now. The
// message reference is the device's: the report PDU carries none. NqSMSReceiveFrom's answer.
int32_t NqSMSReceiveSubmitStatus(uint8_t reference, bool failed, uint8_t cause);

// Sends a message (taken over; deleted after its last PDU): each PDU goes to DevSMSSend in
// turn, one message at a time; done (may be null) hears every PDU's status. False when the
// message cannot be prepared.
typedef void (*NqSMSSendDoneFn)(NqSMSGSM* sms, int32_t index, int32_t status, void* arg);
bool NqSMSSend(NqSMSGSM* sms, NqSMSSendDoneFn done, void* arg);
// Delivery reports to the service centre: kind 1 {0, 0}, kind 2 {0, 0, cause}.
void NqSMSAck(const uint8_t* smsc, int32_t smscLength);
void NqSMSNack(uint8_t cause, const uint8_t* smsc, int32_t smscLength);
int32_t NqSMSSendQueueLength();
// The received PDUs the duplicate filter holds. While the framework's events run, a sweep
// every 600000 ms (re-armed while entries remain) drops those 600000 ms old or older.
int32_t NqSMSFilterCount();

// The incomplete received messages.
int32_t NqSMSPendingCount();
NqSMSGSM* NqSMSPendingAt(int32_t index);
// Drops pending messages of lock value 0 whose time stamp is more than 48 hours before now
// (seconds since 1970).
void NqSMSPendingExpire(uint32_t now);
// Seconds since 1970 of a service-centre time stamp (its zone taken off).
uint32_t NqSMSTimeSeconds(const NqSMSTime& t);
// The handset description's "lock-on-startup" of the "sms" element.
bool NqSMSGetLockOnStartup();

// Device requests, answered one at a time in the order made. Each goes to the device at once:
// kind 1 with a non-zero value as (value, options, the address decoded from its PDU form; an
// address that does not decode goes empty), any other as (id, kind). The owner's done function
// hears how it ended (NqSMSRequestDone, NqSMSRequestStep in nq_sms.h). False when the request
// could not be queued (no memory; nothing went to the device).
enum : int32_t { kSMSRequestFailed = 0, kSMSRequestSucceeded = 1, kSMSRequestGivenUp = 2 };
typedef void (*NqSMSRequestDoneFn)(uint32_t id, uint16_t kind, int32_t status);
bool NqSMSRequest(uint32_t id, uint16_t kind, uint32_t value, uint8_t option1, uint8_t option2,
                  const uint8_t* address, int32_t addressLength, NqSMSRequestDoneFn done);
// Drops a waiting request of that id and kind; the oldest one is with the device and stays.
// True when one was dropped; its owner hears nothing.
bool NqSMSRequestCancel(uint32_t id, uint16_t kind);
// Drops every request without telling their owners (the service's stop).
void NqSMSRequestsClear();
int32_t NqSMSRequestCount();
