// Rounding to integers, absolute value, sign copy and scaling by powers of two: bit work on the
// two words of the double, no floating-point operation except where a NaN must stay quiet.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

namespace {

// The unbiased exponent of |x| (1024 for infinities and NaNs, -1023 for zeros and subnormals).
int exponent_of(u64 b) {
    return int((b >> 52) & 0x7ff) - 1023;
}

enum class Toward { down, up, even };

double round_integral(double x, Toward mode) {
    u64 b = bits_of(x);
    int e = exponent_of(b);
    if (e >= 52) return x; // already integral, or infinite, or NaN
    bool negative = b >> 63;
    if (e < 0) {
        // |x| < 1: the answer is a signed zero or one.
        if ((b & 0x7fffffffffffffffull) == 0) return x;
        u64 sign = b & 0x8000000000000000ull;
        u64 one = 0x3ff0000000000000ull;
        switch (mode) {
        case Toward::down: return from_bits(negative ? sign | one : sign);
        case Toward::up: return from_bits(negative ? sign : one);
        case Toward::even:
            // Above one half (or exactly one half: ties go to the even 0) rounds away from zero.
            if (e == -1 && (b & 0x000fffffffffffffull) != 0) return from_bits(sign | one);
            return from_bits(sign);
        }
    }
    u64 fraction_mask = 0x000fffffffffffffull >> e;
    if ((b & fraction_mask) == 0) return x;
    u64 truncated = b & ~fraction_mask;
    u64 unit = fraction_mask + 1; // one in the last integral place
    bool away = false;
    switch (mode) {
    case Toward::down: away = negative; break;
    case Toward::up: away = !negative; break;
    case Toward::even: {
        u64 half = unit >> 1, rest = b & fraction_mask;
        away = rest > half || (rest == half && (b & unit));
        break;
    }
    }
    // Adding the unit to the magnitude's bits carries into the exponent where it must.
    return from_bits(away ? truncated + unit : truncated);
}

} // namespace

extern "C" {

double math_floor(double x) {
    return round_integral(x, Toward::down);
}
double math_ceil(double x) {
    return round_integral(x, Toward::up);
}
double math_rint(double x) {
    return round_integral(x, Toward::even);
}

double math_fabs(double x) {
    return from_words(high_word(x) & ~kSignMask, low_word(x));
}

double math_copysign(double x, double y) {
    return from_words((high_word(x) & ~kSignMask) | (high_word(y) & kSignMask), low_word(x));
}

double math_scalbn(double x, int n) {
    u64 b = bits_of(x);
    int field = int((b >> 52) & 0x7ff);
    if (field == 0x7ff) return x + x; // infinity, NaN (quiet)
    if ((b & 0x7fffffffffffffffull) == 0) return x;
    u64 sign = b & 0x8000000000000000ull;
    u64 mant = b & 0x000fffffffffffffull;
    int e;
    if (field == 0) { // subnormal: normalise
        int shift = __builtin_clzll(mant) - 11;
        mant = (mant << shift) & 0x000fffffffffffffull;
        e = 1 - shift;
    } else {
        e = field;
    }
    if (n > 4000) n = 4000;
    if (n < -4000) n = -4000;
    e += n;
    if (e >= 0x7ff) return from_bits(sign | 0x7ff0000000000000ull);
    if (e > 0) return from_bits(sign | u64(e) << 52 | mant);
    // Subnormal or zero result: shift the full significand right, rounding to nearest even.
    int shift = 1 - e;
    if (shift > 54) return from_bits(sign);
    u64 full = mant | (1ull << 52);
    u64 kept = full >> shift;
    u64 rest = full & ((1ull << shift) - 1);
    u64 half = 1ull << (shift - 1);
    if (rest > half || (rest == half && (kept & 1))) kept++;
    return from_bits(sign | kept); // a carry into bit 52 makes the smallest normal, as it should
}
}
