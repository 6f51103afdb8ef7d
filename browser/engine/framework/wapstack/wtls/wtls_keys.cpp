// The pseudo-random function (P_hash over HMAC-SHA-1), the master secret and the key blocks of
// each direction, exportable keys expanded.
#include <cstring>

#include "browser/engine/framework/wapstack/wtls/wtls.h"
#include "browser/framework/core/nq_assert.h"
#include "kits/crypto/crypto_kit.h"

int32_t WtlsPRF(const uint8_t* secret, int32_t secretLen, const char* label, const uint8_t* seed,
                int32_t seedLen, uint8_t* out, int32_t outLen) {
    int32_t labelLen = int32_t(strlen(label));
    if (!NQ_CHECK_MSG(labelLen + seedLen <= 256, "labelLen + seedLen <= 256")) return kWtlsErrKit;
    uint8_t a[20];
    CryptoPiece first[] = {{reinterpret_cast<const uint8_t*>(label), labelLen}, {seed, seedLen}};
    if (CryptoHmacSha1(secret, secretLen, first, 2, a) != kCryptoOk) return kWtlsErrKit;
    int32_t done = 0;
    while (done < outLen) {
        uint8_t block[20];
        CryptoPiece pieces[] = {{a, 20}, {reinterpret_cast<const uint8_t*>(label), labelLen},
                                {seed, seedLen}};
        if (CryptoHmacSha1(secret, secretLen, pieces, 3, block) != kCryptoOk) return kWtlsErrKit;
        int32_t n = outLen - done < 20 ? outLen - done : 20;
        memcpy(out + done, block, size_t(n));
        done += n;
        CryptoPiece next{a, 20};
        if (done < outLen && CryptoHmacSha1(secret, secretLen, &next, 1, a) != kCryptoOk)
            return kWtlsErrKit;
        CryptoClear(block, sizeof block);
    }
    CryptoClear(a, sizeof a);
    return kWtlsNoErr;
}

int32_t WtlsDeriveMaster(WtlsConn* c, const uint8_t* pre, int32_t preLen) {
    uint8_t seed[32];
    memcpy(seed, c->clientRandom, 16);
    memcpy(seed + 16, c->serverRandom, 16);
    return WtlsPRF(pre, preLen, "master secret", seed, 32, c->p.session.master, 20);
}

int32_t WtlsDeriveKeys(WtlsConn* c, const WtlsSession* session, WtlsConnState* s, uint16_t seq,
                       bool write, bool extra) {
    const WtlsBulkCipher* bulk = WtlsFindBulk(session->bulk);
    const WtlsMacAlg* mac = WtlsFindMac(session->mac);
    if (!bulk || !mac) return kAlertIllegalParameter;
    bool client = session->connectionEnd != 1 ? write : !write;
    uint8_t seed[34];
    seed[0] = uint8_t(seq >> 8);
    seed[1] = uint8_t(seq);
    memcpy(seed + 2, c->serverRandom, 16);
    memcpy(seed + 18, c->clientRandom, 16);
    uint8_t block[64 + 12];
    int32_t len = mac->keySize + bulk->keyMaterial + bulk->ivSize;
    if (!NQ_CHECK_MSG(len <= 64, "desiredOutputLen <= sizeof(key_material)")) return kWtlsErrKit;
    int32_t total = len + (extra ? 12 : 0);
    int32_t r = WtlsPRF(session->master, 20, client ? "client expansion" : "server expansion",
                        seed, 34, block, total);
    if (r != kWtlsNoErr) return r;
    WtlsConnState n = *s;
    n.bulk = bulk;
    n.mac = mac;
    memcpy(n.macSecret, block, mac->keySize);
    memset(n.key, 0, sizeof n.key);
    memset(n.iv, 0, sizeof n.iv);
    memcpy(n.key, block + mac->keySize, bulk->keyMaterial);
    memcpy(n.iv, block + mac->keySize + bulk->keyMaterial, bulk->ivSize);
    if (bulk->exportable && bulk->keyMaterial) {
        NQ_ASSERT(bulk->keyMaterial <= bulk->expKeyMaterial);
        uint8_t rs[34];
        memcpy(rs, c->clientRandom, 16);
        memcpy(rs + 16, c->serverRandom, 16);
        uint8_t raw[16];
        memcpy(raw, n.key, bulk->keyMaterial);
        r = WtlsPRF(raw, bulk->keyMaterial, client ? "client write key" : "server write key", rs,
                    32, n.key, bulk->expKeyMaterial);
        CryptoClear(raw, sizeof raw);
        if (r != kWtlsNoErr) return r;
        uint8_t is[34];
        is[0] = uint8_t(seq >> 8);
        is[1] = uint8_t(seq);
        memcpy(is + 2, c->clientRandom, 16);
        memcpy(is + 18, c->serverRandom, 16);
        r = WtlsPRF(nullptr, 0, client ? "client write IV" : "server write IV", is, 34, n.iv,
                    bulk->ivSize);
        if (r != kWtlsNoErr) return r;
    }
    if (extra) memcpy(c->p.session.extra, block + len, 12);
    CryptoClear(block, sizeof block);
    n.keyed = true;
    *s = n;
    CryptoClear(&n, sizeof n);
    return kWtlsNoErr;
}
