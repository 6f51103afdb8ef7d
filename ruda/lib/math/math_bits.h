// Inside the math library: the two words of a double, and arithmetic on unevaluated sums of two
// doubles (hi + lo, |lo| at most half a unit of hi) with the exact transformations of Knuth and
// Dekker. They rely on IEEE 754 double arithmetic rounding to nearest, with no fused operations.
#pragma once

#include <cstring>

#include "ruda/port/types.h"

namespace mathlib {

inline u64 bits_of(double x) {
    u64 b;
    memcpy(&b, &x, sizeof b);
    return b;
}
inline double from_bits(u64 b) {
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}
// Most significant word (sign, exponent, top 20 bits of the fraction) and least significant word.
inline u32 high_word(double x) {
    return u32(bits_of(x) >> 32);
}
inline u32 low_word(double x) {
    return u32(bits_of(x));
}
inline double from_words(u32 hi, u32 lo) {
    return from_bits(u64(hi) << 32 | lo);
}

struct DD {
    double hi, lo;
};

// a + b exactly, for |a| >= |b| (or a zero).
inline DD fast_two_sum(double a, double b) {
    double s = a + b;
    return {s, b - (s - a)};
}
inline DD two_sum(double a, double b) {
    double s = a + b;
    double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
// Splits a into two halves of 26 bits each (|a| below 2^995).
inline DD split(double a) {
    double t = 134217729.0 * a; // 2^27 + 1
    double hi = t - (t - a);
    return {hi, a - hi};
}
// a * b exactly (no overflow, no underflow of the low part).
inline DD two_prod(double a, double b) {
    double p = a * b;
    DD x = split(a), y = split(b);
    double err = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, err};
}
inline DD dd_add(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    DD t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return fast_two_sum(s.hi, s.lo);
}
inline DD dd_add_d(DD a, double b) {
    DD s = two_sum(a.hi, b);
    s.lo += a.lo;
    return fast_two_sum(s.hi, s.lo);
}
inline DD dd_neg(DD a) {
    return {-a.hi, -a.lo};
}
inline DD dd_mul(DD a, DD b) {
    DD p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return fast_two_sum(p.hi, p.lo);
}
inline DD dd_mul_d(DD a, double b) {
    DD p = two_prod(a.hi, b);
    p.lo += a.lo * b;
    return fast_two_sum(p.hi, p.lo);
}
inline DD dd_div(DD a, DD b) {
    double q1 = a.hi / b.hi;
    DD r = dd_add(a, dd_neg(dd_mul_d(b, q1)));
    double q2 = r.hi / b.hi;
    r = dd_add(r, dd_neg(dd_mul_d(b, q2)));
    double q3 = r.hi / b.hi;
    DD q = fast_two_sum(q1, q2);
    return dd_add_d(q, q3);
}
inline double dd_round(DD a) {
    return a.hi + a.lo;
}

// Exponent field and sign of a double's high word.
constexpr u32 kExpMask = 0x7ff00000u;
constexpr u32 kSignMask = 0x80000000u;

inline bool is_nan(double x) {
    return (bits_of(x) & 0x7fffffffffffffffull) > 0x7ff0000000000000ull;
}

// Polynomial c[0] + c[1] z + ... + c[n-1] z^(n-1) by Horner's rule.
inline double horner(const double* c, int n, double z) {
    double r = c[n - 1];
    for (int i = n - 2; i >= 0; i--)
        r = r * z + c[i];
    return r;
}

} // namespace mathlib
