// The record layer: headers, the replay window, MAC and RC5-CBC protection with key refresh,
// the accumulation of records into datagrams with the flight kept for retransmission, the
// alert protocol with its checksum ring, and the receive loop that hands records to the
// handshake.
#include <cstring>

#include "browser/engine/framework/wapstack/wtls/wtls.h"
#include "browser/engine/framework/wapstack/wtls/wtls_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "kits/crypto/crypto_kit.h"

namespace {

constexpr int32_t kMaxRecord = kWtlsDatagramMax;

const WtlsSession* session_of(const WtlsConn* c, const WtlsConnState* s) {
    return (s == &c->p.write || s == &c->p.read) ? &c->p.session : &c->session;
}

int32_t compute_mac(const WtlsConnState* s, uint16_t seq, uint8_t first, const uint8_t* data,
                    int32_t len, uint8_t out[20]) {
    uint8_t head[5] = {uint8_t(seq >> 8), uint8_t(seq), first, uint8_t(len >> 8), uint8_t(len)};
    CryptoPiece pieces[] = {{head, 5}, {data, len}};
    return CryptoHmacSha1(s->macSecret, s->mac->keySize, pieces, 2, out) == kCryptoOk
               ? kWtlsNoErr
               : kWtlsErrKit;
}

int32_t run_cipher(const WtlsConnState* s, uint16_t seq, bool decrypt, const uint8_t* in,
                   int32_t len, uint8_t* out) {
    if (s->bulk->type != 2) {
        memcpy(out, in, size_t(len));
        return kWtlsNoErr;
    }
    uint8_t iv[8];
    for (int32_t i = 0; i < 8; i++) iv[i] = s->iv[i] ^ uint8_t(i % 2 ? seq : seq >> 8);
    CryptoRc5 rc5;
    int32_t r = CryptoRc5Init(&rc5, kCryptoRc5Version, s->bulk->rounds, 32, s->key, 16, iv, decrypt);
    int32_t n = 0;
    if (r == kCryptoOk) r = CryptoRc5Cbc(&rc5, in, len, out, len, &n);
    CryptoRc5Clear(&rc5);
    if (r != kCryptoOk) return kWtlsKitBase + r;
    return n == len ? kWtlsNoErr : kWtlsErrRc5Length;
}

bool refresh_due(const WtlsConn* c, uint16_t seq) {
    uint32_t period = 1u << (c->keyRefresh > 15 ? 15 : c->keyRefresh);
    return seq != 0 && seq % period == 0;
}

void put_ring(WtlsConn* c, uint32_t sum) {
    int32_t end = (c->ringStart + c->ringCount) % 8;
    c->ring[end] = sum;
    if (c->ringCount < 8)
        c->ringCount++;
    else
        c->ringStart = (c->ringStart + 1) % 8;
}

bool in_ring(const WtlsConn* c, uint32_t sum) {
    for (int32_t i = 0; i < c->ringCount; i++)
        if (c->ring[(c->ringStart + i) % 8] == sum) return true;
    return false;
}

bool in_handshake(const WtlsConn* c) {
    return c->state == kWtlsCreating || c->state == kWtlsCommit2 || c->state == kWtlsHeldFinished;
}

} // namespace

uint32_t WtlsChecksum(const uint8_t* data, int32_t len) {
    uint8_t sum[4] = {};
    for (int32_t i = 0; i < len; i++) sum[i % 4] ^= data[i];
    return uint32_t(sum[0]) << 24 | uint32_t(sum[1]) << 16 | uint32_t(sum[2]) << 8 | sum[3];
}

int32_t WtlsWindowCheck(const WtlsConnState* s, uint16_t seq) {
    if (seq >= s->windowNext) return 0;
    int32_t diff = s->windowNext - seq;
    if (diff > 16) return kWtlsErrReplay;
    return (s->windowBits >> (diff - 1)) & 1;
}

void WtlsWindowUpdate(WtlsConnState* s, uint16_t seq) {
    if (seq >= s->windowNext) {
        int32_t shift = seq - s->windowNext + 1;
        s->windowBits = uint16_t((shift >= 16 ? 0 : s->windowBits << shift) | 1u);
        s->windowNext = uint16_t(seq + 1);
        return;
    }
    int32_t diff = s->windowNext - seq;
    if (diff <= 16) s->windowBits |= uint16_t(1u << (diff - 1));
}

void WtlsWindowReset(WtlsConnState* s) {
    s->windowNext = 16;
    s->windowBits = 0;
}

