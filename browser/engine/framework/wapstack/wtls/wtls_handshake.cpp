// The connection object and the client handshake: the ClientHello, the server's hello,
// certificate chain or key exchange, the RSA pre-master secret, the Finished exchange in both
// orders, resumption by session id and the retransmission of the last flight.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/wapstack/wtls/wtls.h"
#include "browser/engine/framework/wapstack/wtls/wtls_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "kits/crypto/crypto_kit.h"

namespace {

uint16_t wtls_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

void prim(WtlsConn* c, int32_t code, int32_t value, const uint8_t* data = nullptr,
          int32_t len = 0) {
    if (c->env.primitive) c->env.primitive(c->env.owner, code, value, data, len);
}

void timer(WtlsConn* c, int32_t seconds) {
    if (c->env.timer) c->env.timer(c->env.owner, seconds);
}

bool random_bytes(WtlsConn* c, uint8_t* out, int32_t len) {
    if (c->env.random) return c->env.random(c->env.owner, out, len);
    return CryptoRandom(out, len);
}

uint32_t now(WtlsConn* c) { return c->env.now ? c->env.now(c->env.owner) : 0; }

int32_t hs_add(WtlsConn* c, const uint8_t* msg, int32_t len) {
    if (c->p.hsLen + len > kWtlsHsMax) return kAlertInternalError;
    memcpy(c->p.hs + c->p.hsLen, msg, size_t(len));
    c->p.hsLen += len;
    return kWtlsNoErr;
}

int32_t finished_data(WtlsConn* c, const char* label, uint8_t out[12]) {
    uint8_t digest[20];
    CryptoPiece piece{c->p.hs, c->p.hsLen};
    if (CryptoSha1(&piece, 1, digest) != kCryptoOk) return kWtlsErrKit;
    return WtlsPRF(c->p.session.master, 20, label, digest, 20, out, 12);
}

// The interval of retransmission k (the last one repeated).
int32_t interval(const WtlsConn* c, int32_t k) {
    int32_t last = c->config.lastInterval < 10 ? c->config.lastInterval : 9;
    return c->config.intervals[k < last ? k : last];
}

// Change-cipher-spec and Finished: sent at once, or kept to travel with the first
// application data.
int32_t send_ccs_finished(WtlsConn* c, bool hold) {
    if (!c->p.session.valid && !c->p.write.keyed) return kAlertUnexpectedMessage;
    uint8_t ccs = 1;
    int32_t r = WtlsSendRecord(c, 0xC1, &ccs, 1, 2, 0);
    if (r != kWtlsNoErr) return r;
    c->p.useWrite = true;
    if (!c->p.write.keyed) {
        r = WtlsDeriveKeys(c, &c->p.session, &c->p.write, 0, true, c->p.newSession);
        if (r != kWtlsNoErr) return r;
    }
    c->p.write.nextSeq = 0;
    uint8_t msg[15] = {kHsFinished, 0, 12};
    if ((r = finished_data(c, "client finished", msg + 3)) != kWtlsNoErr) return r;
    if ((r = hs_add(c, msg, 15)) != kWtlsNoErr) return r;
    return WtlsSendRecord(c, 0xE3, msg, 15, hold ? 3 : 1, 1);
}

void make_current(WtlsConn* c) {
    c->session = c->p.session;
    c->session.valid = true;
    c->write = c->p.write;
    c->read = c->p.read;
    c->keyRefresh = c->p.keyRefresh;
    c->p.useWrite = c->p.useRead = false;
    c->state = kWtlsOpen;
    c->hsKind = 0;
    c->resumable = true;
}

int32_t read_rsa_key(const uint8_t** cur, const uint8_t* end, WtlsRsaKey* key) {
    const uint8_t* p = *cur;
    *key = WtlsRsaKey{};
    if (end - p < 2) return kAlertDecodeError;
    int32_t el = wtls_be16(p);
    p += 2;
    if (el > 128 || end - p < el) return kAlertDecodeError;
    key->exponentLen = el;
    memcpy(key->exponent, p, size_t(el));
    p += el;
    if (end - p < 2) return kAlertDecodeError;
    int32_t ml = wtls_be16(p);
    p += 2;
    if (ml > 256 || end - p < ml) return kAlertDecodeError;
    key->modulusLen = ml;
    memcpy(key->modulus, p, size_t(ml));
    p += ml;
    *cur = p;
    return kWtlsNoErr;
}

// The RSA key exchange: the pre-master value encrypted under the server key, the master
// secret from it and the server key.
int32_t key_exchange(WtlsConn* c, const WtlsRsaKey* key, const uint8_t* cert = nullptr,
                     int32_t certLen = 0) {
    prim(c, kWtlsPrimKeyInit, 0);
    uint8_t pre[20];
    pre[0] = 1;
    if (!random_bytes(c, pre + 1, 19)) return kAlertInternalError;
    int32_t err = 0;
    CryptoRsaKey* k = CryptoRsaPublic(key->modulus, key->modulusLen, key->exponent,
                                      key->exponentLen, &err);
    if (!k) return kAlertInternalError;
    int32_t n = 0;
    int32_t r = CryptoRsaEncrypt(k, pre, 20, c->p.encPreMaster, sizeof c->p.encPreMaster, &n);
    CryptoRsaFree(k);
    if (r != kCryptoOk) {
        CryptoClear(pre, 20);
        return kWtlsErrRsa;
    }
    c->p.encPreMasterLen = n;
    prim(c, kWtlsPrimEncrypt, 0);
    uint8_t secret[20 + 4 + 128 + 256];
    int32_t len = 0;
    memcpy(secret, pre, 20);
    len = 20;
    secret[len++] = uint8_t(key->exponentLen >> 8);
    secret[len++] = uint8_t(key->exponentLen);
    memcpy(secret + len, key->exponent, size_t(key->exponentLen));
    len += key->exponentLen;
    secret[len++] = uint8_t(key->modulusLen >> 8);
    secret[len++] = uint8_t(key->modulusLen);
    memcpy(secret + len, key->modulus, size_t(key->modulusLen));
    len += key->modulusLen;
    prim(c, kWtlsPrimPreMaster, 0, cert, certLen);
    r = WtlsDeriveMaster(c, secret, len);
    CryptoClear(secret, sizeof secret);
    CryptoClear(pre, 20);
    if (r != kWtlsNoErr) return r;
    c->p.write.keyed = false;
    return WtlsDeriveKeys(c, &c->p.session, &c->p.write, 0, true, true);
}

int32_t server_hello(WtlsConn* c, const uint8_t* b, int32_t len) {
    const uint8_t* p = b;
    const uint8_t* end = b + len;
    if (end - p < 18) return kAlertDecodeError;
    uint8_t version = p[0];
    memcpy(c->serverRandom, p + 1, 16);
    p += 17;
    uint8_t idLen = *p++;
    if (idLen > 8 || end - p < idLen + 6) return kAlertDecodeError;
    const uint8_t* id = p;
    p += idLen;
    uint8_t keyId = p[0], bulk = p[1], mac = p[2], compression = p[3], seqMode = p[4],
            refresh = p[5];
    (void)seqMode;
    if (refresh > 16) return kAlertDecodeError;
    if (version > 1) return kAlertProtocolVersion;
    bool offered = false;
    for (const WtlsCipherSuite& s : kWtlsCipherSuites) offered |= s.bulk == bulk && s.mac == mac;
    if (!offered) return kWtlsErrSuiteNotOffered;
    if (!WtlsFindBulk(bulk) || !WtlsFindMac(mac)) return kAlertIllegalParameter;
    bool resumed = c->p.session.idLen && idLen == c->p.session.idLen &&
                   memcmp(id, c->p.session.id, idLen) == 0;
    c->p.newSession = !resumed;
    if (!resumed && (c->p.session.bulk != bulk || c->p.session.mac != mac)) {
        c->p.session.valid = false;
    }
    memcpy(c->p.session.id, id, idLen);
    c->p.session.idLen = idLen;
    c->p.session.bulk = bulk;
    c->p.session.mac = mac;
    c->p.session.compression = compression;
    c->p.session.version = version;
    c->p.keyRefresh = refresh;
    c->keyRefresh = refresh;
    c->p.kx = nullptr;
    if (keyId == 0) {
        if (!resumed) return kAlertIllegalParameter;
        return kWtlsNoErr;
    }
    if (c->p.resumeRequired) return kAlertHandshakeFailure;
    int32_t n = 0;
    for (int32_t i = 0; i < 6; i++) {
        if (!(c->p.offered & (1 << i))) continue;
        if (++n == keyId) c->p.kx = &kWtlsKeyExchSuites[i];
    }
    if (!c->p.kx) return kAlertIllegalParameter;
    c->p.session.valid = false;
    return kWtlsNoErr;
}

int32_t certificate(WtlsConn* c, const uint8_t* b, int32_t len) {
    if (!c->p.kx) return kAlertUnexpectedMessage;
    if (!c->p.kx->authenticated) return kAlertHandshakeFailure;
    if (!(c->p.classes & kWtlsClass2)) return kAlertUnexpectedMessage;
    const uint8_t *p, *end;
    int32_t r = WtlsCertListParse(b, len, &p, &end);
    if (r != kCertOk) return r;
    WtlsCertInfo cur{};
    const uint8_t* serverCert = p + 1;
    if ((r = WtlsCertEntryDecode(&p, end, &cur)) != kCertOk) return r;
    int32_t serverCertLen = int32_t(p - serverCert);
    if ((r = WtlsCertCheckName(&cur, c->p.serverName[0] ? c->p.serverName : nullptr)) != kCertOk)
        return r;
    WtlsRsaKey serverKey;
    if ((r = WtlsCertGetKey(&cur, &serverKey)) != kCertOk) return r;
    uint32_t t = now(c);
    while (p < end) {
        WtlsCertInfo next{};
        if ((r = WtlsCertEntryDecode(&p, end, &next)) != kCertOk) return r;
        if ((r = WtlsCertIsCA(&next)) != kCertOk) return r;
        if ((r = WtlsCertCheckIssuer(&cur, &next, t)) != kCertOk) return r;
        WtlsRsaKey k;
        if ((r = WtlsCertGetKey(&next, &k)) != kCertOk) return r;
        if ((r = WtlsCertVerify(&cur, &k)) != kCertOk) return r;
        cur = next;
    }
    // Every certificate's validity is checked, the last of the chain's included.
    if ((r = WtlsCertCheckIssuer(&cur, nullptr, t)) != kCertOk) return r;
    WtlsCertInfo root{};
    if ((r = WtlsTrustedFindIssuer(&cur.issuer, &root)) != kCertOk) return r;
    if ((r = WtlsCertCheckIssuer(&root, nullptr, t)) != kCertOk) return r;
    WtlsRsaKey rootKey;
    if ((r = WtlsCertGetKey(&root, &rootKey)) != kCertOk) return r;
    if ((r = WtlsCertVerify(&cur, &rootKey)) != kCertOk) return r;
    return key_exchange(c, &serverKey, serverCert, serverCertLen);
}

int32_t server_key_exchange(WtlsConn* c, const uint8_t* b, int32_t len) {
    if (!(c->p.classes & kWtlsClass1)) return kAlertUserCanceled;
    if (!c->p.kx) return kAlertUnexpectedMessage;
    const uint8_t* p = b;
    const uint8_t* end = b + len;
    if (end - p < 1) return kAlertDecodeError;
    if (*p++ == 255) return kAlertDecodeError;
    WtlsRsaKey key;
    int32_t r = read_rsa_key(&p, end, &key);
    if (r != kWtlsNoErr) return r;
    return key_exchange(c, &key);
}

int32_t server_hello_done(WtlsConn* c) {
    if (!c->p.write.keyed) return kAlertUnexpectedMessage;
    timer(c, 0);
    c->flightLen = 0;
    uint8_t msg[3 + 2 + 256];
    int32_t n = c->p.encPreMasterLen;
    msg[0] = kHsClientKeyExchange;
    msg[1] = uint8_t((n + 2) >> 8);
    msg[2] = uint8_t(n + 2);
    msg[3] = uint8_t(n >> 8);
    msg[4] = uint8_t(n);
    memcpy(msg + 5, c->p.encPreMaster, size_t(n));
    int32_t r = hs_add(c, msg, n + 5);
    if (r != kWtlsNoErr) return r;
    // The flight (key exchange, change-cipher-spec, Finished) goes as one datagram.
    r = WtlsSendRecord(c, 0xC3, msg, n + 5, 2, 0);
    if (r != kWtlsNoErr) return r;
    if ((r = send_ccs_finished(c, false)) != kWtlsNoErr) return r;
    c->retransCount = 0;
    timer(c, interval(c, 0));
    c->state = kWtlsCommit2;
    return kWtlsNoErr;
}

int32_t server_finished(WtlsConn* c, const uint8_t* b, int32_t len) {
    uint8_t want[12];
    if (c->state == kWtlsCreating) {
        // Resumption: the master secret of the session, keys of the new randoms.
        timer(c, 0);
        int32_t r = WtlsDeriveKeys(c, &c->p.session, &c->p.write, 0, true, false);
        if (r != kWtlsNoErr) return r;
        if ((r = finished_data(c, "server finished", want)) != kWtlsNoErr) return r;
        if (len != 12 || memcmp(b, want, 12) != 0) return kAlertDecryptError;
        uint8_t msg[15] = {kHsFinished, 0, 12};
        memcpy(msg + 3, b, 12);
        if ((r = hs_add(c, msg, 15)) != kWtlsNoErr) return r;
        c->flightLen = 0;
        if ((r = send_ccs_finished(c, true)) != kWtlsNoErr) return r;
        c->flightHeld = true;
        int32_t m = c->config.maxCount, sum = 0;
        for (int32_t k = 0; k < m; k++) sum += interval(c, k);
        c->retransCount = m;
        timer(c, sum);
        c->state = kWtlsHeldFinished;
        prim(c, kWtlsPrimDone, 0);
        return kWtlsNoErr;
    }
    timer(c, 0);
    int32_t r = finished_data(c, "server finished", want);
    if (r != kWtlsNoErr) return r;
    if (len != 12 || memcmp(b, want, 12) != 0) return kAlertDecryptError;
    c->flightLen = 0;
    make_current(c);
    prim(c, kWtlsPrimSession, 0);
    prim(c, kWtlsPrimDone, 0);
    return kWtlsNoErr;
}

int32_t handshake_message(WtlsConn* c, uint8_t type, const uint8_t* msg, int32_t total) {
    const uint8_t* body = msg + 3;
    int32_t len = total - 3;
    if (c->state == kWtlsCreating) {
        if (type != kHsFinished) {
            int32_t r = hs_add(c, msg, total);
            if (r != kWtlsNoErr) return r;
        }
        switch (type) {
        case kHsServerHello:
            return server_hello(c, body, len);
        case kHsCertificate:
            return certificate(c, body, len);
        case kHsServerKeyExchange:
            return server_key_exchange(c, body, len);
        case kHsServerHelloDone:
            return server_hello_done(c);
        case kHsFinished:
            if (!c->p.serverCcs) return kAlertUnexpectedMessage;
            return server_finished(c, body, len);
        default:
            return kWtlsNoErr;
        }
    }
    if (c->state == kWtlsCommit2 && type == kHsFinished) {
        if (!c->p.serverCcs) return kAlertUnexpectedMessage;
        return server_finished(c, body, len);
    }
    return kWtlsNoErr;
}

} // namespace

