// Argument reduction by pi/2: x = n*pi/2 + r with |r| about pi/4 at most, r as a sum of two
// doubles. Arguments below 2^19 * pi/2 take pi/2 in four parts (n times each of the first three
// is exact); larger ones multiply the integer significand by the bits of 2/pi that matter, in
// fixed point, keeping the quotient modulo 8 and about 190 bits of its fraction.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/math_constants.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kMediumLimit = 823549.6; // just below 2^19 * pi/2

// Bit i (from 1) of the fraction of 2/pi.
u32 two_over_pi_bits32(int start) {
    // The 32 bits from position start (0-based offset into the fraction), most significant first.
    auto word = [](int w) -> u64 { return w < int(mathconst::two_over_pi_words) ? mathconst::two_over_pi[w] : 0; };
    int w = start >> 5, b = start & 31;
    u64 both = word(w) << 32 | word(w + 1);
    return u32(both >> (32 - b));
}

// A 256-bit unsigned number, least significant word first.
struct Wide {
    u32 w[8];
    bool bit(int i) const { return (w[i >> 5] >> (i & 31)) & 1; }
    // 64 bits from position i upwards (bits above 255 read as 0).
    u64 bits64(int i) const {
        u64 r = 0;
        for (int k = 0; k < 64; k++)
            if (i + k >= 0 && i + k < 256 && bit(i + k)) r |= 1ull << k;
        return r;
    }
    int top_bit() const {
        for (int i = 7; i >= 0; i--)
            if (w[i]) return i * 32 + 31 - __builtin_clz(w[i]);
        return -1;
    }
};

int reduce_large(double x, double* y) {
    u64 b = bits_of(x);
    bool negative = b >> 63;
    u64 m = (b & 0x000fffffffffffffull) | (1ull << 52);
    int e = int((b >> 52) & 0x7ff) - 1075; // x = m * 2^e
    // Bits of 2/pi of weight 2^-i with e - i >= 3 give multiples of 8: start at i0 = e - 2.
    int i0 = e - 2 < 1 ? 1 : e - 2;
    u32 window[6]; // least significant first
    for (int j = 0; j < 6; j++)
        window[5 - j] = two_over_pi_bits32(i0 - 1 + 32 * j);
    Wide p = {};
    u32 mw[2] = {u32(m), u32(m >> 32)};
    for (int i = 0; i < 2; i++) {
        u64 carry = 0;
        for (int j = 0; j < 6; j++) {
            u64 t = u64(mw[i]) * window[j] + p.w[i + j] + carry;
            p.w[i + j] = u32(t);
            carry = t >> 32;
        }
        p.w[i + 6] += u32(carry);
    }
    // x * 2/pi = p / 2^s (mod 8).
    int s = i0 + 191 - e;
    int n = int(p.bit(s)) | int(p.bit(s + 1)) << 1 | int(p.bit(s + 2)) << 2;
    // The fraction: bits 0 .. s-1. At one half or more, take the next n and a negative fraction.
    for (int i = s; i < 256; i++)
        p.w[i >> 5] &= ~(1u << (i & 31));
    bool flip = p.bit(s - 1);
    if (flip) {
        n = (n + 1) & 7;
        // 2^s - f within s bits
        u64 borrow = 0;
        for (int i = 0; i < 8; i++) {
            u64 t = u64(0) - p.w[i] - borrow;
            p.w[i] = u32(t);
            borrow = (t >> 32) & 1;
        }
        for (int i = s; i < 256; i++)
            p.w[i >> 5] &= ~(1u << (i & 31));
    }
    int h = p.top_bit();
    double r_hi = 0, r_lo = 0;
    if (h >= 0) {
        // Top 53 bits exactly, the next 64 rounded: the fraction as a sum of two doubles.
        u64 top = p.bits64(h - 52) & ((1ull << 53) - 1);
        u64 next = p.bits64(h - 116);
        double a = math_scalbn(double(top), h - 52 - s);
        double c = math_scalbn(double(next), h - 116 - s);
        DD f = fast_two_sum(a, c);
        DD r = dd_mul(f, DD{mathconst::pio2_hi, mathconst::pio2_lo});
        r_hi = r.hi;
        r_lo = r.lo;
    }
    if (flip) {
        r_hi = -r_hi;
        r_lo = -r_lo;
    }
    if (negative) {
        r_hi = -r_hi;
        r_lo = -r_lo;
        n = (8 - n) & 7;
    }
    y[0] = r_hi;
    y[1] = r_lo;
    return n;
}

} // namespace

extern "C" int math_rem_pio2(double x, double* y) {
    double ax = math_fabs(x);
    if (!(ax < kMediumLimit)) return reduce_large(x, y);
    double fn = math_rint(ax * kTwoOverPi);
    int n = int(fn);
    // ax - n*p0 is exact (n*p0 is exact and close to ax); the other parts are added in two doubles.
    DD r = two_sum(ax - fn * mathconst::pio2_part[0], -fn * mathconst::pio2_part[1]);
    r = dd_add_d(r, -fn * mathconst::pio2_part[2]);
    r = dd_add(r, dd_neg(two_prod(fn, mathconst::pio2_part[3])));
    if (x < 0) {
        r = dd_neg(r);
        n = -n;
    }
    y[0] = r.hi;
    y[1] = r.lo;
    return n & 7;
}
