// MD5: 64-byte blocks, four rounds of sixteen steps on little-endian words, written out step by
// step so that every word index and rotation is a constant.
#include "ruda/port/crypto/md5.h"

#include "ruda/port/crypto/block_feed.h"

#include <cstring>

namespace {

constexpr u32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
u32 rotl(u32 v, int n) {
    return (v << n) | (v >> (32 - n));
}

u32 word_at(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

// The four round functions, and one step: a = b + ((a + f(b, c, d) + x[g] + sine[i]) <<< s),
// with every index and rotation a constant of its step.
inline u32 f1(u32 x, u32 y, u32 z) {
    return z ^ (x & (y ^ z));
}
inline u32 f3(u32 x, u32 y, u32 z) {
    return x ^ y ^ z;
}
inline u32 f4(u32 x, u32 y, u32 z) {
    return y ^ (x | ~z);
}

#define MD5_STEP(f, a, b, c, d, g, i, s) a = b + rotl(a + f(b, c, d) + x[g] + kSine[i], s)
// The second round's function as the sum of its two disjoint halves, each added on its own:
// the half of d and c is ready before b, so the step waits on b for one operation.
#define MD5_STEP2(a, b, c, d, g, i, s) a = b + rotl(a + x[g] + kSine[i] + (c & ~d) + (b & d), s)

void transform(u32 state[4], const u8* block) {
    u32 x[16];
    for (int i = 0; i < 16; i++)
        x[i] = word_at(block + 4 * i);
    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    MD5_STEP(f1, a, b, c, d, 0, 0, 7);
    MD5_STEP(f1, d, a, b, c, 1, 1, 12);
    MD5_STEP(f1, c, d, a, b, 2, 2, 17);
    MD5_STEP(f1, b, c, d, a, 3, 3, 22);
    MD5_STEP(f1, a, b, c, d, 4, 4, 7);
    MD5_STEP(f1, d, a, b, c, 5, 5, 12);
    MD5_STEP(f1, c, d, a, b, 6, 6, 17);
    MD5_STEP(f1, b, c, d, a, 7, 7, 22);
    MD5_STEP(f1, a, b, c, d, 8, 8, 7);
    MD5_STEP(f1, d, a, b, c, 9, 9, 12);
    MD5_STEP(f1, c, d, a, b, 10, 10, 17);
    MD5_STEP(f1, b, c, d, a, 11, 11, 22);
    MD5_STEP(f1, a, b, c, d, 12, 12, 7);
    MD5_STEP(f1, d, a, b, c, 13, 13, 12);
    MD5_STEP(f1, c, d, a, b, 14, 14, 17);
    MD5_STEP(f1, b, c, d, a, 15, 15, 22);

    MD5_STEP2(a, b, c, d, 1, 16, 5);
    MD5_STEP2(d, a, b, c, 6, 17, 9);
    MD5_STEP2(c, d, a, b, 11, 18, 14);
    MD5_STEP2(b, c, d, a, 0, 19, 20);
    MD5_STEP2(a, b, c, d, 5, 20, 5);
    MD5_STEP2(d, a, b, c, 10, 21, 9);
    MD5_STEP2(c, d, a, b, 15, 22, 14);
    MD5_STEP2(b, c, d, a, 4, 23, 20);
    MD5_STEP2(a, b, c, d, 9, 24, 5);
    MD5_STEP2(d, a, b, c, 14, 25, 9);
    MD5_STEP2(c, d, a, b, 3, 26, 14);
    MD5_STEP2(b, c, d, a, 8, 27, 20);
    MD5_STEP2(a, b, c, d, 13, 28, 5);
    MD5_STEP2(d, a, b, c, 2, 29, 9);
    MD5_STEP2(c, d, a, b, 7, 30, 14);
    MD5_STEP2(b, c, d, a, 12, 31, 20);

    MD5_STEP(f3, a, b, c, d, 5, 32, 4);
    MD5_STEP(f3, d, a, b, c, 8, 33, 11);
    MD5_STEP(f3, c, d, a, b, 11, 34, 16);
    MD5_STEP(f3, b, c, d, a, 14, 35, 23);
    MD5_STEP(f3, a, b, c, d, 1, 36, 4);
    MD5_STEP(f3, d, a, b, c, 4, 37, 11);
    MD5_STEP(f3, c, d, a, b, 7, 38, 16);
    MD5_STEP(f3, b, c, d, a, 10, 39, 23);
    MD5_STEP(f3, a, b, c, d, 13, 40, 4);
    MD5_STEP(f3, d, a, b, c, 0, 41, 11);
    MD5_STEP(f3, c, d, a, b, 3, 42, 16);
    MD5_STEP(f3, b, c, d, a, 6, 43, 23);
    MD5_STEP(f3, a, b, c, d, 9, 44, 4);
    MD5_STEP(f3, d, a, b, c, 12, 45, 11);
    MD5_STEP(f3, c, d, a, b, 15, 46, 16);
    MD5_STEP(f3, b, c, d, a, 2, 47, 23);

    MD5_STEP(f4, a, b, c, d, 0, 48, 6);
    MD5_STEP(f4, d, a, b, c, 7, 49, 10);
    MD5_STEP(f4, c, d, a, b, 14, 50, 15);
    MD5_STEP(f4, b, c, d, a, 5, 51, 21);
    MD5_STEP(f4, a, b, c, d, 12, 52, 6);
    MD5_STEP(f4, d, a, b, c, 3, 53, 10);
    MD5_STEP(f4, c, d, a, b, 10, 54, 15);
    MD5_STEP(f4, b, c, d, a, 1, 55, 21);
    MD5_STEP(f4, a, b, c, d, 8, 56, 6);
    MD5_STEP(f4, d, a, b, c, 15, 57, 10);
    MD5_STEP(f4, c, d, a, b, 6, 58, 15);
    MD5_STEP(f4, b, c, d, a, 13, 59, 21);
    MD5_STEP(f4, a, b, c, d, 4, 60, 6);
    MD5_STEP(f4, d, a, b, c, 11, 61, 10);
    MD5_STEP(f4, c, d, a, b, 2, 62, 15);
    MD5_STEP(f4, b, c, d, a, 9, 63, 21);
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
}

#undef MD5_STEP

} // namespace

void md5_init(Md5Context* ctx) {
    ctx->count_low = ctx->count_high = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void md5_update(Md5Context* ctx, const void* data, u32 length) {
    hash_feed(ctx, ctx->state, transform, data, length);
}

void md5_final(Md5Context* ctx) {
    u8 bits[8];
    for (int i = 0; i < 4; i++) {
        bits[i] = u8(ctx->count_low >> (8 * i));
        bits[4 + i] = u8(ctx->count_high >> (8 * i));
    }
    u32 used = (ctx->count_low >> 3) & 63;
    static const u8 kPadding[64] = {0x80};
    md5_update(ctx, kPadding, used < 56 ? 56 - used : 120 - used);
    md5_update(ctx, bits, 8);
    for (int i = 0; i < 16; i++)
        ctx->digest[i] = u8(ctx->state[i / 4] >> (8 * (i & 3)));
}

void md5(u8 out[16], const void* data, u32 length) {
    Md5Context ctx;
    md5_init(&ctx);
    md5_update(&ctx, data, length);
    md5_final(&ctx);
    memcpy(out, ctx.digest, 16);
}