void WtlsConnReset(WtlsConn* c) {
    WtlsEnv env = c->env;
    WtlsConfig config = c->config;
    uint8_t identity[140];
    int32_t identityLen = c->identityLen;
    memcpy(identity, c->identity, sizeof identity);
    CryptoClear(c, sizeof *c);
    c->env = env;
    c->config = config;
    memcpy(c->identity, identity, sizeof identity);
    c->identityLen = identityLen;
    c->keyRefresh = uint8_t(config.keyRefresh ? config.keyRefresh : 16);
    WtlsWindowReset(&c->read);
    WtlsWindowReset(&c->p.read);
}

void WtlsConnInit(WtlsConn* c, const WtlsEnv* env, const WtlsConfig* config) {
    CryptoClear(c, sizeof *c);
    if (env) c->env = *env;
    if (config) c->config = *config;
    WtlsConnReset(c);
    WtlsTrustedAddRef();
}

void WtlsConnClose(WtlsConn* c) {
    WtlsTrustedRelease();
    timer(c, 0);
    CryptoClear(c, sizeof *c);
}

int32_t WtlsHandshakeStart(WtlsConn* c, const uint8_t* identity, int32_t identityLen,
                           const WtlsSession* resume, const char* serverName, bool forceNew,
                           bool resumeRequired, uint8_t classes) {
    if (!(classes & (kWtlsClass1 | kWtlsClass2))) return kAlertInternalError;
    bool open = c->state == kWtlsOpen && !forceNew;
    timer(c, 0);
    c->flightLen = 0;
    c->flightHeld = false;
    CryptoClear(&c->p, sizeof c->p);
    WtlsWindowReset(&c->p.read);
    c->hsKind = open ? 1 : 2;
    if (!open) {
        WtlsConnReset(c);
        c->hsKind = 2;
        c->p.useWrite = c->p.useRead = true;
    } else {
        c->p.write = c->write;
        c->p.read = c->read;
    }
    c->p.write.keyed = false;
    c->p.read.keyed = false;
    c->p.write.nextSeq = open ? c->write.nextSeq : 0;
    c->p.session.connectionEnd = 2;
    if (resume && resume->idLen) {
        c->p.session = *resume;
        c->p.session.connectionEnd = 2;
        c->p.session.valid = true;
    }
    c->sessionKind = resume && resume->idLen ? 2 : 1;
    if (c->sessionKind == 1 && resumeRequired) return kWtlsErrNoSession;
    c->p.resumeRequired = resumeRequired;
    c->p.classes = classes;
    c->p.keyRefresh = c->keyRefresh;
    snprintf(c->p.serverName, sizeof c->p.serverName, "%s", serverName ? serverName : "");
    if (identityLen > 140) identityLen = 140;
    if (identity && identityLen > 0) memcpy(c->identity, identity, size_t(identityLen));
    c->identityLen = identity ? identityLen : 0;
    // Offered key exchange suites.
    for (int32_t i = 0; i < 6; i++) {
        const WtlsKeyExchSuite* s = &kWtlsKeyExchSuites[i];
        bool on = false;
        if (!s->authenticated && (classes & kWtlsClass1)) on = true;
        if (s->authenticated && (classes & kWtlsClass2))
            for (int32_t t = 0; t < WtlsTrustedCount(); t++)
                if (WtlsTrustedGet(t)->suite == s->id && WtlsTrustedEnabled(t)) on = true;
        if (on) c->p.offered |= uint8_t(1 << i);
    }
    uint8_t msg[1024];
    int32_t n = 3;
    msg[n++] = 1;
    uint32_t ms = now(c) * 1000u;
    uint8_t* random = msg + n;
    random[0] = uint8_t(ms >> 24);
    random[1] = uint8_t(ms >> 16);
    random[2] = uint8_t(ms >> 8);
    random[3] = uint8_t(ms);
    if (!random_bytes(c, random + 4, 12)) return kAlertInternalError;
    memcpy(c->clientRandom, random, 16);
    n += 16;
    NQ_ASSERT(c->p.session.idLen <= 8);
    msg[n++] = c->p.session.idLen;
    memcpy(msg + n, c->p.session.id, c->p.session.idLen);
    n += c->p.session.idLen;
    int32_t at = n;
    n += 2;
    for (int32_t i = 0; i < 6; i++) {
        if (!(c->p.offered & (1 << i))) continue;
        msg[n++] = kWtlsKeyExchSuites[i].id;
        msg[n++] = 0;
        if (c->identityLen > 0) {
            msg[n++] = kWtlsIdBinary;
            msg[n++] = uint8_t(c->identityLen);
            memcpy(msg + n, c->identity, size_t(c->identityLen));
            n += c->identityLen;
        } else {
            msg[n++] = kWtlsIdNull;
        }
    }
    msg[at] = uint8_t((n - at - 2) >> 8);
    msg[at + 1] = uint8_t(n - at - 2);
    at = n;
    n += 2;
    if (classes & kWtlsClass2)
        for (int32_t t = 0; t < WtlsTrustedCount() && n + 23 < 900; t++) {
            const WtlsTrustedCert* tc = WtlsTrustedGet(t);
            if (!WtlsTrustedEnabled(t) || tc->suite == 14 || tc->suite == 0) continue;
            msg[n++] = tc->suite;
            msg[n++] = 0;
            msg[n++] = kWtlsIdKeyHash;
            memcpy(msg + n, tc->keyHash, 20);
            n += 20;
        }
    msg[at] = uint8_t((n - at - 2) >> 8);
    msg[at + 1] = uint8_t(n - at - 2);
    msg[n++] = 24;
    for (const WtlsCipherSuite& s : kWtlsCipherSuites) {
        msg[n++] = s.bulk;
        msg[n++] = s.mac;
    }
    msg[n++] = 1;
    msg[n++] = 0;
    msg[n++] = 2;
    msg[n++] = uint8_t(c->config.keyRefresh);
    msg[0] = kHsClientHello;
    msg[1] = uint8_t((n - 3) >> 8);
    msg[2] = uint8_t(n - 3);
    c->state = kWtlsCreating;
    int32_t r = hs_add(c, msg, n);
    if (r != kWtlsNoErr) return r;
    c->retransCount = 0;
    timer(c, interval(c, 0));
    r = WtlsSendRecord(c, open ? 0xE3 : 0xC3, msg, n, 1, 1);
    if (r != kWtlsNoErr && r != kWtlsErrSendLater) return r;
    return kWtlsStarted;
}

