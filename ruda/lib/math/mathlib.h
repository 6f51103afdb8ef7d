// The system's double-precision math library: every result within one unit in the last place of
// the exact value (sqrt, floor, ceil, rint, remainder and fmod exact), IEEE 754 special values,
// no error reporting. It never calls the host's C math functions.
#pragma once

#include "ruda/port/types.h"

extern "C" {

double math_sin(double x);
double math_cos(double x);
double math_tan(double x);
double math_asin(double x);
double math_acos(double x);
double math_atan(double x);
double math_atan2(double y, double x);
double math_exp(double x);
double math_log(double x);
double math_pow(double x, double y);
double math_sqrt(double x);
double math_remainder(double x, double y);
double math_ceil(double x);
double math_floor(double x);
double math_rint(double x);
double math_fabs(double x);
double math_copysign(double x, double y);
double math_scalbn(double x, int n);

// x - n*y with n the quotient truncated toward zero, exact, with the sign of x.
double vm_fmod(double x, double y);

// x reduced by multiples of pi/2: x = n*pi/2 + (y[0] + y[1]) with |y[0] + y[1]| <= pi/4 (a little
// more for the largest arguments); answers n mod 8 (the quadrant is its low two bits).
int math_rem_pio2(double x, double* y);

// The kernels on [-pi/4, pi/4] for a reduced argument y0 + y1; tan's odd = 1 answers -1/tan.
double math_kernel_sin(double y0, double y1);
double math_kernel_cos(double y0, double y1);
double math_kernel_tan(double y0, double y1, int odd);
}
