#include "images/loader/sig_check.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstring>

ErrorCode sigFileName(char* out, u32 room, const char* package) {
    const char* dot = strchr(package, '.');
    if (!dot) return kSigNoName;
    u32 stem = u32(dot - package);
    if (stem + 5 > room) return kSigNoName;
    memcpy(out, package, stem);
    memcpy(out + stem, ".sig", 5);
    return 0;
}

namespace {

EVP_PKEY* public_key(const SigPublicKey& key) {
    EVP_PKEY* pkey = nullptr;
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    BIGNUM* n = BN_bin2bn(key.modulus, int(key.modulus_bytes), nullptr);
    BIGNUM* e = BN_bin2bn(key.exponent, int(key.exponent_bytes), nullptr);
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    if (bld && n && e && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e) &&
        (params = OSSL_PARAM_BLD_to_param(bld)) &&
        (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) &&
        EVP_PKEY_fromdata_init(ctx) > 0 &&
        EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_PUBLIC_KEY, params) <= 0)
        pkey = nullptr;
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    BN_free(e);
    BN_free(n);
    OSSL_PARAM_BLD_free(bld);
    return pkey;
}

} // namespace

s32 pkcs1CheckWith(const SigPublicKey& key, const u8 signature[kSigBlockBytes],
                   const u8 digest[kSigDigestBytes]) {
    EVP_PKEY* pkey = public_key(key);
    if (!pkey) return 1;
    s32 result = 1;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    u8 recovered[kSigBlockBytes];
    size_t length = sizeof recovered;
    if (ctx && EVP_PKEY_verify_recover_init(ctx) > 0 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_verify_recover(ctx, recovered, &length, signature, kSigBlockBytes) > 0 &&
        length == kSigDigestBytes && memcmp(recovered, digest, kSigDigestBytes) == 0)
        result = 0;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return result;
}
