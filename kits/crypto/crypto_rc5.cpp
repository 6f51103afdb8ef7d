// RC5-32/r/b (version 0x10) in CBC mode: key expansion with the magic constants, the rounds of
// data-dependent rotations, whole blocks from one buffer into another.
#include "kits/crypto/crypto_kit.h"

#include <cstring>

namespace {

constexpr uint32_t kP32 = 0xB7E15163u, kQ32 = 0x9E3779B9u;

inline uint32_t rotl(uint32_t x, uint32_t n) {
    n &= 31;
    return n ? (x << n) | (x >> (32 - n)) : x;
}
inline uint32_t rotr(uint32_t x, uint32_t n) {
    n &= 31;
    return n ? (x >> n) | (x << (32 - n)) : x;
}
inline uint32_t load(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void store(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void encrypt_words(const CryptoRc5* c, uint32_t& a, uint32_t& b) {
    const uint32_t* s = c->table;
    a += s[0];
    b += s[1];
    for (int32_t i = 1; i <= c->rounds; i++) {
        a = rotl(a ^ b, b) + s[2 * i];
        b = rotl(b ^ a, a) + s[2 * i + 1];
    }
}

inline void decrypt_words(const CryptoRc5* c, uint32_t& a, uint32_t& b) {
    const uint32_t* s = c->table;
    for (int32_t i = c->rounds; i >= 1; i--) {
        b = rotr(b - s[2 * i + 1], a) ^ a;
        a = rotr(a - s[2 * i], b) ^ b;
    }
    b -= s[1];
    a -= s[0];
}

} // namespace

int32_t CryptoRc5Init(CryptoRc5* c, int32_t version, int32_t rounds, int32_t wordBits,
                      const uint8_t* key, int32_t keyLen, const uint8_t iv[8], bool decrypt) {
    if (version != kCryptoRc5Version) return kCryptoBadVersion;
    if (wordBits != 32) return kCryptoBadWordSize;
    if (rounds < 0 || rounds > kCryptoRc5MaxRounds) return kCryptoBadRounds;
    if (keyLen < 0 || keyLen > 255 || (keyLen > 0 && !key)) return kCryptoBadKey;
    memset(c, 0, sizeof *c);
    c->rounds = rounds;
    c->decrypt = decrypt;
    if (iv) memcpy(c->chain, iv, 8);
    uint32_t words[64] = {};
    int32_t nwords = keyLen ? (keyLen + 3) / 4 : 1;
    for (int32_t i = keyLen - 1; i >= 0; i--)
        words[i / 4] = (words[i / 4] << 8) + key[i];
    int32_t t = 2 * (rounds + 1);
    c->table[0] = kP32;
    for (int32_t i = 1; i < t; i++)
        c->table[i] = c->table[i - 1] + kQ32;
    uint32_t a = 0, b = 0;
    int32_t i = 0, j = 0;
    int32_t steps = 3 * (t > nwords ? t : nwords);
    for (int32_t k = 0; k < steps; k++) {
        a = c->table[i] = rotl(c->table[i] + a + b, 3);
        b = words[j] = rotl(words[j] + a + b, a + b);
        i = (i + 1) % t;
        j = (j + 1) % nwords;
    }
    CryptoClear(words, sizeof words);
    return kCryptoOk;
}

void CryptoRc5EncryptBlock(const CryptoRc5* c, const uint8_t in[8], uint8_t out[8]) {
    uint32_t a = load(in), b = load(in + 4);
    encrypt_words(c, a, b);
    store(out, a);
    store(out + 4, b);
}

void CryptoRc5DecryptBlock(const CryptoRc5* c, const uint8_t in[8], uint8_t out[8]) {
    uint32_t a = load(in), b = load(in + 4);
    decrypt_words(c, a, b);
    store(out, a);
    store(out + 4, b);
}

int32_t CryptoRc5Cbc(CryptoRc5* c, const uint8_t* in, int32_t len, uint8_t* out, int32_t room,
                     int32_t* outLen) {
    if (outLen) *outLen = 0;
    if (len < 0 || len % 8) return kCryptoBadLength;
    if (room < len) return kCryptoNoRoom;
    if (len && in == out) return kCryptoSameBuffer;
    uint32_t ca = load(c->chain), cb = load(c->chain + 4);
    for (int32_t off = 0; off < len; off += 8) {
        uint32_t a = load(in + off), b = load(in + off + 4);
        if (c->decrypt) {
            uint32_t na = a, nb = b;
            decrypt_words(c, a, b);
            a ^= ca;
            b ^= cb;
            ca = na;
            cb = nb;
        } else {
            a ^= ca;
            b ^= cb;
            encrypt_words(c, a, b);
            ca = a;
            cb = b;
        }
        store(out + off, a);
        store(out + off + 4, b);
    }
    store(c->chain, ca);
    store(c->chain + 4, cb);
    if (outLen) *outLen = len;
    return kCryptoOk;
}

void CryptoRc5Clear(CryptoRc5* c) { CryptoClear(c, sizeof *c); }
