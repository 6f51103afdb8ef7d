// Sine, cosine and arc sine from the quarter-wave tables: one multiplication and table reads.
#include "browser/framework/agl/utils/nq_math.h"

namespace {

// 1020 / (2 pi) in 16.16: a full turn is 1020 table steps.
constexpr int32_t kStepsPerRadian = 10638986;

inline int32_t sine_entry(uint32_t i) {
    return i <= 254 ? int32_t(kNqSineTable[i]) : 0x10000;
}

} // namespace

int32_t nq_math_sincos(int32_t angle, int32_t* cosine) {
    bool negSin = angle < 0, negCos = false;
    uint32_t mag = angle < 0 ? 0u - uint32_t(angle) : uint32_t(angle);
    if (mag > uint32_t(kFixedTwoPi)) mag %= uint32_t(kFixedTwoPi);
    uint32_t i = uint32_t(nq_math_fixed_mul(int32_t(mag), kStepsPerRadian) + 0x8000) >> 16;
    if (i > 765) {
        negSin = !negSin;
        i = 1020 - i;
    } else if (i > 510) {
        negSin = !negSin;
        negCos = true;
        i -= 510;
    } else if (i > 255) {
        negCos = true;
        i = 510 - i;
    }
    if (cosine) {
        int32_t c = sine_entry(255 - i);
        *cosine = negCos ? -c : c;
    }
    int32_t s = sine_entry(i);
    return negSin ? -s : s;
}

int32_t nq_math_sin(int32_t angle) {
    return nq_math_sincos(angle, nullptr);
}

int32_t nq_math_cos(int32_t angle) {
    int32_t c;
    nq_math_sincos(angle, &c);
    return c;
}

int32_t nq_math_asin(int32_t x) {
    uint32_t mag = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
    if (mag > 0x10000) mag = 0x10000;
    uint32_t k = (mag * 255 + 0x8000) >> 16;
    int32_t a = int32_t(kNqArcSineTable[k]) + (k > 214 ? 0x10000 : 0);
    return x < 0 ? -a : a;
}

int32_t nq_math_acos(int32_t x) {
    return kFixedPi2 - nq_math_asin(x);
}
