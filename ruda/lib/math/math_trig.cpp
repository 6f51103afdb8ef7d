// Sine, cosine and tangent: reduction by pi/2 (math_rem_pio2), then the kernels on [-pi/4, pi/4].
// The kernels sum the Taylor series' leading terms in two doubles and the rest in one, so that
// the final rounding is the only error of note.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/math_internal.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

namespace {

// sin y = y - y^3/6 + y^5 (1/5! - z/7! + ...), z = y^2
constexpr double kSinTail[] = {1 / fact(5),  -1 / fact(7),  1 / fact(9),  -1 / fact(11),
                               1 / fact(13), -1 / fact(15), 1 / fact(17), -1 / fact(19),
                               1 / fact(21)};
// cos y = 1 - z/2 + z^2 (1/4! - z/6! + ...)
constexpr double kCosTail[] = {1 / fact(4),  -1 / fact(6),  1 / fact(8),  -1 / fact(10),
                               1 / fact(12), -1 / fact(14), 1 / fact(16), -1 / fact(18),
                               1 / fact(20)};

bool tiny(double y0) {
    return (high_word(y0) & 0x7fffffffu) < 0x3e400000u; // |y0| < 2^-27
}

} // namespace

DD mathlib::kernel_sin_dd(double y0, double y1) {
    if (tiny(y0)) return {y0, y1};
    DD z = two_prod(y0, y0);
    DD y3 = dd_mul_d(z, y0);
    DD third = dd_div(y3, DD{6.0, 0.0});
    double zz = z.hi;
    double tail = y0 * zz * zz * horner(kSinTail, sizeof kSinTail / sizeof *kSinTail, zz);
    // sin(y0 + y1) = sin y0 + y1 cos y0, with cos y0 = 1 - z/2 to the precision y1 needs.
    double correction = y1 - y1 * (0.5 * zz);
    DD s = fast_two_sum(y0, -third.hi);
    s.lo += (-third.lo + tail) + correction;
    return fast_two_sum(s.hi, s.lo);
}

DD mathlib::kernel_cos_dd(double y0, double y1) {
    if (tiny(y0)) return {1.0, -y0 * y1};
    DD z = two_prod(y0, y0);
    double zz = z.hi;
    DD c = two_sum(1.0, -0.5 * z.hi); // 1 - z/2, exactly as two doubles
    c.lo -= 0.5 * z.lo;
    double tail = zz * zz * horner(kCosTail, sizeof kCosTail / sizeof *kCosTail, zz);
    // cos(y0 + y1) = cos y0 - y1 sin y0
    c.lo += tail - y0 * y1;
    return fast_two_sum(c.hi, c.lo);
}

extern "C" {

double math_kernel_sin(double y0, double y1) {
    if (tiny(y0) && y1 == 0) return y0; // keeps the sign of a zero
    return dd_round(kernel_sin_dd(y0, y1));
}

double math_kernel_cos(double y0, double y1) {
    return dd_round(kernel_cos_dd(y0, y1));
}

double math_kernel_tan(double y0, double y1, int odd) {
    if (!odd && tiny(y0) && y1 == 0) return y0;
    DD s = kernel_sin_dd(y0, y1), c = kernel_cos_dd(y0, y1);
    return odd ? -dd_round(dd_div(c, s)) : dd_round(dd_div(s, c));
}

double math_sin(double x) {
    u32 ix = high_word(x) & 0x7fffffffu;
    if (ix <= 0x3fe921fbu) return math_kernel_sin(x, 0.0); // |x| < pi/4 about
    if (ix >= kExpMask) return x - x;                        // infinity, NaN
    double y[2];
    int n = math_rem_pio2(x, y);
    switch (n & 3) {
    case 0: return math_kernel_sin(y[0], y[1]);
    case 1: return math_kernel_cos(y[0], y[1]);
    case 2: return -math_kernel_sin(y[0], y[1]);
    default: return -math_kernel_cos(y[0], y[1]);
    }
}

double math_cos(double x) {
    u32 ix = high_word(x) & 0x7fffffffu;
    if (ix <= 0x3fe921fbu) return math_kernel_cos(x, 0.0);
    if (ix >= kExpMask) return x - x;
    double y[2];
    int n = math_rem_pio2(x, y);
    switch (n & 3) {
    case 0: return math_kernel_cos(y[0], y[1]);
    case 1: return -math_kernel_sin(y[0], y[1]);
    case 2: return -math_kernel_cos(y[0], y[1]);
    default: return math_kernel_sin(y[0], y[1]);
    }
}

double math_tan(double x) {
    u32 ix = high_word(x) & 0x7fffffffu;
    if (ix <= 0x3fe921fbu) return math_kernel_tan(x, 0.0, 0);
    if (ix >= kExpMask) return x - x;
    double y[2];
    int n = math_rem_pio2(x, y);
    return math_kernel_tan(y[0], y[1], n & 1);
}
}
