// Arctangent, two-argument arctangent, arcsine and arccosine, all on one kernel: atan(num/den)
// for non-negative num and den in two doubles. The quotient t in [0, 1] is moved next to the
// nearest c = k/8 by atan t = atan c + atan((t - c) / (1 + t c)), and the arctangent of what is
// left (at most 1/16) is the Taylor series.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/math_constants.h"
#include "ruda/lib/math/math_internal.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

namespace {

// atan u = u + u^3 (-1/3 + u^2/5 - ...)
constexpr double kAtanTail[] = {-1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9, -1.0 / 11,
                                1.0 / 13, -1.0 / 15, 1.0 / 17, -1.0 / 19};

constexpr DD kPio2 = {mathconst::pio2_hi, mathconst::pio2_lo};
constexpr DD kPi = {mathconst::pi_hi, mathconst::pi_lo};

// atan t for 0 <= t <= 1.
DD atan_unit(DD t) {
    int k = int(math_rint(8.0 * t.hi));
    DD u = t;
    if (k > 0) {
        double c = k * 0.125;
        DD num = dd_add_d(t, -c);
        DD den = dd_add_d(dd_mul_d(t, c), 1.0);
        u = dd_div(num, den);
    }
    double z = u.hi * u.hi;
    double tail = u.hi * z * horner(kAtanTail, sizeof kAtanTail / sizeof *kAtanTail, z);
    DD r = fast_two_sum(u.hi, tail);
    r.lo += u.lo;
    r = fast_two_sum(r.hi, r.lo);
    if (k == 0) return r;
    return dd_add(DD{mathconst::atan_eighths_hi[k], mathconst::atan_eighths_lo[k]}, r);
}

int exponent_of(double a) { // a finite and non-zero
    u64 b = bits_of(a) & 0x7fffffffffffffffull;
    int field = int(b >> 52);
    if (field) return field - 1023;
    return -1011 - __builtin_clzll(b); // subnormal: 2^-1074 * b
}

// sqrt(1 - a^2) for 0 <= a < 1 in two doubles.
DD sqrt_one_minus_square(double a) {
    DD p = two_prod(a, a);
    DD d = dd_add_d(two_sum(1.0, -p.hi), -p.lo);
    double s = math_sqrt(d.hi);
    DD s2 = two_prod(s, s);
    double lo = ((d.hi - s2.hi) - s2.lo + d.lo) / (2 * s);
    return fast_two_sum(s, lo);
}

} // namespace

DD mathlib::atan_ratio_dd(DD num, DD den) {
    if (den.hi == 0) return kPio2;
    if (num.hi == 0) return {0.0, 0.0};
    if (num.hi <= den.hi) return atan_unit(dd_div(num, den));
    return dd_add(kPio2, dd_neg(atan_unit(dd_div(den, num))));
}

extern "C" {

double math_atan(double x) {
    u32 ix = high_word(x) & 0x7fffffffu;
    if (is_nan(x)) return x + x;
    if (ix >= 0x44100000u) return x < 0 ? -mathconst::pio2_hi : mathconst::pio2_hi; // |x| >= 2^66
    if (ix < 0x3e400000u) return x;                                                // |x| < 2^-27
    double r = dd_round(atan_ratio_dd(DD{math_fabs(x), 0.0}, DD{1.0, 0.0}));
    return x < 0 ? -r : r;
}

double math_atan2(double y, double x) {
    if (is_nan(x) || is_nan(y)) return x + y;
    bool y_negative = high_word(y) & kSignMask, x_negative = high_word(x) & kSignMask;
    double ay = math_fabs(y), ax = math_fabs(x);
    constexpr double inf = __builtin_inf();
    double angle;
    if (ay == 0) {
        angle = x_negative ? kPi.hi : 0.0;
    } else if (ax == 0) {
        angle = kPio2.hi;
    } else if (ay == inf) {
        angle = ax == inf ? (x_negative ? dd_round(dd_mul_d(kPi, 0.75)) : dd_round(dd_mul_d(kPi, 0.25)))
                          : kPio2.hi;
    } else if (ax == inf) {
        angle = x_negative ? kPi.hi : 0.0;
    } else {
        int ey = exponent_of(ay), ex = exponent_of(ax);
        if (ey - ex > 60) {
            angle = kPio2.hi;
        } else if (ex - ey > 60) {
            double q = ay / ax; // atan q = q to within far less than half a unit
            angle = x_negative ? dd_round(dd_add_d(kPi, -q)) : q;
        } else {
            DD a = atan_ratio_dd(DD{math_scalbn(ay, -ex), 0.0}, DD{math_scalbn(ax, -ex), 0.0});
            angle = dd_round(x_negative ? dd_add(kPi, dd_neg(a)) : a);
        }
    }
    return y_negative ? -angle : angle;
}

double math_asin(double x) {
    if (is_nan(x)) return x + x;
    double a = math_fabs(x);
    if (a > 1) return (x - x) / (x - x);
    if (a == 1) return x < 0 ? -kPio2.hi : kPio2.hi;
    if ((high_word(a)) < 0x3e500000u) return x; // |x| < 2^-26
    double r = dd_round(atan_ratio_dd(DD{a, 0.0}, sqrt_one_minus_square(a)));
    return x < 0 ? -r : r;
}

double math_acos(double x) {
    if (is_nan(x)) return x + x;
    double a = math_fabs(x);
    if (a > 1) return (x - x) / (x - x);
    if (x == 1) return 0.0;
    if (x == -1) return kPi.hi;
    if (high_word(a) < 0x3e500000u) return dd_round(dd_add_d(kPio2, -x));
    DD s = sqrt_one_minus_square(a);
    DD r = atan_ratio_dd(s, DD{a, 0.0});
    return dd_round(x < 0 ? dd_add(kPi, dd_neg(r)) : r);
}
}
