// The crypto kit: RC5-CBC of our own, SHA-1, HMAC-SHA-1 and RSA PKCS#1 v1.5 over OpenSSL's
// libcrypto. Calls answer 0 or one of the kit's error numbers (CryptoError); key material the
// kit holds is zeroed before it is freed.
#pragma once

#include <cstdint>

#include "kits/crypto/crypto_digest.h"

enum CryptoError : int32_t {
    kCryptoOk = 0,
    kCryptoBadVersion = 1,  // RC5 version other than 0x10
    kCryptoBadWordSize = 2, // RC5 word size other than 32 bits
    kCryptoBadRounds = 3,   // RC5 rounds outside 0..255
    kCryptoBadKey = 4,      // key length out of range, or an RSA key that does not load
    kCryptoBadLength = 5,   // input not a whole number of blocks
    kCryptoNoRoom = 6,      // output room smaller than needed
    kCryptoFailed = 7,      // libcrypto refused the operation
    kCryptoBadBlock = 8,    // an RSA block that does not decode to what was asked
    kCryptoSameBuffer = 9,  // input and output are the same buffer
};

constexpr int32_t kCryptoRc5Version = 0x10;
constexpr int32_t kCryptoRc5MaxRounds = 255;
constexpr int32_t kCryptoSha1Len = kCryptoSha1Size;
constexpr int32_t kCryptoRsaMaxModulus = 256, kCryptoRsaMaxExponent = 128;

// RC5-32 in CBC mode: the expanded key table and the chaining value.
struct CryptoRc5 {
    uint32_t table[2 * (kCryptoRc5MaxRounds + 1)];
    int32_t rounds;
    uint8_t chain[8];
    bool decrypt;
};

// Sets up the context (key of 0..255 bytes, 8-byte IV) for encryption or decryption.
int32_t CryptoRc5Init(CryptoRc5* c, int32_t version, int32_t rounds, int32_t wordBits,
                      const uint8_t* key, int32_t keyLen, const uint8_t iv[8], bool decrypt);
// Whole 8-byte blocks from `in` into a separate `out` of `room` bytes; *outLen gets the count.
int32_t CryptoRc5Cbc(CryptoRc5* c, const uint8_t* in, int32_t len, uint8_t* out, int32_t room,
                     int32_t* outLen);
void CryptoRc5Clear(CryptoRc5* c);
// One block without chaining (the raw cipher, for vectors).
void CryptoRc5EncryptBlock(const CryptoRc5* c, const uint8_t in[8], uint8_t out[8]);
void CryptoRc5DecryptBlock(const CryptoRc5* c, const uint8_t in[8], uint8_t out[8]);

struct CryptoPiece {
    const uint8_t* data;
    int32_t length;
};

int32_t CryptoSha1(const CryptoPiece* pieces, int32_t count, uint8_t out[kCryptoSha1Len]);
int32_t CryptoHmacSha1(const uint8_t* key, int32_t keyLen, const CryptoPiece* pieces,
                       int32_t count, uint8_t out[kCryptoSha1Len]);

// An RSA public key from its raw big-endian modulus (at most 256 bytes) and exponent (at most
// 128); null with *error set when it does not load.
struct CryptoRsaKey;
CryptoRsaKey* CryptoRsaPublic(const uint8_t* modulus, int32_t modLen, const uint8_t* exponent,
                              int32_t expLen, int32_t* error);
int32_t CryptoRsaModulusLen(const CryptoRsaKey* key);
// PKCS#1 v1.5 block type 2 encryption; `room` must hold the modulus length.
int32_t CryptoRsaEncrypt(const CryptoRsaKey* key, const uint8_t* in, int32_t len, uint8_t* out,
                         int32_t room, int32_t* outLen);
// Public decryption of a block type 1 signature that must carry exactly a 20-byte digest.
int32_t CryptoRsaRecoverDigest(const CryptoRsaKey* key, const uint8_t* sig, int32_t len,
                               uint8_t digest[kCryptoSha1Len]);
void CryptoRsaFree(CryptoRsaKey* key);

// Random bytes from libcrypto's generator; false, with the bytes zeroed, when it cannot give them.
bool CryptoRandom(uint8_t* out, int32_t len);
void CryptoClear(void* p, int32_t len);
