// The bottom of the WAP stack: WDP adapters (one per device bearer: the IP adapter over the
// device's datagram calls, the SMS adapter over WDP-over-SMS), the per-bearer configuration
// rows, the ten stack instances built from layer objects, and the upward primitive record.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wapstack/wnet_buf.h"

struct NqMID;
struct DevBearerRecord;

constexpr int32_t CMaxStackInstances = 10;
constexpr uint16_t kWapSuccess = 0xFFFF;
constexpr uint16_t kWapSendDeferred = 44013; // the bearer tells when it can send again
constexpr uint16_t kWapSendFailed = 0xFFFE;  // the adapter refused the datagram
constexpr uint16_t kWdpSessionPort = 8502, kWdpPushPort = 2948, kWdpSmsPushPort = 4445;

// The common shape of every layer of a stack instance (the instance itself included).
struct WapLayer {
    WapLayer* dgramscb; // below
    WapLayer* upl;      // above
    void (*m_UnitdataArrived)(WapLayer* layer, const WdpAddress* source, WNetBufH buf);
    void (*m_UnitdataSent)(WapLayer* layer);
    uint16_t (*m_SendUnitData)(WapLayer* layer, WNetBufH buf);
    uint16_t (*m_GetHeaderLen)(WapLayer* layer);
};

enum WapStackKind : int32_t {
    CSecureWapStack = 1,
    CNonSecureWapStack = 2,
    CPushOnlyStack = 3,
    CClPullStack = 4,
    CSecureClStack = 5,
};

struct WdpAdapterInstance;

struct WapStackInstance {
    WapLayer layer; // its m_SendUnitData sends through the adapter instance
    NqMID* block;   // all layer objects of the stack; null while the slot is free
    int32_t kind;   // 0 while free
    WapLayer* first;
    WapLayer* last;
    void* wsp;
    void* wtp;
    void* wtls;
    uint16_t localPort;
    uint16_t remotePort; // 0xFFFF when unbound
    uint8_t peer[kWdpAddrBlockSize];
    WdpAdapterInstance* m_WdpAdapterCtxt;
    WapStackInstance* m_pNextSI;
    // The owner that takes the stack's primitives (the WSP session layer).
    void (*owner)(WapStackInstance* si, NqMID* primitive, void* user);
    void* ownerData;
};

struct WdpAdapterInstance {
    uint16_t bearerIndex;
    uint16_t m_AdapterIx;
    void* context;
    uint16_t headerLength;
    WapStackInstance* stacks;
};

// The configuration row of a bearer type (IPv4-addressed bearers use row 0).
struct WapStackConfig {
    uint32_t key;
    uint16_t wtls[14]; // last interval index, ten intervals (s), retransmissions, refresh, 0
    uint16_t wtp[18]; // A, last R index, ten R (s), retransmissions, ack expirations, W, 4096, 0, 0
    uint8_t wsp[16];  // u32 client SDU, u32 server SDU, options, 0, u16 method MOR, push MOR, 0
};

// The upward primitive, in a zero-filled handle that the owner frees.
struct WapPrimitive {
    uint8_t code;
    uint8_t pad0;
    uint16_t reason; // 0xFFFF when none
    uint16_t handle; // 0xFFFF when none
    uint16_t tid;
    uint32_t buffer; // handle word of the carried PDU
    uint8_t pduType;
    uint8_t pad1[3];
    int32_t value;
    // PDU-specific fields.
    uint16_t offsets[6]; // content type, headers, data (offset, length)
    uint8_t status;
    uint8_t transactionId;
    uint8_t pad2[2];
    uint8_t address[kWdpAddrBlockSize];
};

constexpr uint8_t kWapPrimClPush = 8;
constexpr uint8_t kWapPrimClReply = 6;
constexpr uint8_t kWapPrimDatagram = 12;

void WdpStackStart();
void WdpStackStop();
bool WdpStackStarted();
void WdpAdaptersStart();
WdpAdapterInstance* WdpAdapterList(int32_t* count);
WdpAdapterInstance* WdpAdapterFind(int32_t bearerIndex);
const DevBearerRecord* WdpAdapterBearer(int32_t instance);
uint16_t WdpAdapterSessionPort(int32_t instance);
uint16_t WdpAdapterPushPort(int32_t instance);
// 0 and the bearer's own address as text (at most 255 bytes and the NUL), -1 without one.
int32_t WdpAdapterOwnAddress(int32_t instance, char* text, int32_t size);
// From the device layer's threads: a datagram waits / the bearer can send again.
void WdpAdapterDatagramWaiting(int32_t bearerIndex, int32_t remotePort, int32_t localPort);
void WdpAdapterSendReadyNotify(int32_t bearerIndex, int32_t a, int32_t b);
void WdpAdapterArrived(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* source,
                       WNetBufH buf, uint16_t remotePort);
void WdpAdapterReceive(int32_t bearerIndex, int32_t remotePort, int32_t localPort);
void WdpAdapterSendReady(int32_t bearerIndex);
// 0 when a stack took the buffer; -1 (the buffer freed) when none wants it.
int32_t WdpAdapterDeliver(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* source,
                          WNetBufH buf, uint16_t remotePort);
// Sends through the instance's adapter: 0, or -1 when the adapter refused (the buffer is freed
// in every case).
int32_t WdpAdapterSend(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* to,
                       WNetBufH buf, uint16_t remotePort);

bool WdpAdapterIsIp(const WdpAdapterInstance* wdp);
// The WDP bearer type of the instance's bearer (128, unknown, without one).
uint8_t WdpAdapterBearerType(const WdpAdapterInstance* wdp);

const WapStackConfig* WapStackConfigFind(uint8_t bearerType);

WapStackInstance* WapStackCreate(WdpAdapterInstance* wdp, uint16_t localPort,
                                 const WdpAddress* peer, uint16_t remotePort, int32_t kind);
WapStackInstance* WapClStackCreate(WdpAdapterInstance* wdp, uint16_t localPort,
                                   const WdpAddress* peer, uint16_t remotePort);
WapStackInstance* WapSecureClStackCreate(WdpAdapterInstance* wdp, uint16_t localPort,
                                         const WdpAddress* peer, uint16_t remotePort);
void WapStackReconfigure(WapStackInstance* si, const WdpAddress* peer);
void WapStackRebind(WapStackInstance* si, WdpAdapterInstance* wdp, uint16_t localPort,
                    const WdpAddress* peer, uint16_t remotePort);
void WapStackFree(WapStackInstance* si);
WapStackInstance* WdpStackFind(int32_t bearerIndex, uint16_t localPort, const WdpAddress* source,
                               uint16_t remotePort);
void WapStackSetOwner(WapStackInstance* si,
                      void (*owner)(WapStackInstance* si, NqMID* primitive, void* user),
                      void* user);
void WapStackStartTransaction(WapStackInstance* si);
void WapStackEndTransaction(WapStackInstance* si);
uint16_t WapStackSendDown(WapLayer* layer, WNetBufH buf);
uint16_t WapStackHeaderLen(WapLayer* layer);
void WapStackIndicate(WapStackInstance* si, NqMID* primitive);
// The stack slots in use (kind non-zero), for checks.
int32_t WapStackCount();
WapStackInstance* WapStackOf(WapLayer* layer);

NqMID* WapPrimitiveNew();
WapPrimitive* WapPrimitiveLock(NqMID* primitive);
void WapPrimitiveFree(NqMID* primitive);
// Primitives alive now, for leak checks.
int32_t WapPrimitiveLiveCount();
