// Exponential and natural logarithm. exp: x = k ln2 + r, |r| <= ln2/2, e^r by its Taylor series
// with the leading terms in two doubles, then scaled by 2^k. log: x = 2^k m with m in
// [sqrt(1/2), sqrt(2)), log m = 2 atanh(s) with s = (m - 1) / (m + 1), again the leading terms in
// two doubles. The two-double forms also serve pow.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/math_constants.h"
#include "ruda/lib/math/math_internal.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

namespace {

// e^r = 1 + r + r^2/2 + r^3 (1/3! + r/4! + ...)
constexpr double kExpTail[] = {1 / fact(3),  1 / fact(4),  1 / fact(5),  1 / fact(6),
                               1 / fact(7),  1 / fact(8),  1 / fact(9),  1 / fact(10),
                               1 / fact(11), 1 / fact(12), 1 / fact(13), 1 / fact(14),
                               1 / fact(15), 1 / fact(16)};
// atanh s = s + s^3/3 + s^5/5 + s^7 (1/7 + s^2/9 + ...)
constexpr double kLogTail[] = {1.0 / 7,  1.0 / 9,  1.0 / 11, 1.0 / 13, 1.0 / 15, 1.0 / 17,
                               1.0 / 19, 1.0 / 21, 1.0 / 23, 1.0 / 25, 1.0 / 27, 1.0 / 29,
                               1.0 / 31};

constexpr double kOverflow = 0x1.62e42fefa39efp+9;   // 709.782712893384
constexpr double kUnderflow = -0x1.74910d52d3051p+9; // -745.1332191019411
constexpr double kInvLn2 = 0x1.71547652b82fep+0;

} // namespace

double mathlib::exp_dd(DD z) {
    double fk = math_rint(z.hi * kInvLn2);
    int k = int(fk);
    // z - k ln2: k * ln2_cut is exact, and so is its difference from z.hi.
    DD r = two_sum(z.hi - fk * mathconst::ln2_cut, z.lo);
    DD kr = two_prod(fk, mathconst::ln2_rest_hi);
    kr.lo += fk * mathconst::ln2_rest_lo;
    r = dd_add(r, dd_neg(kr));
    DD r2 = dd_mul(r, r);
    double tail = r2.hi * r.hi * horner(kExpTail, sizeof kExpTail / sizeof *kExpTail, r.hi);
    DD e = dd_add_d(r, 1.0);
    e = dd_add(e, DD{0.5 * r2.hi, 0.5 * r2.lo});
    e = dd_add_d(e, tail);
    return math_scalbn(dd_round(e), k);
}

DD mathlib::log_dd(double x) {
    u32 hx = high_word(x);
    int k = 0;
    if (hx < 0x00100000u) { // subnormal
        x *= 0x1p54;
        k = -54;
        hx = high_word(x);
    }
    k += int(hx >> 20) - 1023;
    u32 mant_high = hx & 0x000fffffu;
    // m in [1, 2) from the fraction; halve it above sqrt(2).
    double m = from_words(mant_high | 0x3ff00000u, low_word(x));
    if (m > 0x1.6a09e667f3bcdp+0) {
        m *= 0.5;
        k += 1;
    }
    double f = m - 1.0; // exact
    DD s = dd_div(DD{f, 0.0}, two_sum(2.0, f));
    DD s2 = dd_mul(s, s);
    DD s3 = dd_mul(s2, s);
    DD s5 = dd_mul(s3, s2);
    DD t3 = dd_div(s3, DD{3.0, 0.0});
    DD t5 = dd_div(s5, DD{5.0, 0.0});
    double z = s2.hi;
    double tail = s5.hi * z * horner(kLogTail, sizeof kLogTail / sizeof *kLogTail, z);
    DD atanh = dd_add(s, t3);
    atanh = dd_add(atanh, t5);
    atanh = dd_add_d(atanh, tail);
    DD lm = {2 * atanh.hi, 2 * atanh.lo};
    if (k == 0) return lm;
    DD kl = two_prod(double(k), mathconst::ln2_hi);
    kl.lo += double(k) * mathconst::ln2_lo;
    return dd_add(fast_two_sum(kl.hi, kl.lo), lm);
}

extern "C" {

double math_exp(double x) {
    if (is_nan(x)) return x + x;
    if (x > kOverflow) return __builtin_inf();
    if (x < kUnderflow) return 0.0;
    if ((high_word(x) & 0x7fffffffu) < 0x3c900000u) return 1.0 + x; // |x| < 2^-54
    return exp_dd(DD{x, 0.0});
}

double math_log(double x) {
    u64 b = bits_of(x);
    if (is_nan(x)) return x + x;
    if ((b & 0x7fffffffffffffffull) == 0) return -__builtin_inf();
    if (b >> 63) return (x - x) / (x - x);
    if (b == 0x7ff0000000000000ull) return x;
    return dd_round(log_dd(x));
}
}
