// The WTP layer of a connection-oriented stack: the handset's own transactions (classes 0, 1 and
// 2: Invoke, possibly in packets, retransmitted on the retry timer, acknowledged or answered
// by a Result, possibly segmented and reassembled in groups with Acks and Negative Acks) and
// the server's class 0 and 1 invokes (pushes), with TID verification and aborts. Timers run on
// the network timer. The layer sits above the stack instance (or the secure layer) as a layer
// object and reports upward through the operations its owner gives.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wtp/wtp_pdu.h"

struct NqMID;

constexpr int32_t CMaxPendingTxns = 3;
constexpr uint16_t kWtpNoMemory = 8193;

enum WtpState : uint8_t {
    kWtpFree = 0,
    kWtpResultWait = 1,
    kWtpResultRespWait = 2,
    kWtpWaitTimeout = 3,
    kWtpInvokeRespWait = 6,
    kWtpRecvInvoke = 7,
    kWtpRecvResult = 8,
};

// The upper layer's operations (the WSP client's), in this order.
struct WtpUpOps {
    void (*invokeCnf)(void* user, uint16_t handle);
    void (*resultInd)(void* user, uint16_t handle, WNetBufH buf, int32_t position, int32_t total);
    void (*abortInd)(void* user, uint16_t handle, uint8_t reason);
    void (*invokeInd)(void* user, uint16_t handle, int32_t tclass, WNetBufH buf, int32_t position,
                      int32_t total);
    void (*idle)(void* user); // no transaction pending any more (primitive 22)
    // A streamed request's group was acknowledged and the next one goes (sent: body bytes sent
    // so far, total: the body's size); may be null.
    void (*nextGroup)(void* user, uint16_t handle, int32_t sent, int32_t total);
    // True while the session is being connected (an abort for want of segmentation then ends
    // the transaction); may be null (taken as connecting).
    bool (*connecting)(void* user);
};

// The configuration row's WTP block (u16 fields).
struct WtpConfig {
    uint16_t a;
    uint16_t lastR;
    uint16_t r[10];
    uint16_t maxRetransmissions;
    uint16_t maxAckExpirations;
    uint16_t w;
    uint16_t v4096;
    uint16_t zero[2];
};
static_assert(sizeof(WtpConfig) == 36, "the WTP block is 36 bytes");

struct WtpLayer;

struct WtpTxn {
    WtpLayer* layer;
    uint16_t index;
    int16_t next;
    uint16_t tid; // own: bit 15 clear; the server's: bit 15 set
    uint8_t state, tclass, up, tidNewSent, verified, server;
    uint32_t timer;
    uint32_t deferred; // an interval waiting for the bearer (ms), 0 when none
    uint8_t retransmissions, ackExpirations;
    WNetBufH ack;      // the last Ack sent
    WNetBufH invoke;   // the single Invoke sent, for retransmission
    WNetBufH* packets; // 256 packet slots: sent packets, or received ones
    int32_t packetCount;
    int32_t lastSentPsn;
    // Reassembly.
    int32_t groupStart; // first PSN of the group being received
    int32_t highestPsn;
    bool ttrSeen;
    uint8_t lastAckedPsn;
    WNetBufH nack;
    int32_t position; // of the next delivery: 0 whole, 1 first, 2 middle, 3 last
    uint32_t totalSize;
    // A streamed request: the body (one reference, released with the transaction), the bytes
    // of it sent so far, the first PSN of the group on the air and whether it is the last.
    NqMID* body;
    int32_t bodySent, groupFirstPsn;
    bool lastGroup;
    // A segmented message coming in: the peer's Total Message Size (0 when it gave none) and
    // the payload bytes received so far.
    uint32_t announcedSize, receivedBytes;
    // The peer's TPIs this transaction could not read (at most three), answered by Error TPIs
    // in the final Ack.
    WtpTpiUnknown unknown[3];
    uint8_t unknownCount;
};

struct WtpLayer {
    WapLayer layer; // dgramscb: the layer below; upl unused (the operations go up)
    WtpTidCounter tids;
    uint16_t lastPeerTid;
    WtpConfig config;
    int32_t kind;
    WtpTxn txns[CMaxPendingTxns];
    int16_t freeList, busyList;
    WtpUpOps ops;
    void* user;
    bool segmentation, force;
    int32_t mru, groupSize;
    // Cleared when a streamed request's body could not be had (reason 161): the next abort
    // request sends no Abort and the next streamed request is refused (160); either sets it.
    bool localFailure;
};

void WtpInit(WtpLayer* wtp, const WtpConfig* config, int32_t kind, const WtpUpOps* ops, void* user);
void WtpSetSegmentation(WtpLayer* wtp, bool on);
bool WtpGetSegmentation(const WtpLayer* wtp);
// The largest packet of a group; a group of n packets is n of them.
constexpr int32_t kWtpPacketBytes = 1405;
// Sets the force-segmentation flag (the peer's single-packet answer no longer turns segmentation
// off) and the largest group in bytes: packets x 1405, three packets' worth for 0.
void WtpSetGroupSize(WtpLayer* wtp, bool force, int32_t packets);
// What the session store keeps of the layer: the TID counter and the segmentation flag.
struct WtpSavedState {
    uint16_t tidCounter;
    bool segmentation;
};
void WtpSaveState(const WtpLayer* wtp, WtpSavedState* out);
void WtpRestoreState(WtpLayer* wtp, const WtpSavedState* in);
// Sends the message (the buffer is consumed in every case): 0xFFFF and the handle, or
// 8193-8195 (see wtp_pdu.h). Class 0 gives no handle.
uint16_t WtpInvokeReq(WtpLayer* wtp, bool up, WNetBufH buf, int32_t tclass, uint16_t* handle);
// A streamed request: the head (the PDU's bytes before its body, consumed in every case) and the
// body, whose reference the transaction takes. A message that fits one send goes as
// WtpInvokeReq does; a larger one goes in groups of packets, each sent once the peer has
// acknowledged the one before (the group size the peer allows, less 100 bytes). 8194 (the
// upper layer told of reason 160) when it is larger than the server's SDU size, needs
// segmentation that is off, more than 256 packets, or a body could not be had before; 8196
// (reason 161) when the message cannot be put together.
uint16_t WtpInvokeStreamReq(WtpLayer* wtp, bool up, WNetBufH head, NqMID* body, int32_t tclass,
                            uint32_t serverSdu, uint16_t* handle);
constexpr uint16_t kWtpBodyFailed = 8196;
constexpr uint8_t kWtpStreamTooLarge = 160, kWtpStreamNoBody = 161;
// The final Ack of a delivered result (TR-Result.res) or server invoke (TR-Invoke.res): the
// last PSN of a segmented message, an Info TPI with the caller's data when given (at most 255
// bytes: longer data is left out), and an Error TPI for each TPI of the peer that could not be
// read.
void WtpResultRes(WtpLayer* wtp, uint16_t handle, const uint8_t* info = nullptr,
                  int32_t infoLength = 0);
void WtpInvokeRes(WtpLayer* wtp, uint16_t handle, const uint8_t* info = nullptr,
                  int32_t infoLength = 0);
void WtpAbortReq(WtpLayer* wtp, uint16_t handle, uint8_t reason);
void WtpAbortAll(WtpLayer* wtp, uint8_t reason, bool send);
WtpTxn* WtpFindTxn(WtpLayer* wtp, uint16_t tid);
// The busy transactions, for checks.
int32_t WtpBusyCount(const WtpLayer* wtp);
