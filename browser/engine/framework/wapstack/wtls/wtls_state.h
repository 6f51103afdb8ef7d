// The secure connection's current state saved aside and put back (a suspended session that
// resumes without a new handshake).
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wtls/wtls.h"

struct WtlsSavedSide {
    uint8_t bulk, mac; // the tables' ids
    bool keyed;
    uint8_t macSecret[20];
    uint8_t key[16];
    uint8_t iv[8];
    uint16_t nextSeq;
    uint16_t windowNext, windowBits;
};

struct WtlsSavedState {
    bool valid;
    WtlsSession session;
    bool resumable;
    WtlsSavedSide write, read;
    uint8_t keyRefresh;
    uint8_t clientRandom[16], serverRandom[16];
    uint32_t ring[8];
    int32_t ringStart, ringCount;
};

// The current session, the resumable flag, both current states with their sequence numbers, the
// key refresh, both randoms and the checksum ring; false (and an invalid record) when the
// connection is not open.
bool WtlsSaveState(const WtlsConn* c, WtlsSavedState* out);
// Puts a saved state back: any handshake in progress is dropped and the connection is open.
// False, with the connection untouched, for an invalid record or one naming an unknown cipher.
bool WtlsRestoreState(WtlsConn* c, const WtlsSavedState* in);
