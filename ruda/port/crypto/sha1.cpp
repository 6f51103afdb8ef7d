// SHA-1: 64-byte blocks, eighty steps on big-endian words.
#include "ruda/port/crypto/sha1.h"

#include "ruda/port/crypto/block_feed.h"

#include <cstring>

namespace {

u32 rotl(u32 v, int n) {
    return (v << n) | (v >> (32 - n));
}

void transform(u32 h[5], const u8* block) {
    u32 w[80];
    for (int i = 0; i < 16; i++)
        w[i] = u32(block[4 * i]) << 24 | u32(block[4 * i + 1]) << 16 | u32(block[4 * i + 2]) << 8 |
               u32(block[4 * i + 3]);
    for (int i = 16; i < 80; i++)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; i++) {
        u32 f, k;
        if (i < 20)
            f = (b & c) | (~b & d), k = 0x5A827999;
        else if (i < 40)
            f = b ^ c ^ d, k = 0x6ED9EBA1;
        else if (i < 60)
            f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
        else
            f = b ^ c ^ d, k = 0xCA62C1D6;
        u32 t = rotl(a, 5) + f + e + k + w[i];
        e = d, d = c, c = rotl(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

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
