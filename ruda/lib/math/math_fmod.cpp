// The two remainders: vm_fmod (quotient truncated toward zero, the sign of the dividend; the
// VM's drem and frem) and math_remainder (IEEE 754: quotient rounded to nearest even). Both are
// exact, found by shifting and subtracting the significands as integers.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

namespace {

// Significand as an integer and the exponent of its last bit (finite, non-zero |x|).
void unpack(u64 magnitude, u64* mant, int* e) {
    int field = int(magnitude >> 52);
    u64 m = magnitude & 0x000fffffffffffffull;
    if (field == 0) {
        *mant = m;
        *e = -1074;
    } else {
        *mant = m | (1ull << 52);
        *e = field - 1075;
    }
}

// mant * 2^e (mant below 2^53) as a double, exact.
double pack(u64 mant, int e) {
    if (mant == 0) return 0.0;
    int shift = __builtin_clzll(mant) - 11; // bring the top bit to bit 52
    mant <<= shift;
    e -= shift;
    if (e + 1075 >= 1) return from_bits(u64(e + 1075) << 52 | (mant & 0x000fffffffffffffull));
    // Subnormal: a remainder is a multiple of the smaller operand's last place, so no bit is lost.
    return from_bits(mant >> (-1074 - e));
}

// |x| mod |y| for finite x, y with y non-zero, and the low bits of the truncated quotient.
double magnitude_mod(u64 xm, u64 ym, u32* quotient_bits) {
    u64 a, b;
    int ea, eb;
    unpack(xm, &a, &ea);
    unpack(ym, &b, &eb);
    u32 q = 0;
    // Bring both significands to the top so that the loop works on normalised integers.
    int sa = __builtin_clzll(a) - 11, sb = __builtin_clzll(b) - 11;
    a <<= sa;
    ea -= sa;
    b <<= sb;
    eb -= sb;
    if (ea < eb) {
        *quotient_bits = 0;
        return from_bits(xm);
    }
    for (int i = ea - eb; i > 0; i--) {
        if (a >= b) {
            a -= b;
            q |= 1;
        }
        a <<= 1;
        q <<= 1;
    }
    if (a >= b) {
        a -= b;
        q |= 1;
    }
    *quotient_bits = q;
    return pack(a, eb);
}

} // namespace

extern "C" {

double vm_fmod(double x, double y) {
    u64 xb = bits_of(x), yb = bits_of(y);
    u64 xm = xb & 0x7fffffffffffffffull, ym = yb & 0x7fffffffffffffffull;
    if (xm >= 0x7ff0000000000000ull || ym > 0x7ff0000000000000ull || ym == 0)
        return (x * y) / (x * y); // x infinite or NaN, y NaN or zero: NaN
    if (ym == 0x7ff0000000000000ull || xm == 0) return x;
    u32 q;
    double r = magnitude_mod(xm, ym, &q);
    return from_bits(bits_of(r) | (xb & 0x8000000000000000ull));
}

double math_remainder(double x, double y) {
    u64 xb = bits_of(x), yb = bits_of(y);
    u64 xm = xb & 0x7fffffffffffffffull, ym = yb & 0x7fffffffffffffffull;
    if (xm >= 0x7ff0000000000000ull || ym > 0x7ff0000000000000ull || ym == 0)
        return (x * y) / (x * y);
    if (ym == 0x7ff0000000000000ull || xm == 0) return x;
    u32 q;
    double r = magnitude_mod(xm, ym, &q); // 0 <= r < |y|, exact
    double ay = from_bits(ym);
    // Round the quotient to nearest even: take |y| once more when r > |y|/2, or r = |y|/2 with an
    // odd quotient. 2r is exact unless r is near the top of the range, where |y|/2 is compared.
    bool more;
    if (ym >= 0x0020000000000000ull) { // |y| >= 2^-1021: halving is exact
        double half = ay * 0.5;
        more = r > half || (r == half && (q & 1));
    } else {
        double twice = r + r; // r < |y| < 2^-1021: doubling is exact
        more = twice > ay || (twice == ay && (q & 1));
    }
    if (more) r -= ay;
    return from_bits(bits_of(r) ^ (xb & 0x8000000000000000ull));
}
}
