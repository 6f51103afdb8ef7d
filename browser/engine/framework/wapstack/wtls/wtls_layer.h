// The secure layer as a layer of a stack instance: between the transaction layer above and the
// instance's datagrams below, the connection's records in both directions and its primitives to
// the stack's owner.
#pragma once

#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wtls/wtls.h"

struct WtlsStackLayer {
    WapLayer layer; // dgramscb: the instance; upl: the layer above
    WtlsConn conn;
    WapStackInstance* si;
    const WdpAddress* source; // of the datagram being taken
    uint32_t timer;           // the retransmission timer's handle, 0 when none
};

// Sets the layer up (the configuration row's block: last interval index, ten intervals,
// retransmissions, key refresh) under the layer above.
void WtlsStackLayerInit(WtlsStackLayer* l, WapStackInstance* si, WapLayer* above,
                        const uint16_t config[14]);
void WtlsStackLayerClose(WtlsStackLayer* l);
// The secure connection of a stack instance (kinds 1 and 5), or null.
WtlsConn* WtlsStackConn(WapStackInstance* si);
// Session export in the owner's 56-byte record: bulk (u32), MAC (u32), master secret (20),
// session id length and 8 bytes, 7 spare, the 12 key-block bytes.
constexpr int32_t kWtlsSessionRecordSize = 56;
void WtlsSessionToRecord(const WtlsSession* s, uint8_t out[kWtlsSessionRecordSize]);
bool WtlsSessionFromRecord(const uint8_t in[kWtlsSessionRecordSize], WtlsSession* s);
