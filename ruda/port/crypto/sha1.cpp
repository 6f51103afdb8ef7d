// SHA-1: 64-byte blocks, eighty steps on big-endian words, written out step by step with the
// message schedule in a ring of sixteen words.
#include "ruda/port/crypto/sha1.h"

#include "ruda/port/crypto/block_feed.h"

#include <cstring>

namespace {

u32 rotl(u32 v, int n) {
    return (v << n) | (v >> (32 - n));
}

u32 be_word_at(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}

inline u32 ch(u32 b, u32 c, u32 d) {
    return d ^ (b & (c ^ d));
}
inline u32 parity(u32 b, u32 c, u32 d) {
    return b ^ c ^ d;
}
inline u32 maj(u32 b, u32 c, u32 d) {
    return (b & c) | (d & (b | c));
}

// The message schedule in a ring of sixteen words: word t (t >= 16) replaces word t - 16.
inline u32 expand(u32 w[16], int i) {
    w[i] = rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i], 1);
    return w[i];
}

// One step, the five working words renamed from step to step instead of moved:
// e += (a <<< 5) + f(b, c, d) + k + w; b <<<= 30.
#define SHA1_STEP(f, k, a, b, c, d, e, w)                                                          \
    do {                                                                                           \
        e += rotl(a, 5) + f(b, c, d) + k + (w);                                                    \
        b = rotl(b, 30);                                                                           \
    } while (0)

void transform(u32 h[5], const u8* block) {
    u32 w[16];
    for (int i = 0; i < 16; i++)
        w[i] = be_word_at(block + 4 * i);
    u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    SHA1_STEP(ch, 0x5A827999, a, b, c, d, e, w[0]);
    SHA1_STEP(ch, 0x5A827999, e, a, b, c, d, w[1]);
    SHA1_STEP(ch, 0x5A827999, d, e, a, b, c, w[2]);
    SHA1_STEP(ch, 0x5A827999, c, d, e, a, b, w[3]);
    SHA1_STEP(ch, 0x5A827999, b, c, d, e, a, w[4]);
    SHA1_STEP(ch, 0x5A827999, a, b, c, d, e, w[5]);
    SHA1_STEP(ch, 0x5A827999, e, a, b, c, d, w[6]);
    SHA1_STEP(ch, 0x5A827999, d, e, a, b, c, w[7]);
    SHA1_STEP(ch, 0x5A827999, c, d, e, a, b, w[8]);
    SHA1_STEP(ch, 0x5A827999, b, c, d, e, a, w[9]);
    SHA1_STEP(ch, 0x5A827999, a, b, c, d, e, w[10]);
    SHA1_STEP(ch, 0x5A827999, e, a, b, c, d, w[11]);
    SHA1_STEP(ch, 0x5A827999, d, e, a, b, c, w[12]);
    SHA1_STEP(ch, 0x5A827999, c, d, e, a, b, w[13]);
    SHA1_STEP(ch, 0x5A827999, b, c, d, e, a, w[14]);
    SHA1_STEP(ch, 0x5A827999, a, b, c, d, e, w[15]);
    SHA1_STEP(ch, 0x5A827999, e, a, b, c, d, expand(w, 0));
    SHA1_STEP(ch, 0x5A827999, d, e, a, b, c, expand(w, 1));
    SHA1_STEP(ch, 0x5A827999, c, d, e, a, b, expand(w, 2));
    SHA1_STEP(ch, 0x5A827999, b, c, d, e, a, expand(w, 3));
    SHA1_STEP(parity, 0x6ED9EBA1, a, b, c, d, e, expand(w, 4));
    SHA1_STEP(parity, 0x6ED9EBA1, e, a, b, c, d, expand(w, 5));
    SHA1_STEP(parity, 0x6ED9EBA1, d, e, a, b, c, expand(w, 6));
    SHA1_STEP(parity, 0x6ED9EBA1, c, d, e, a, b, expand(w, 7));
    SHA1_STEP(parity, 0x6ED9EBA1, b, c, d, e, a, expand(w, 8));
    SHA1_STEP(parity, 0x6ED9EBA1, a, b, c, d, e, expand(w, 9));
    SHA1_STEP(parity, 0x6ED9EBA1, e, a, b, c, d, expand(w, 10));
    SHA1_STEP(parity, 0x6ED9EBA1, d, e, a, b, c, expand(w, 11));
    SHA1_STEP(parity, 0x6ED9EBA1, c, d, e, a, b, expand(w, 12));
    SHA1_STEP(parity, 0x6ED9EBA1, b, c, d, e, a, expand(w, 13));
    SHA1_STEP(parity, 0x6ED9EBA1, a, b, c, d, e, expand(w, 14));
    SHA1_STEP(parity, 0x6ED9EBA1, e, a, b, c, d, expand(w, 15));
    SHA1_STEP(parity, 0x6ED9EBA1, d, e, a, b, c, expand(w, 0));
    SHA1_STEP(parity, 0x6ED9EBA1, c, d, e, a, b, expand(w, 1));
    SHA1_STEP(parity, 0x6ED9EBA1, b, c, d, e, a, expand(w, 2));
    SHA1_STEP(parity, 0x6ED9EBA1, a, b, c, d, e, expand(w, 3));
    SHA1_STEP(parity, 0x6ED9EBA1, e, a, b, c, d, expand(w, 4));
    SHA1_STEP(parity, 0x6ED9EBA1, d, e, a, b, c, expand(w, 5));
    SHA1_STEP(parity, 0x6ED9EBA1, c, d, e, a, b, expand(w, 6));
    SHA1_STEP(parity, 0x6ED9EBA1, b, c, d, e, a, expand(w, 7));
    SHA1_STEP(maj, 0x8F1BBCDC, a, b, c, d, e, expand(w, 8));
    SHA1_STEP(maj, 0x8F1BBCDC, e, a, b, c, d, expand(w, 9));
    SHA1_STEP(maj, 0x8F1BBCDC, d, e, a, b, c, expand(w, 10));
    SHA1_STEP(maj, 0x8F1BBCDC, c, d, e, a, b, expand(w, 11));
    SHA1_STEP(maj, 0x8F1BBCDC, b, c, d, e, a, expand(w, 12));
    SHA1_STEP(maj, 0x8F1BBCDC, a, b, c, d, e, expand(w, 13));
    SHA1_STEP(maj, 0x8F1BBCDC, e, a, b, c, d, expand(w, 14));
    SHA1_STEP(maj, 0x8F1BBCDC, d, e, a, b, c, expand(w, 15));
    SHA1_STEP(maj, 0x8F1BBCDC, c, d, e, a, b, expand(w, 0));
    SHA1_STEP(maj, 0x8F1BBCDC, b, c, d, e, a, expand(w, 1));
    SHA1_STEP(maj, 0x8F1BBCDC, a, b, c, d, e, expand(w, 2));
    SHA1_STEP(maj, 0x8F1BBCDC, e, a, b, c, d, expand(w, 3));
    SHA1_STEP(maj, 0x8F1BBCDC, d, e, a, b, c, expand(w, 4));
    SHA1_STEP(maj, 0x8F1BBCDC, c, d, e, a, b, expand(w, 5));
    SHA1_STEP(maj, 0x8F1BBCDC, b, c, d, e, a, expand(w, 6));
    SHA1_STEP(maj, 0x8F1BBCDC, a, b, c, d, e, expand(w, 7));
    SHA1_STEP(maj, 0x8F1BBCDC, e, a, b, c, d, expand(w, 8));
    SHA1_STEP(maj, 0x8F1BBCDC, d, e, a, b, c, expand(w, 9));
    SHA1_STEP(maj, 0x8F1BBCDC, c, d, e, a, b, expand(w, 10));
    SHA1_STEP(maj, 0x8F1BBCDC, b, c, d, e, a, expand(w, 11));
    SHA1_STEP(parity, 0xCA62C1D6, a, b, c, d, e, expand(w, 12));
    SHA1_STEP(parity, 0xCA62C1D6, e, a, b, c, d, expand(w, 13));
    SHA1_STEP(parity, 0xCA62C1D6, d, e, a, b, c, expand(w, 14));
    SHA1_STEP(parity, 0xCA62C1D6, c, d, e, a, b, expand(w, 15));
    SHA1_STEP(parity, 0xCA62C1D6, b, c, d, e, a, expand(w, 0));
    SHA1_STEP(parity, 0xCA62C1D6, a, b, c, d, e, expand(w, 1));
    SHA1_STEP(parity, 0xCA62C1D6, e, a, b, c, d, expand(w, 2));
    SHA1_STEP(parity, 0xCA62C1D6, d, e, a, b, c, expand(w, 3));
    SHA1_STEP(parity, 0xCA62C1D6, c, d, e, a, b, expand(w, 4));
    SHA1_STEP(parity, 0xCA62C1D6, b, c, d, e, a, expand(w, 5));
    SHA1_STEP(parity, 0xCA62C1D6, a, b, c, d, e, expand(w, 6));
    SHA1_STEP(parity, 0xCA62C1D6, e, a, b, c, d, expand(w, 7));
    SHA1_STEP(parity, 0xCA62C1D6, d, e, a, b, c, expand(w, 8));
    SHA1_STEP(parity, 0xCA62C1D6, c, d, e, a, b, expand(w, 9));
    SHA1_STEP(parity, 0xCA62C1D6, b, c, d, e, a, expand(w, 10));
    SHA1_STEP(parity, 0xCA62C1D6, a, b, c, d, e, expand(w, 11));
    SHA1_STEP(parity, 0xCA62C1D6, e, a, b, c, d, expand(w, 12));
    SHA1_STEP(parity, 0xCA62C1D6, d, e, a, b, c, expand(w, 13));
    SHA1_STEP(parity, 0xCA62C1D6, c, d, e, a, b, expand(w, 14));
    SHA1_STEP(parity, 0xCA62C1D6, b, c, d, e, a, expand(w, 15));
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

#undef SHA1_STEP

} // namespace

