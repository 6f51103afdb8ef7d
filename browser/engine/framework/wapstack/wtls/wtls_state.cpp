// Saving and restoring the secure connection's current state.
#include "browser/engine/framework/wapstack/wtls/wtls_state.h"

#include <cstring>

#include "browser/engine/framework/wapstack/wtls/wtls_internal.h"
#include "kits/crypto/crypto_kit.h"

namespace {

constexpr int32_t kOpen = 7;

void save_side(const WtlsConnState* s, WtlsSavedSide* out) {
    out->bulk = s->bulk ? s->bulk->id : 0;
    out->mac = s->mac ? s->mac->id : 0;
    out->keyed = s->keyed;
    memcpy(out->macSecret, s->macSecret, sizeof out->macSecret);
    memcpy(out->key, s->key, sizeof out->key);
    memcpy(out->iv, s->iv, sizeof out->iv);
    out->nextSeq = s->nextSeq;
    out->windowNext = s->windowNext;
    out->windowBits = s->windowBits;
}

// A side names its cipher and MAC by id (a saved record holds no pointers); unknown ids refuse.
bool side_usable(const WtlsSavedSide* in) {
    return !in->keyed || (WtlsFindBulk(in->bulk) && WtlsFindMac(in->mac));
}

void restore_side(const WtlsSavedSide* in, WtlsConnState* s) {
    *s = WtlsConnState{};
    if (in->keyed) {
        s->bulk = WtlsFindBulk(in->bulk);
        s->mac = WtlsFindMac(in->mac);
    }
    s->keyed = in->keyed;
    memcpy(s->macSecret, in->macSecret, sizeof s->macSecret);
    memcpy(s->key, in->key, sizeof s->key);
    memcpy(s->iv, in->iv, sizeof s->iv);
    s->nextSeq = in->nextSeq;
    s->windowNext = in->windowNext;
    s->windowBits = in->windowBits;
}

} // namespace

bool WtlsSaveState(const WtlsConn* c, WtlsSavedState* out) {
    if (!out) return false;
    CryptoClear(out, sizeof *out);
    if (!c || !WtlsIsOpen(c)) return false;
    out->session = c->session;
    out->resumable = c->resumable;
    save_side(&c->write, &out->write);
    save_side(&c->read, &out->read);
    out->keyRefresh = c->keyRefresh;
    memcpy(out->clientRandom, c->clientRandom, sizeof out->clientRandom);
    memcpy(out->serverRandom, c->serverRandom, sizeof out->serverRandom);
    memcpy(out->ring, c->ring, sizeof out->ring);
    out->ringStart = c->ringStart;
    out->ringCount = c->ringCount;
    out->valid = true;
    return true;
}

bool WtlsRestoreState(WtlsConn* c, const WtlsSavedState* in) {
    if (!c || !in || !in->valid || !in->session.valid) return false;
    if (!side_usable(&in->write) || !side_usable(&in->read)) return false;
    if (in->ringStart < 0 || in->ringStart >= 8 || in->ringCount < 0 || in->ringCount > 8)
        return false;
    if (c->env.timer) c->env.timer(c->env.owner, 0);
    WtlsConnReset(c);
    c->session = in->session;
    c->resumable = in->resumable;
    restore_side(&in->write, &c->write);
    restore_side(&in->read, &c->read);
    c->keyRefresh = in->keyRefresh;
    memcpy(c->clientRandom, in->clientRandom, sizeof c->clientRandom);
    memcpy(c->serverRandom, in->serverRandom, sizeof c->serverRandom);
    memcpy(c->ring, in->ring, sizeof c->ring);
    c->ringStart = in->ringStart;
    c->ringCount = in->ringCount;
    c->state = kOpen;
    return true;
}
