// 16.16 and 2.30 multiplication and division, multiply-then-divide and the length of a vector.
#include "browser/framework/agl/utils/nq_math.h"

namespace {

inline uint32_t magnitude(int32_t v) {
    return v < 0 ? 0u - uint32_t(v) : uint32_t(v);
}

inline int32_t with_sign(uint32_t mag, bool negative) {
    return int32_t(negative ? 0u - mag : mag);
}

} // namespace

int32_t nq_math_fixed_mul(int32_t a, int32_t b) {
    uint32_t ua = magnitude(a), ub = magnitude(b);
    uint32_t ah = ua >> 16, al = ua & 0xFFFF, bh = ub >> 16, bl = ub & 0xFFFF;
    uint32_t mag = ((ah * bh) << 16) + ah * bl + al * bh + ((((al * bl) >> 15) + 1) >> 1);
    return with_sign(mag, (a ^ b) < 0);
}

int32_t nq_math_fixed_div(int32_t a, int32_t b) {
    if (b == 0) return int32_t(0x80000000u);
    bool negative = (a ^ b) < 0;
    uint32_t ua = magnitude(a), ub = magnitude(b);
    if (ua == ub) return with_sign(0x10000, negative);
    uint32_t mag;
    if ((ub & 0xFFFF) == 0) {
        uint32_t whole = ub >> 16;
        mag = (ua + whole / 2) / whole;
    } else if (ua < 0x8000) {
        mag = ((ua << 16) + ub / 2) / ub;
    } else {
        uint64_t dividend = (uint64_t(ua) << 16) + ub / 2;
        if (ua >= ub && dividend / ub > 0x7FFFFFFF) return with_sign(0x7FFFFFFF, negative);
        // The long division of the dividend by |b|; below |b| the quotient is at most 1.0.
        mag = uint32_t(dividend / ub);
    }
    return with_sign(mag, negative);
}

int32_t nq_math_fract_mul(int32_t a, int32_t b) {
    nq_s64 p;
    nq_math_s64_mul(&p, a, b);
    int64_t v = nq_s64_get(p);
    // v + 2^29 cannot overflow: |a * b| <= 2^62.
    return int32_t(uint32_t(uint64_t((v + (int64_t(1) << 29)) >> 30)));
}

int32_t nq_math_fract_div(int32_t a, int32_t b) {
    nq_s64 n = nq_s64_make(int64_t(a) * (int64_t(1) << 30));
    return int32_t(nq_math_s64_div_s32(&n, b)->lo);
}

int32_t nq_math_muldiv(int32_t a, int32_t b, int32_t c) {
    nq_s64 n;
    nq_math_s64_mul(&n, a, b);
    return int32_t(nq_math_s64_div_s32(&n, c)->lo);
}

int32_t nq_math_fixed_length(int32_t x, int32_t y) {
    nq_s64 xx, yy;
    nq_math_s64_mul(&xx, x, x);
    nq_math_s64_mul(&yy, y, y);
    uint32_t lo = xx.lo + yy.lo;
    uint32_t carry = lo < xx.lo ? 1 : 0;
    nq_s64 sum{int32_t(uint32_t(xx.hi) + uint32_t(yy.hi) + carry), lo};
    return int32_t(nq_math_s64_sqrt(&sum));
}