int32_t WtlsProtect(WtlsConn* c, WtlsConnState* s, uint8_t first, const uint8_t* data,
                    int32_t len, uint8_t* out, int32_t room) {
    uint16_t seq = s->nextSeq;
    bool protect = (first & 0x20) && s->keyed;
    if (!protect) first &= uint8_t(~0x20);
    if (room < kWtlsFullHeader + len) return kWtlsErrNoMemory;
    int32_t frag = len;
    if (protect) {
        if (refresh_due(c, seq)) {
            int32_t r = WtlsDeriveKeys(c, session_of(c, s), s, seq, true, false);
            if (r != kWtlsNoErr) return kAlertNoConnection;
        }
        int32_t macSize = s->mac->macSize;
        int32_t block = s->bulk->type == 2 ? s->bulk->blockSize : 0;
        int32_t pad = block ? (block - (len + macSize + 1) % block) % block : 0;
        frag = len + macSize + (block ? pad + 1 : 0);
        if (room < kWtlsFullHeader + frag || frag > kMaxRecord) return kWtlsErrNoMemory;
        uint8_t* plain = c->txPlain;
        if (len) memmove(plain, data, size_t(len));
        uint8_t mac[20];
        int32_t r = compute_mac(s, seq, first, data, len, mac);
        if (r != kWtlsNoErr) return r;
        memcpy(plain + len, mac, size_t(macSize));
        if (block) memset(plain + len + macSize, pad, size_t(pad + 1));
        r = run_cipher(s, seq, false, plain, frag, out + kWtlsFullHeader);
        CryptoClear(plain, frag);
        if (r != kWtlsNoErr) return r;
    } else {
        if (len) memmove(out + kWtlsFullHeader, data, size_t(len));
    }
    out[0] = uint8_t(first | 0xC0);
    out[1] = uint8_t(seq >> 8);
    out[2] = uint8_t(seq);
    out[3] = uint8_t(frag >> 8);
    out[4] = uint8_t(frag);
    s->nextSeq = uint16_t(seq + 1);
    return kWtlsFullHeader + frag;
}

int32_t WtlsUnprotect(WtlsConn* c, WtlsConnState* s, uint8_t first, uint16_t seq,
                      uint8_t* fragment, int32_t len, int32_t* dataLen) {
    *dataLen = 0;
    if (!(first & 0x20) || !s->keyed) {
        *dataLen = len;
        return kWtlsNoErr;
    }
    WtlsConnState use = *s;
    if (use.bulk->type == 2 && len % use.bulk->blockSize) return kAlertDecryptionFailed;
    bool refresh = refresh_due(c, seq);
    if (refresh && WtlsDeriveKeys(c, session_of(c, s), &use, seq, false, false) != kWtlsNoErr)
        return kAlertNoConnection;
    uint8_t* plain = c->rxPlain;
    if (len > kMaxRecord) return kAlertRecordOverflow;
    int32_t r = run_cipher(&use, seq, true, fragment, len, plain);
    if (r != kWtlsNoErr) return r;
    int32_t macSize = use.mac->macSize;
    int32_t n;
    if (use.bulk->type == 2) {
        int32_t pad = len > 0 ? plain[len - 1] : 0;
        n = len - pad - macSize - 1;
        if (n < 0) return kAlertDecryptionFailed;
        for (int32_t i = 0; i < pad; i++)
            if (plain[n + macSize + i] != pad) return kAlertDecryptionFailed;
    } else {
        n = len - macSize;
        if (n < 0) return kAlertDecryptionFailed;
    }
    uint8_t mac[20];
    if (compute_mac(&use, seq, first, plain, n, mac) != kWtlsNoErr) return kWtlsErrKit;
    if (memcmp(mac, plain + n, size_t(macSize)) != 0) {
        CryptoClear(plain, len);
        return kAlertBadRecordMac;
    }
    memcpy(fragment, plain, size_t(n));
    CryptoClear(plain, len);
    *dataLen = n;
    if (refresh) {
        use.windowBits = s->windowBits;
        use.windowNext = s->windowNext;
        *s = use;
    }
    CryptoClear(&use, sizeof use);
    return kWtlsNoErr;
}

WtlsConnState* WtlsWriteState(WtlsConn* c) { return c->p.useWrite ? &c->p.write : &c->write; }
WtlsConnState* WtlsReadState(WtlsConn* c) { return c->p.useRead ? &c->p.read : &c->read; }

