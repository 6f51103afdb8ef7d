// Push listeners and push transactions. A listener registers for one application, by numeric
// X-Wap-Application-Id or by its "x-wap-application:" URI; Dispatch picks the listener of a
// received push by that header and runs one transaction through it, which the listener must
// acknowledge (the acknowledgement goes back to the proxy that received the push).
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_sink.h"

struct NqMID;
struct NqNetProxyInstance;
#include "browser/engine/framework/wapstack/wdp_address.h"

class NqNetPushTxn : public NqRefCnt {
  public:
    NqNetPushTxn(uint32_t pushID, NqNetProxyInstance* proxy);
    ~NqNetPushTxn() override;
    // Result 0 accepted, 1 no content, 2 refused, other: failed. Releases the transaction.
    void ack(int32_t result);

    uint32_t fPushID;
    NqNetProxyInstance* fProxy;
    NqMID* fSourceAddress = nullptr;
    bool fAckPending = true;
    NqNetPushTxn* fNext = nullptr; // in its listener's list
};

class NqNetPush : public NqEventSink {
  public:
    enum DispatchResult : int32_t {
        kDelivered = 0,
        kAckPending = 1,
        kNoListener = 2,
        kNoTransaction = 3,
        kNoNewTransaction = 4,
    };
    static constexpr uint32_t kDefaultAppID = 2;
    static constexpr const char* kDefaultAppURI = "x-wap-application:wml.ua";

    NqNetPush();
    explicit NqNetPush(uint32_t targetSink);
    ~NqNetPush() override;
    bool HandleEvent(NqEvent* event) override;

    bool SetAppURI(const char* uri); // the text must outlive the listener
    bool SetAppID(uint32_t id);

    virtual NqNetPushTxn* newTxn(uint32_t pushID, NqNetProxyInstance* proxy);
    virtual void onStreamStart(NqNetPushTxn* txn, int32_t status, MimeHeaderList* headers);
    virtual void onStreamData(NqNetPushTxn* txn, NqMID* data);
    virtual void onStreamEnd(NqNetPushTxn* txn);
    virtual void streamStart(NqNetPushTxn* txn, int32_t status, MimeHeaderList* headers);
    virtual void streamData(NqNetPushTxn* txn, NqMID* data);
    virtual void streamEnd(NqNetPushTxn* txn);

    // Takes the header list and the data (released when no listener takes the push) and the
    // source address reference (always released).
    static int32_t Dispatch(NqNetProxyInstance* proxy, uint32_t pushID, MimeHeaderList* headers,
                            NqMID* data, bool final, NqMID* sourceAddress);
    // An X-Wap-Application-Id text as a number: decimal, or hexadecimal after "0x", within
    // 32 bits; false for anything else.
    static bool ParseAppID(const char* text, uint32_t* id);
    static void ServiceStart();
    static void ServiceStop();
    static int32_t ListenerCount();

  private:
    void addTxn(NqNetPushTxn* txn);
    void removeTxn(NqNetPushTxn* txn);
    NqNetPushTxn* findTxn(uint32_t pushID, NqNetProxyInstance* proxy);
    int32_t run(NqNetPushTxn* txn, MimeHeaderList* headers, NqMID* data, bool final);

    NqNetPushTxn* fTxns = nullptr;
    const char* fUri = nullptr;
    bool fUriValid = false;
    uint32_t fID = 0;
    bool fIDValid = false;
    uint32_t fTarget;
    NqNetPush* fNextListener = nullptr;
};

// A transaction of a collecting listener: the push's headers and its data joined into one block.
class NqNetPushCollectedTxn : public NqNetPushTxn {
  public:
    NqNetPushCollectedTxn(uint32_t pushID, NqNetProxyInstance* proxy);
    ~NqNetPushCollectedTxn() override;
    void clear(); // drops the headers and the data

    MimeHeaderList* fHeaders = nullptr;
    NqMID* fData = nullptr;
};

// A listener that collects a whole push and hands it over at its end through onPush, which
// acknowledges the transaction. A push without headers is acknowledged with result 1.
class NqNetPushCollector : public NqNetPush {
  public:
    NqNetPushCollector() = default;
    explicit NqNetPushCollector(uint32_t targetSink) : NqNetPush(targetSink) {}

    NqNetPushTxn* newTxn(uint32_t pushID, NqNetProxyInstance* proxy) override;
    void onStreamStart(NqNetPushTxn* txn, int32_t status, MimeHeaderList* headers) override;
    void onStreamData(NqNetPushTxn* txn, NqMID* data) override;
    void onStreamEnd(NqNetPushTxn* txn) override;
    // The whole push: headers and data (nil when none came) stay the transaction's; the callee
    // acknowledges. An out-of-memory exception thrown here acknowledges with result 3 and goes on.
    virtual void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) = 0;
};

// The session-initiation listener ("x-wap-application:push.sia", id 1) of the push service,
// while the service runs (nil otherwise).
NqNetPushCollector* NqNetPushSessionInitListener();

// A connectionless push (a WSP push PDU: transaction id, type 0x06, headers length, content type
// and headers, then the content) from the sender (nil: unknown): its content type and the
// headers read here (Content-Length, Content-Location, X-Wap-Application-Id, X-Wap-Content-URI,
// X-Wap-Initiator-URI, Push-Flag and text-named ones) become a header list, and the push goes to
// Dispatch with the transaction id as its push id. Dispatch's answer, or -1 for a PDU that is no
// push, is malformed or has no content type this reader knows.
int32_t PushHandleConnectionless(const uint8_t* pdu, int32_t length, const WdpAddress* source);

// A push received over a WSP session, as the WAP sink's event 77 carries it: this head, then the
// push's bytes (for kinds 6, 8, 10 and 32 the PDU from its type octet on; for 33 and 34 a further
// piece of the content). Kind: 6, 8, 10 a whole push, 32 the first of several pieces, 33 a middle
// one, 34 the last. The push id is the WTP transaction's (0xFFFF for an unconfirmed push); the
// proxy is held with one reference that the block's reader gives back.
struct NqNetPushBlock {
    uint8_t kind;
    uint8_t reserved;
    uint16_t pushID;
    uint32_t reserved2;
    NqNetProxyInstance* proxy;
    WdpAddress sender; // who sent it: the session's gateway, a push port's peer (length 0: none)
};
// A WSP session push PDU (type 0x06 Push or 0x07 ConfirmedPush first, then the headers length,
// content type and headers, then the content) dispatched as PushHandleConnectionless does, with
// the proxy and push id given; final: the push is whole. Dispatch's answer, or -1 as there.
int32_t PushHandleSessionPdu(const uint8_t* pdu, int32_t length, NqNetProxyInstance* proxy,
                             uint32_t pushID, bool final, const WdpAddress* sender = nullptr);
