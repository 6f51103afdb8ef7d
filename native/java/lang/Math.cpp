// java.lang.Math natives (stack convention, static): the transcendental functions and the
// rounding of the system's math library, round with Java 1.4's float sum, and the integer
// absolute values, maxima and minima. Doubles arrive and leave in two words.
#include "jvm/runtime/exec/arith.h"
#include "native/stub_preamble.h"
#include "ruda/lib/math/mathlib.h"

namespace {

using Unary = double (*)(double);
using Binary = double (*)(double, double);

u32* unary(u32* p, Unary f) {
    return native_returnDouble(p, f(native_double(p)));
}
u32* binary(u32* p, Binary f) {
    return native_returnDouble(p, f(native_double(p), native_double(p + 2)));
}

// -1, 0 or 1 for the longs at a and b: high words signed, low words unsigned.
int compare_longs(const u32* a, const u32* b) {
    s32 ah = s32(a[1]), bh = s32(b[1]);
    if (ah != bh) return ah < bh ? -1 : 1;
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    return 0;
}

u32* return_long_words(u32* p, const u32* words) {
    u32 lo = words[0], hi = words[1];
    p[0] = lo;
    p[1] = hi;
    return p + 2;
}

} // namespace

NATIVE_METHOD("java/lang/Math", "sin", "(D)D", math_sinNative) {
    return unary(p, math_sin);
}
NATIVE_METHOD("java/lang/Math", "cos", "(D)D", math_cosNative) {
    return unary(p, math_cos);
}
NATIVE_METHOD("java/lang/Math", "tan", "(D)D", math_tanNative) {
    return unary(p, math_tan);
}
NATIVE_METHOD("java/lang/Math", "asin", "(D)D", math_asinNative) {
    return unary(p, math_asin);
}
NATIVE_METHOD("java/lang/Math", "acos", "(D)D", math_acosNative) {
    return unary(p, math_acos);
}
NATIVE_METHOD("java/lang/Math", "atan", "(D)D", math_atanNative) {
    return unary(p, math_atan);
}
NATIVE_METHOD("java/lang/Math", "exp", "(D)D", math_expNative) {
    return unary(p, math_exp);
}
NATIVE_METHOD("java/lang/Math", "log", "(D)D", math_logNative) {
    return unary(p, math_log);
}
NATIVE_METHOD("java/lang/Math", "sqrt", "(D)D", math_sqrtNative) {
    return unary(p, math_sqrt);
}
NATIVE_METHOD("java/lang/Math", "ceil", "(D)D", math_ceilNative) {
    return unary(p, math_ceil);
}
NATIVE_METHOD("java/lang/Math", "floor", "(D)D", math_floorNative) {
    return unary(p, math_floor);
}
NATIVE_METHOD("java/lang/Math", "rint", "(D)D", math_rintNative) {
    return unary(p, math_rint);
}
NATIVE_METHOD("java/lang/Math", "IEEEremainder", "(DD)D", math_IEEEremainderNative) {
    return binary(p, math_remainder);
}
// atan2(y, x) in the Java method's argument order.
NATIVE_METHOD("java/lang/Math", "atan2", "(DD)D", math_atan2Native) {
    return binary(p, math_atan2);
}
NATIVE_METHOD("java/lang/Math", "pow", "(DD)D", math_powNative) {
    return binary(p, math_pow);
}

// Java 1.4: the float sum f + 0.5f, widened, floored, then converted as d2i does.
NATIVE_METHOD("java/lang/Math", "round", "(F)I", math_roundFloat) {
    float sum = native_float(p[0]) + 0.5f;
    return native_return(p, u32(java_d2i(math_floor(double(sum)))));
}
NATIVE_METHOD("java/lang/Math", "round", "(D)J", math_roundDouble) {
    return native_returnLong(p, java_d2l(math_floor(native_double(p) + 0.5)));
}

NATIVE_METHOD("java/lang/Math", "abs", "(I)I", math_absInt) {
    // -2147483648 stays itself: the negation is done on the unsigned word.
    u32 a = p[0];
    return native_return(p, s32(a) < 0 ? 0u - a : a);
}
NATIVE_METHOD("java/lang/Math", "abs", "(J)J", math_absLong) {
    u64 a = u64(native_long(p));
    return native_returnLong(p, s64(s64(a) < 0 ? 0ull - a : a));
}
// The sign bit cleared; a NaN keeps its other bits.
NATIVE_METHOD("java/lang/Math", "abs", "(D)D", math_absDouble) {
    return unary(p, math_fabs);
}

NATIVE_METHOD("java/lang/Math", "max", "(II)I", math_maxInt) {
    s32 a = s32(p[0]), b = s32(p[1]);
    return native_return(p, u32(a >= b ? a : b));
}
NATIVE_METHOD("java/lang/Math", "min", "(II)I", math_minInt) {
    s32 a = s32(p[0]), b = s32(p[1]);
    return native_return(p, u32(a <= b ? a : b));
}
NATIVE_METHOD("java/lang/Math", "max", "(JJ)J", math_maxLong) {
    u32 a[2] = {p[0], p[1]}, b[2] = {p[2], p[3]};
    return return_long_words(p, compare_longs(a, b) >= 0 ? a : b);
}
NATIVE_METHOD("java/lang/Math", "min", "(JJ)J", math_minLong) {
    u32 a[2] = {p[0], p[1]}, b[2] = {p[2], p[3]};
    return return_long_words(p, compare_longs(a, b) <= 0 ? a : b);
}
