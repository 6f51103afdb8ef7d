// Inside the math library: the kernels that answer two doubles, for the functions built on them.
#pragma once

#include "ruda/lib/math/math_bits.h"

namespace mathlib {

// sin and cos of y0 + y1 on [-pi/4, pi/4] as two doubles.
DD kernel_sin_dd(double y0, double y1);
DD kernel_cos_dd(double y0, double y1);
// atan(num / den) for num, den >= 0 (not both zero), in [0, pi/2], as two doubles.
DD atan_ratio_dd(DD num, DD den);
// log x for finite x > 0 as two doubles, to about 2^-100 relative.
DD log_dd(double x);
// e^(z.hi + z.lo) for |z| below about 746, assuming no overflow or underflow handling beyond
// the answer's own scaling.
double exp_dd(DD z);

// n!, for the coefficients of the series.
constexpr double fact(int n) {
    double f = 1;
    for (int i = 2; i <= n; i++)
        f *= i;
    return f;
}

} // namespace mathlib
