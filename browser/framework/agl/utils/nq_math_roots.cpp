// Square and cube roots, digit by digit: two input bits a step for square roots, three for cube
// roots. Every root rounds down.
#include "browser/framework/agl/utils/nq_math.h"

namespace {

typedef unsigned __int128 u128;

// The floor square root of value, whose bits lie in the low 2 * steps bits.
uint64_t digit_sqrt(u128 value, int steps) {
    u128 root = 0, rem = 0;
    for (int i = steps - 1; i >= 0; i--) {
        rem = (rem << 2) | ((value >> (2 * i)) & 3);
        u128 trial = (root << 2) | 1;
        root <<= 1;
        if (rem >= trial) {
            rem -= trial;
            root |= 1;
        }
    }
    return uint64_t(root);
}

// The floor cube root of value, whose bits lie in the low 3 * groups bits.
uint64_t digit_cbrt(u128 value, int groups) {
    u128 root = 0, rem = 0;
    for (int i = groups - 1; i >= 0; i--) {
        rem = (rem << 3) | ((value >> (3 * i)) & 7);
        root <<= 1;
        u128 trial = 3 * root * (root + 1) + 1;
        if (rem >= trial) {
            rem -= trial;
            root |= 1;
        }
    }
    return uint64_t(root);
}

inline uint64_t magnitude64(int64_t v) {
    return v < 0 ? 0 - uint64_t(v) : uint64_t(v);
}

} // namespace

int32_t nq_math_isqrt(uint32_t n) {
    return int32_t(digit_sqrt(n, 16));
}

int32_t nq_math_fixed_sqrt(uint32_t x) {
    return int32_t(digit_sqrt(u128(x) << 16, 24));
}

int32_t nq_math_fract_sqrt(uint32_t x) {
    return int32_t(digit_sqrt(u128(x) << 30, 31));
}

uint32_t nq_math_s64_sqrt(const nq_s64* pair) {
    return uint32_t(digit_sqrt((u128(uint32_t(pair->hi)) << 32) | pair->lo, 32));
}

int32_t nq_math_icbrt(uint32_t n) {
    return int32_t(digit_cbrt(n, 11));
}

int32_t nq_math_fract_cbrt(int32_t x) {
    uint64_t root = digit_cbrt(u128(magnitude64(x)) << 60, 31);
    return int32_t(x < 0 ? 0u - uint32_t(root) : uint32_t(root));
}

int32_t nq_math_s64_cbrt(const nq_s64* pair) {
    int64_t v = nq_s64_get(*pair);
    // 22 groups cover the magnitude 2^63 of the most negative value as well.
    uint64_t root = digit_cbrt(magnitude64(v), 22);
    return int32_t(v < 0 ? 0u - uint32_t(root) : uint32_t(root));
}
