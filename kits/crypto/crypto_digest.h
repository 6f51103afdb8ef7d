// The crypto kit's digests: MD5 and SHA-1 objects that take data in pieces and give the digest
// once, over Debian's libcrypto.
#pragma once

#include <cstdint>

enum CryptoDigestKind : int32_t { kCryptoMd5 = 0, kCryptoSha1 = 1 };

constexpr int32_t kCryptoMd5Size = 16;
constexpr int32_t kCryptoSha1Size = 20;
constexpr int32_t kCryptoDigestMax = 20;

struct CryptoDigest;

// A new digest object, or null for another kind or when memory fails.
CryptoDigest* CryptoDigestNew(int32_t kind);
void CryptoDigestUpdate(CryptoDigest* digest, const void* data, int32_t length);
// Writes the digest (16 or 20 bytes) and answers its size; the object can then be freed or
// begun anew with CryptoDigestReset. 0 when the library refused.
int32_t CryptoDigestFinal(CryptoDigest* digest, uint8_t* out);
void CryptoDigestReset(CryptoDigest* digest);
void CryptoDigestFree(CryptoDigest* digest);
int32_t CryptoDigestSize(int32_t kind); // 16, 20, or 0

// One-shot form: the digest of length bytes.
int32_t CryptoDigestOf(int32_t kind, const void* data, int32_t length, uint8_t* out);