int32_t WtlsSendRecord(WtlsConn* c, uint8_t first, const uint8_t* data, int32_t len,
                       int32_t mode, int32_t keep) {
    if (keep == 2 && c->flightLen > 0) {
        if (c->accumLen + c->flightLen > kWtlsDatagramMax) return kWtlsErrNoMemory;
        memcpy(c->accum + c->accumLen, c->flight, size_t(c->flightLen));
        c->accumLen += c->flightLen;
        c->flightLen = 0;
        c->flightHeld = false;
    }
    if (first) {
        int32_t n = WtlsProtect(c, WtlsWriteState(c), first, data, len, c->accum + c->accumLen,
                                kWtlsDatagramMax - c->accumLen);
        if (n < 0) return -n;
        if (n > 0 && n < kWtlsFullHeader) return n;
        put_ring(c, WtlsChecksum(c->accum + c->accumLen, n));
        c->accumLen += n;
    }
    if (keep == 1) {
        NQ_ASSERT_MSG(c->flightLen == 0, "connContext->m_StoredOutboundSDUH == NULL_HANDLE");
        memcpy(c->flight, c->accum, size_t(c->accumLen));
        c->flightLen = c->accumLen;
    }
    if (mode == 3) {
        c->accumLen = 0;
        return kWtlsNoErr;
    }
    if (mode != 1) return kWtlsNoErr;
    int32_t r = c->env.send ? c->env.send(c->env.owner, c->accum, c->accumLen) : 0;
    c->accumLen = 0;
    return r == 0 ? kWtlsNoErr : r;
}

int32_t WtlsAdjustLevel(WtlsConn* c, int32_t level, int32_t description) {
    bool hs = in_handshake(c);
    if (hs && description == kAlertBadRecordMac)
        return c->sessionKind == 2 ? kAlertCritical : kAlertFatal;
    if (level != kAlertWarning) return level;
    c->warnings++;
    if (hs && description != kAlertDuplicateFinished)
        return c->warnings > 9 ? kAlertFatal : kAlertCritical;
    return c->warnings <= 9 ? kAlertWarning : kAlertCritical;
}

void WtlsCloseOnAlert(WtlsConn* c, int32_t level, int32_t description, int32_t value) {
    level = WtlsAdjustLevel(c, level, description);
    if (level == kAlertWarning) return;
    int32_t flags = 2;
    if (level == kAlertFatal && c->session.valid) {
        if (c->env.invalidate) c->env.invalidate(c->env.owner, c->session.id, c->session.idLen);
        flags |= 1;
    }
    bool keep = level == kAlertCritical && c->hsKind == 1 && c->resumable;
    if (c->env.timer) c->env.timer(c->env.owner, 0);
    c->flightLen = 0;
    c->flightHeld = false;
    CryptoClear(&c->p, sizeof c->p);
    c->hsKind = 0;
    if (keep) {
        c->state = kWtlsOpen;
    } else {
        WtlsConnReset(c);
    }
    if (c->env.closed) c->env.closed(c->env.owner, c, flags, value);
    if (c->env.primitive) {
        if (flags & 1) c->env.primitive(c->env.owner, kWtlsPrimInvalidated, value, nullptr, 0);
        c->env.primitive(c->env.owner, kWtlsPrimClosed, value, nullptr, 0);
    }
    c->stopped = true;
}

int32_t WtlsSendAlert(WtlsConn* c, int32_t error, int32_t defaultDesc, bool escalate) {
    int32_t desc = error >= 0 && error < 256 ? error : defaultDesc;
    int32_t level = WtlsAlertLevel(desc);
    if (escalate) level = WtlsAdjustLevel(c, level, desc);
    bool clear = WtlsAlertClear(desc) || (c->hsKind == 2 && c->state != kWtlsOpen);
    uint32_t sum = c->lastReceived;
    uint8_t body[6] = {uint8_t(level), uint8_t(desc), uint8_t(sum >> 24), uint8_t(sum >> 16),
                       uint8_t(sum >> 8), uint8_t(sum)};
    int32_t r = WtlsSendRecord(c, clear ? 0xC2 : 0xE2, body, 6, 1, 0);
    if (escalate) WtlsCloseOnAlert(c, level, desc, error);
    return r;
}