int32_t WtlsHandleRecord(WtlsConn* c, uint8_t type, bool protectedRecord, const uint8_t* data,
                         int32_t len) {
    switch (type) {
    case kWtlsChangeCipher: {
        if (c->state != kWtlsCreating && c->state != kWtlsCommit2) return kWtlsNoErr;
        int32_t r = WtlsDeriveKeys(c, &c->p.session, &c->p.read, 0, false, false);
        if (r != kWtlsNoErr) return r;
        c->p.useRead = true;
        WtlsWindowReset(&c->p.read);
        c->p.serverCcs = true;
        return kWtlsNoErr;
    }
    case kWtlsHandshake: {
        if (c->state != kWtlsCreating && c->state != kWtlsCommit2) return kWtlsNoErr;
        int32_t off = 0;
        while (off + 3 <= len && !c->stopped) {
            uint8_t t = data[off];
            int32_t ml = wtls_be16(data + off + 1);
            if (ml > len - off - 3) return kAlertDecodeError;
            if (t == kHsFinished && !protectedRecord) return kAlertHandshakeFailure;
            int32_t r = handshake_message(c, t, data + off, ml + 3);
            if (r != kWtlsNoErr) return r;
            off += ml + 3;
        }
        return off == len ? kWtlsNoErr : kAlertDecodeError;
    }
    case kWtlsAppData:
        if (c->state == kWtlsHeldFinished) {
            timer(c, 0);
            c->flightLen = 0;
            c->flightHeld = false;
            make_current(c);
        }
        if (c->state == kWtlsOpen && c->env.deliver) c->env.deliver(c->env.owner, data, len);
        return kWtlsNoErr;
    default:
        return kWtlsNoErr;
    }
}

void WtlsTimerExpired(WtlsConn* c) {
    if (c->state == kWtlsStateNone || c->flightLen == 0) return;
    if (c->retransCount > c->config.maxCount) {
        c->flightLen = 0;
        c->flightHeld = false;
        c->state = c->resumable ? kWtlsOpen : kWtlsStateNone;
        c->hsKind = 0;
        prim(c, kWtlsPrimAbandoned, 0);
        return;
    }
    if (c->env.send) c->env.send(c->env.owner, c->flight, c->flightLen);
    c->flightHeld = false;
    timer(c, interval(c, c->retransCount));
    c->retransCount++;
}

void WtlsCloseReq(WtlsConn* c) {
    WtlsSendAlert(c, kAlertCloseNotify, kAlertCloseNotify, false);
    WtlsConnReset(c);
}

void WtlsExportSession(const WtlsConn* c, WtlsSession* out) { *out = c->session; }

bool WtlsIsOpen(const WtlsConn* c) { return c->state == kWtlsOpen; }
