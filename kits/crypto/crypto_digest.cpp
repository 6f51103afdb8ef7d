// MD5 and SHA-1 through libcrypto's message-digest objects.
#include "kits/crypto/crypto_digest.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

struct CryptoDigest {
    EVP_MD_CTX* context;
    const EVP_MD* method;
};

namespace {

const EVP_MD* method_of(int32_t kind) {
    if (kind == kCryptoMd5) return EVP_md5();
    if (kind == kCryptoSha1) return EVP_sha1();
    return nullptr;
}

} // namespace

int32_t CryptoDigestSize(int32_t kind) {
    return kind == kCryptoMd5 ? kCryptoMd5Size : kind == kCryptoSha1 ? kCryptoSha1Size : 0;
}

CryptoDigest* CryptoDigestNew(int32_t kind) {
    const EVP_MD* method = method_of(kind);
    if (!method) return nullptr;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) return nullptr;
    if (EVP_DigestInit_ex(context, method, nullptr) != 1) {
        EVP_MD_CTX_free(context);
        return nullptr;
    }
    auto* d = static_cast<CryptoDigest*>(malloc(sizeof(CryptoDigest)));
    if (!d) {
        EVP_MD_CTX_free(context);
        return nullptr;
    }
    *d = {context, method};
    return d;
}

void CryptoDigestUpdate(CryptoDigest* digest, const void* data, int32_t length) {
    if (digest && data && length > 0) EVP_DigestUpdate(digest->context, data, size_t(length));
}

int32_t CryptoDigestFinal(CryptoDigest* digest, uint8_t* out) {
    if (!digest) return 0;
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(digest->context, out, &size) != 1) return 0;
    return int32_t(size);
}

void CryptoDigestReset(CryptoDigest* digest) {
    if (digest) EVP_DigestInit_ex(digest->context, digest->method, nullptr);
}

void CryptoDigestFree(CryptoDigest* digest) {
    if (!digest) return;
    EVP_MD_CTX_free(digest->context);
    free(digest);
}

int32_t CryptoDigestOf(int32_t kind, const void* data, int32_t length, uint8_t* out) {
    CryptoDigest* d = CryptoDigestNew(kind);
    if (!d) return 0;
    CryptoDigestUpdate(d, data, length);
    int32_t n = CryptoDigestFinal(d, out);
    CryptoDigestFree(d);
    return n;
}
