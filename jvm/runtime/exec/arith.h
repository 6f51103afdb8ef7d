// Java arithmetic on the host processor: the cases where Java defines a result that the
// processor's own instructions do not give (division overflow traps, out-of-range conversions,
// NaN comparisons). Float and double arithmetic itself is plain SSE arithmetic, which rounds as
// IEEE 754 single and double precision do.
#pragma once

#include "ruda/lib/math/mathlib.h"
#include "ruda/port/types.h"

inline s32 java_idiv(s32 a, s32 b) {
    return (b == -1) ? s32(0u - u32(a)) : a / b;
}
inline s32 java_irem(s32 a, s32 b) {
    return (b == -1) ? 0 : a % b;
}
inline s64 java_ldiv(s64 a, s64 b) {
    return (b == -1) ? s64(0ull - u64(a)) : a / b;
}
inline s64 java_lrem(s64 a, s64 b) {
    return (b == -1) ? 0 : a % b;
}

// Conversions to int and long saturate; NaN gives 0.
inline s32 java_d2i(double d) {
    if (d != d) return 0;
    if (d >= 2147483647.0) return 0x7FFFFFFF;
    if (d <= -2147483648.0) return s32(0x80000000u);
    return s32(d);
}
inline s64 java_d2l(double d) {
    if (d != d) return 0;
    if (d >= 9223372036854775807.0) return 0x7FFFFFFFFFFFFFFFll;
    if (d <= -9223372036854775808.0) return s64(0x8000000000000000ull);
    return s64(d);
}

// fcmpl/dcmpl (nan_result -1) and fcmpg/dcmpg (nan_result 1).
template <typename T> inline s32 java_compare(T a, T b, s32 nan_result) {
    if (a < b) return -1;
    if (a > b) return 1;
    if (a == b) return 0;
    return nan_result;
}

// The remainder of truncating division, exact, with the dividend's sign (the math library's
// vm_fmod); frem works on the floats widened to double, where the remainder is exact too.
inline double vm_drem(double a, double b) {
    return vm_fmod(a, b);
}
inline float vm_frem(float a, float b) {
    return float(vm_fmod(a, b));
}
// -1, 0 or 1; a NaN operand gives -1 for fcmpl/dcmpl (0x95/0x97) and 1 otherwise.
s32 vm_compareFloats(float a, float b, u32 opcode);
s32 vm_compareDoubles(double a, double b, u32 opcode);