void sha1_init(Sha1Context* ctx) {
    ctx->h[0] = 0x67452301;
    ctx->h[1] = 0xEFCDAB89;
    ctx->h[2] = 0x98BADCFE;
    ctx->h[3] = 0x10325476;
    ctx->h[4] = 0xC3D2E1F0;
    ctx->count_low = ctx->count_high = 0;
}

void sha1_update(Sha1Context* ctx, const void* data, u32 length) {
    hash_feed(ctx, ctx->h, transform, data, length);
}

void sha1_final(u8 out[20], Sha1Context* ctx) {
    u8 bits[8];
    for (int i = 0; i < 4; i++) {
        bits[i] = u8(ctx->count_high >> (24 - 8 * i));
        bits[4 + i] = u8(ctx->count_low >> (24 - 8 * i));
    }
    u32 used = (ctx->count_low >> 3) & 63;
    static const u8 kPadding[64] = {0x80};
    sha1_update(ctx, kPadding, used < 56 ? 56 - used : 120 - used);
    sha1_update(ctx, bits, 8);
    for (int i = 0; i < 20; i++)
        out[i] = u8(ctx->h[i / 4] >> (24 - 8 * (i & 3)));
    memset(ctx, 0, sizeof *ctx);
    memset(bits, 0, sizeof bits);
}

void sha1(u8 out[20], const void* data, u32 length) {
    Sha1Context ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data, length);
    sha1_final(out, &ctx);
}
