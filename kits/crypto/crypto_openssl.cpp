// The kit's digests, HMAC, RSA and random bytes over OpenSSL's libcrypto (EVP).
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstring>

#include "kits/crypto/crypto_kit.h"

struct CryptoRsaKey {
    EVP_PKEY* pkey;
    int32_t modLen;
};

void CryptoClear(void* p, int32_t len) {
    if (p && len > 0) OPENSSL_cleanse(p, size_t(len));
}

bool CryptoRandom(uint8_t* out, int32_t len) {
    if (len <= 0) return len == 0;
    if (RAND_bytes(out, len) == 1) return true;
    memset(out, 0, size_t(len));
    return false;
}

int32_t CryptoSha1(const CryptoPiece* pieces, int32_t count, uint8_t out[kCryptoSha1Len]) {
    CryptoDigest* d = CryptoDigestNew(kCryptoSha1);
    if (!d) return kCryptoFailed;
    for (int32_t i = 0; i < count; i++) CryptoDigestUpdate(d, pieces[i].data, pieces[i].length);
    bool ok = CryptoDigestFinal(d, out) == kCryptoSha1Len;
    CryptoDigestFree(d);
    return ok ? kCryptoOk : kCryptoFailed;
}

int32_t CryptoHmacSha1(const uint8_t* key, int32_t keyLen, const CryptoPiece* pieces,
                       int32_t count, uint8_t out[kCryptoSha1Len]) {
    static const uint8_t empty = 0;
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) return kCryptoFailed;
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    bool ok = ctx && EVP_MAC_init(ctx, keyLen > 0 ? key : &empty, size_t(keyLen > 0 ? keyLen : 0),
                                  params) == 1;
    for (int32_t i = 0; ok && i < count; i++)
        if (pieces[i].length > 0)
            ok = EVP_MAC_update(ctx, pieces[i].data, size_t(pieces[i].length)) == 1;
    size_t n = 0;
    if (ok) ok = EVP_MAC_final(ctx, out, &n, kCryptoSha1Len) == 1 && n == kCryptoSha1Len;
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return ok ? kCryptoOk : kCryptoFailed;
}

CryptoRsaKey* CryptoRsaPublic(const uint8_t* modulus, int32_t modLen, const uint8_t* exponent,
                              int32_t expLen, int32_t* error) {
    int32_t dummy;
    if (!error) error = &dummy;
    *error = kCryptoBadKey;
    // Leading zero bytes do not count towards the modulus size.
    while (modLen > 0 && modulus[0] == 0) {
        modulus++;
        modLen--;
    }
    if (modLen <= 0 || modLen > kCryptoRsaMaxModulus || expLen <= 0 ||
        expLen > kCryptoRsaMaxExponent)
        return nullptr;
    BIGNUM* n = BN_bin2bn(modulus, modLen, nullptr);
    BIGNUM* e = BN_bin2bn(exponent, expLen, nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY* pkey = nullptr;
    if (n && e && bld && !BN_is_zero(e) && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e))
        params = OSSL_PARAM_BLD_to_param(bld);
    if (params) {
        EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        if (pctx && EVP_PKEY_fromdata_init(pctx) == 1)
            EVP_PKEY_fromdata(pctx, &pkey, EVP_PKEY_PUBLIC_KEY, params);
        EVP_PKEY_CTX_free(pctx);
    }
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(n);
    BN_free(e);
    if (!pkey) return nullptr;
    auto* key = static_cast<CryptoRsaKey*>(OPENSSL_zalloc(sizeof(CryptoRsaKey)));
    if (!key) {
        EVP_PKEY_free(pkey);
        *error = kCryptoFailed;
        return nullptr;
    }
    key->pkey = pkey;
    key->modLen = EVP_PKEY_get_size(pkey);
    *error = kCryptoOk;
    return key;
}

int32_t CryptoRsaModulusLen(const CryptoRsaKey* key) { return key ? key->modLen : 0; }

int32_t CryptoRsaEncrypt(const CryptoRsaKey* key, const uint8_t* in, int32_t len, uint8_t* out,
                         int32_t room, int32_t* outLen) {
    if (outLen) *outLen = 0;
    if (!key) return kCryptoBadKey;
    if (room < key->modLen) return kCryptoNoRoom;
    if (len < 0 || len > key->modLen - 11) return kCryptoBadLength;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key->pkey, nullptr);
    size_t n = size_t(room);
    bool ok = ctx && EVP_PKEY_encrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_encrypt(ctx, out, &n, in, size_t(len)) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) return kCryptoFailed;
    if (outLen) *outLen = int32_t(n);
    return kCryptoOk;
}

int32_t CryptoRsaRecoverDigest(const CryptoRsaKey* key, const uint8_t* sig, int32_t len,
                               uint8_t digest[kCryptoSha1Len]) {
    if (!key) return kCryptoBadKey;
    if (len != key->modLen) return kCryptoBadLength;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key->pkey, nullptr);
    uint8_t buf[kCryptoRsaMaxModulus];
    size_t n = sizeof buf;
    bool ok = ctx && EVP_PKEY_verify_recover_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_verify_recover(ctx, buf, &n, sig, size_t(len)) == 1;
    EVP_PKEY_CTX_free(ctx);
    int32_t r = kCryptoOk;
    if (!ok)
        r = kCryptoBadBlock;
    else if (n != kCryptoSha1Len)
        r = kCryptoBadBlock;
    else
        memcpy(digest, buf, kCryptoSha1Len);
    CryptoClear(buf, sizeof buf);
    return r;
}

void CryptoRsaFree(CryptoRsaKey* key) {
    if (!key) return;
    EVP_PKEY_free(key->pkey);
    OPENSSL_clear_free(key, sizeof *key);
}
