// x^y = e^(y log x) with log x in two doubles (about 2^-100 relative), so that the product
// keeps its precision up to the overflow threshold; the special values are Java's.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/math_internal.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

namespace {

constexpr double kInf = __builtin_inf();

// 0: y is not an integer; 1: an odd integer; 2: an even integer (y finite).
int integer_kind(double y) {
    u64 b = bits_of(y) & 0x7fffffffffffffffull;
    if (b == 0) return 2;
    int e = int(b >> 52) - 1023;
    if (e >= 53) return 2;
    if (e < 0) return 0;
    u64 frac = b & 0x000fffffffffffffull;
    u64 below = (1ull << (52 - e)) - 1; // fraction bits below the units place
    if (frac & below) return 0;
    // The units bit: the implicit one when e = 0, else fraction bit 52 - e.
    bool odd = e == 0 ? true : (frac >> (52 - e)) & 1;
    return odd ? 1 : 2;
}

} // namespace

extern "C" double math_pow(double x, double y) {
    double ax = math_fabs(x), ay = math_fabs(y);
    if (y == 0) return 1.0;
    if (is_nan(y) || is_nan(x)) return x + y;
    if (y == 1) return x;
    if (ay == kInf) {
        if (ax == 1) return (y - y) / (y - y); // NaN
        return (ax > 1) == (y > 0) ? kInf : 0.0;
    }
    int kind = integer_kind(y);
    bool negative = high_word(x) & kSignMask;
    if (ax == 0 || ax == kInf) {
        // 0^y and infinity^y: zero or infinity, negative only for a negative x and an odd y.
        bool big = (ax == 0) == (y < 0);
        double r = big ? kInf : 0.0;
        return negative && kind == 1 ? -r : r;
    }
    if (negative && kind == 0) return (x - x) / (x - x); // a negative number to a fraction
    bool negate = negative && kind == 1;
    double r;
    if (ax == 1) {
        r = 1.0;
    } else if (ay >= 0x1p64) {
        // |y log x| exceeds 2^10: overflow or underflow, by the side of 1 and the sign of y.
        r = (ax > 1) == (y > 0) ? kInf : 0.0;
    } else if (y == 0.5) {
        r = math_sqrt(ax);
    } else {
        DD l = log_dd(ax);
        DD z = dd_mul_d(l, y);
        if (z.hi > 710.0) r = kInf;
        else if (z.hi < -746.0) r = 0.0;
        else r = exp_dd(z);
    }
    return negate ? -r : r;
}
