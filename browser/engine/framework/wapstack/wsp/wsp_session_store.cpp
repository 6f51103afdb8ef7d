// The WSP session kept across a restart of its stack: the session's state, negotiated values
// and id with the WTP layer's TID counter and segmentation flag as a fixed little-endian record,
// and a secure stack's WTLS state beside it for callers that may keep key material.
#include <cstring>

#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/wapstack/wtls/wtls_layer.h"
#include "browser/engine/framework/wapstack/wtls/wtls_state.h"

namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int32_t i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool WspSaveSession(const WspClient* wsp, uint8_t record[kWspSessionRecordSize],
                    WtlsSavedState* wtls) {
    memset(record, 0, kWspSessionRecordSize);
    if (wtls) wtls->valid = false;
    if (!wsp || !wsp->wtp) return false;
    put32(record, wsp->state);
    put32(record + 4, wsp->clientSdu);
    put32(record + 8, wsp->serverSdu);
    record[12] = wsp->options;
    record[13] = wsp->methodMor;
    record[14] = wsp->pushMor;
    record[15] = wsp->extMethodsLength;
    memcpy(record + 16, wsp->extMethods, kWspCapListBytes);
    record[26] = wsp->codePagesLength;
    memcpy(record + 27, wsp->codePages, kWspCapListBytes);
    record[37] = wsp->largeTransfers ? 1 : 0;
    put32(record + 40, wsp->sessionId);
    WtpSavedState t;
    WtpSaveState(wsp->wtp, &t);
    record[44] = uint8_t(t.tidCounter);
    record[45] = uint8_t(t.tidCounter >> 8);
    record[46] = t.segmentation ? 1 : 0;
    if (wtls) {
        if (const WtlsConn* c = WtlsStackConn(wsp->si)) WtlsSaveState(c, wtls);
    }
    return true;
}

bool WspSessionRecordValid(const uint8_t record[kWspSessionRecordSize]) {
    uint32_t state = get32(record);
    if (state > kWspResuming || record[15] > kWspCapListBytes || record[26] > kWspCapListBytes ||
        record[46] > 1)
        return false;
    // A session needs its SDU sizes; one saved while connecting never stood and needs none.
    return state == kWspNull || state == kWspConnecting ||
           (get32(record + 4) != 0 && get32(record + 8) != 0);
}

bool WspRestoreSession(WspClient* wsp, const uint8_t record[kWspSessionRecordSize],
                       const WtlsSavedState* wtls) {
    if (!wsp || !wsp->wtp || !WspSessionRecordValid(record)) return false;
    uint32_t state = get32(record);
    uint32_t clientSdu = get32(record + 4), serverSdu = get32(record + 8);
    uint8_t methodsLength = record[15], pagesLength = record[26];
    if (state == kWspConnecting) state = kWspNull;
    WtpSavedState t;
    t.tidCounter = uint16_t(record[44] | record[45] << 8);
    t.segmentation = record[46] != 0;
    WtpRestoreState(wsp->wtp, &t);
    // The layer's own reset first (its defaults for a session that is none), then what was saved.
    uint8_t block[16];
    memcpy(block, wsp->block, sizeof block);
    WspClientInit(wsp, block);
    if (state == kWspNull) return true;
    wsp->clientSdu = clientSdu;
    wsp->serverSdu = serverSdu;
    wsp->options = record[12];
    wsp->methodMor = record[13];
    wsp->pushMor = record[14];
    wsp->extMethodsLength = methodsLength;
    memcpy(wsp->extMethods, record + 16, kWspCapListBytes);
    wsp->codePagesLength = pagesLength;
    memcpy(wsp->codePages, record + 27, kWspCapListBytes);
    wsp->largeTransfers = record[37] != 0;
    wsp->sessionId = get32(record + 40);
    // A Resume that was under way did not end: the session is suspended and may resume again.
    wsp->state = state == kWspResuming ? uint32_t(kWspSuspendedState) : state;
    if (wtls && wtls->valid) {
        if (WtlsConn* c = WtlsStackConn(wsp->si)) WtlsRestoreState(c, wtls);
    }
    return true;
}