namespace {

void alert_received(WtlsConn* c, const uint8_t* data, int32_t len) {
    if (len < 6) return;
    int32_t level = data[0], desc = data[1];
    if (desc == kAlertCloseNotify || desc == kAlertSessionCloseNotify)
        WtlsSendAlert(c, desc, desc, false);
    WtlsCloseOnAlert(c, level, desc, desc);
}

// One record: kWtlsNoErr or what stops the datagram.
void process_record(WtlsConn* c, uint8_t* rec, int32_t recLen, int32_t hdr, bool hasSeq,
                    uint16_t seq) {
    uint8_t first = rec[0];
    uint8_t type = first & 0x0F;
    bool cs = first & 0x20;
    uint8_t* frag = rec + hdr;
    int32_t fragLen = recLen - hdr;
    bool newConnHs = c->hsKind == 2 && c->state != kWtlsOpen;
    if (!cs) {
        if (type == kWtlsAlertType) {
            if (!(fragLen >= 2 && (WtlsAlertClear(frag[1]) || newConnHs))) return; // 15000
        } else if (type != kWtlsChangeCipher && type != kWtlsHandshake) {
            return; // 15001
        }
    }
    c->lastReceived = WtlsChecksum(rec, recLen);
    if (!hasSeq) {
        WtlsSendAlert(c, kAlertCloseNotify, kAlertCloseNotify, true);
        return;
    }
    WtlsConnState* rs = WtlsReadState(c);
    int32_t w = WtlsWindowCheck(rs, seq);
    if (w == kWtlsErrReplay && !(type == kWtlsAlertType && fragLen >= 2 && frag[1] == kAlertNoConnection))
        return;
    bool dup = w == 1;
    int32_t dataLen = 0;
    int32_t r = WtlsUnprotect(c, rs, first, seq, frag, fragLen, &dataLen);
    if (r != kWtlsNoErr) {
        if (type == kWtlsAppData && newConnHs && !c->resumable) return;
        WtlsSendAlert(c, r < 256 ? r : kAlertDecryptionFailed, kAlertDecryptionFailed, true);
        return;
    }
    if (type == kWtlsAlertType && dataLen >= 6) {
        uint32_t sum = uint32_t(frag[2]) << 24 | uint32_t(frag[3]) << 16 | uint32_t(frag[4]) << 8 |
                       frag[5];
        if (!in_ring(c, sum)) return;
    }
    WtlsWindowUpdate(rs, seq);
    if (dup && type != kWtlsHandshake &&
        !(type == kWtlsAlertType && (dataLen < 6 || frag[1] == kAlertNoConnection)))
        return;
    if (type == kWtlsAlertType) {
        alert_received(c, frag, dataLen);
        return;
    }
    int32_t e = WtlsHandleRecord(c, type, cs, frag, dataLen);
    if (e != kWtlsNoErr && !c->stopped) {
        WtlsSendAlert(c, e < 256 ? e : kAlertHandshakeFailure, kAlertHandshakeFailure, true);
        c->stopped = true;
    }
}

} // namespace

void WtlsUnitdataArrived(WtlsConn* c, const uint8_t* data, int32_t len) {
    uint8_t* buf = c->rxCopy;
    if (len <= 0 || len > kWtlsDatagramMax) return;
    memcpy(buf, data, size_t(len));
    c->stopped = false;
    int32_t off = 0;
    while (off < len && !c->stopped) {
        uint8_t first = buf[off];
        bool hasLen = first & 0x80, hasSeq = first & 0x40;
        int32_t hdr = 1 + (hasSeq ? 2 : 0) + (hasLen ? 2 : 0);
        if (len - off < hdr) break;
        uint16_t seq = hasSeq ? uint16_t(buf[off + 1] << 8 | buf[off + 2]) : 0;
        int32_t fragLen = hasLen ? (buf[off + hdr - 2] << 8 | buf[off + hdr - 1]) : len - off - hdr;
        if (fragLen > len - off - hdr) break;
        process_record(c, buf + off, hdr + fragLen, hdr, hasSeq, seq);
        off += hdr + fragLen;
        if (!hasLen) break;
    }
    CryptoClear(buf, len);
}

int32_t WtlsSendAppData(WtlsConn* c, const uint8_t* data, int32_t len) {
    if (c->state != kWtlsOpen && c->state != kWtlsHeldFinished)
        return in_handshake(c) ? kWtlsErrNoConnection : kAlertNoConnection;
    int32_t r = WtlsSendRecord(c, 0xE4, data, len, 1, c->flightHeld ? 2 : 0);
    return r;
}
