// Signed 64-bit values as {high, low} pairs: products, quotients and their extremes.
#include "browser/framework/agl/utils/nq_math.h"

const nq_s64 kNqS64Max = {0x7FFFFFFF, 0xFFFFFFFFu};
const nq_s64 kNqS64Min = {int32_t(0x80000001u), 0};

namespace {

inline uint64_t magnitude64(int64_t v) {
    return v < 0 ? 0 - uint64_t(v) : uint64_t(v);
}

inline nq_s64 with_sign64(uint64_t mag, bool negative) {
    return nq_s64_make(int64_t(negative ? 0 - mag : mag));
}

// Redundant sign bits: how far the value can be shifted left and keep its sign.
int redundant_bits(int64_t v) {
    uint64_t u = uint64_t(v ^ (v >> 63));
    if (u == 0) return 63;
    return __builtin_clzll(u) - 1;
}

// (v + 2^(k-1)) >> k without the overflow of the sum.
inline int64_t shift_rounded(int64_t v, int k) {
    if (k <= 0) return v;
    if (k >= 64) return 0;
    return (v >> k) + ((v >> (k - 1)) & 1);
}

inline bool fits_s32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

} // namespace

nq_s64* nq_math_s64_mul(nq_s64* result, int32_t a, int32_t b) {
    uint32_t ua = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    uint32_t ub = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
    uint32_t ah = ua >> 16, al = ua & 0xFFFF, bh = ub >> 16, bl = ub & 0xFFFF;
    uint64_t mag = (uint64_t(ah * bh) << 32) + (uint64_t(ah * bl) << 16) +
                   (uint64_t(al * bh) << 16) + uint64_t(al * bl);
    *result = with_sign64(mag, (a ^ b) < 0);
    return result;
}

nq_s64* nq_math_s64_mul_s32(nq_s64* pair, int32_t m) {
    int64_t v = nq_s64_get(*pair);
    bool negative = (v < 0) != (m < 0);
    unsigned __int128 mag = (unsigned __int128)magnitude64(v) * magnitude64(m);
    if (mag != 0 && mag >= ((unsigned __int128)1 << 63))
        *pair = negative ? kNqS64Min : kNqS64Max;
    else
        *pair = with_sign64(uint64_t(mag), negative);
    return pair;
}

nq_s64* nq_math_s64_div_s32(nq_s64* pair, int32_t d) {
    int64_t v = nq_s64_get(*pair);
    if (d == 0) {
        *pair = v < 0 ? kNqS64Min : kNqS64Max;
        return pair;
    }
    uint64_t ud = magnitude64(d);
    // The magnitude is at most 2^63, so adding half the divisor cannot wrap.
    uint64_t q = (magnitude64(v) + ud / 2) / ud;
    *pair = with_sign64(q, (v < 0) != (d < 0));
    return pair;
}

nq_s64* nq_math_s64_div(nq_s64* n, const nq_s64* d) {
    int64_t num = nq_s64_get(*n), den = nq_s64_get(*d);
    // The fewest shifts after which the rounded divisor fits a signed 32-bit integer.
    int k = 0;
    while (!fits_s32(shift_rounded(den, k)))
        k++;
    if (k > 0) {
        num = shift_rounded(num, k);
        den = shift_rounded(den, k);
    }
    *n = nq_s64_make(num);
    return nq_math_s64_div_s32(n, int32_t(den));
}

namespace {

int32_t scaled_div(const nq_s64* n, const nq_s64* d, int scale) {
    int64_t num = nq_s64_get(*n), den = nq_s64_get(*d);
    int s = redundant_bits(num);
    if (n->hi == 0 || s >= scale) {
        num = int64_t(uint64_t(num) << scale);
    } else {
        num = int64_t(uint64_t(num) << s);
        den = shift_rounded(den, scale - s);
    }
    nq_s64 q = nq_s64_make(num), dd = nq_s64_make(den);
    return int32_t(nq_math_s64_div(&q, &dd)->lo);
}

} // namespace

int32_t nq_math_s64_fixed_div(const nq_s64* n, const nq_s64* d) {
    return scaled_div(n, d, 16);
}

int32_t nq_math_s64_fract_div(const nq_s64* n, const nq_s64* d) {
    return scaled_div(n, d, 30);
}
