// java.math.MutableBigInteger natives (stack convention, instance methods): the number is
// value[offset .. offset+intLen-1], most significant word first, changed in place; a native that
// needs a longer array replaces value with a new one. Division is Knuth's Algorithm D on 32-bit
// words, the binary greatest common divisor his Algorithm B.
#include "native/java/math/bigint_arrays.h"
#include "native/java/math/magnitude.h"
#include "native/java/math/mutable_words.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

using namespace mbi;

NATIVE_METHOD("java/math/MutableBigInteger", "clear", "()V", mbi_clear) {
    clear(native_object(p[0]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "compare", "(Ljava/math/MutableBigInteger;)I", mbi_compare) {
    return native_return(p, u32(compare(native_object(p[0]), native_object(p[1]))));
}

NATIVE_METHOD("java/math/MutableBigInteger", "getLowestSetBit", "()I", mbi_getLowestSetBit) {
    return native_return(p, u32(lowest_set_bit(native_object(p[0]))));
}

NATIVE_METHOD("java/math/MutableBigInteger", "normalize", "()V", mbi_normalize) {
    normalize(native_object(p[0]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "copyValue", "(Ljava/math/MutableBigInteger;)V", mbi_copyValue) {
    copy_value(native_object(p[0]), native_object(p[1]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "rightShift", "(I)V", mbi_rightShift) {
    right_shift(native_object(p[0]), p[1]);
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "leftShift", "(I)V", mbi_leftShift) {
    left_shift(native_object(p[0]), p[1]);
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "divadd", "([I[II)I", mbi_divadd) {
    ObjHandle* a = native_object(p[1]);
    return native_return(p, divadd(ints(a), ints_length(a), ints(native_object(p[2])), p[3]));
}

NATIVE_METHOD("java/math/MutableBigInteger", "mulsub", "([I[IIII)I", mbi_mulsub) {
    return native_return(p, mulsub(ints(native_object(p[1])), ints(native_object(p[2])), p[3], p[4], p[5]));
}

NATIVE_METHOD("java/math/MutableBigInteger", "primitiveRightShift", "(I)V", mbi_primitiveRightShift) {
    ObjHandle* self = native_object(p[0]);
    mag::shift_right_small(words(self), int_len(self), p[1]);
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "primitiveLeftShift", "(I)V", mbi_primitiveLeftShift) {
    ObjHandle* self = native_object(p[0]);
    mag::shift_left_small(words(self), int_len(self), p[1]);
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "add", "(Ljava/math/MutableBigInteger;)V", mbi_add) {
    add(native_object(p[0]), native_object(p[1]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "subtract", "(Ljava/math/MutableBigInteger;)I", mbi_subtract) {
    return native_return(p, u32(subtract(native_object(p[0]), native_object(p[1]))));
}

NATIVE_METHOD("java/math/MutableBigInteger", "difference", "(Ljava/math/MutableBigInteger;)I", mbi_difference) {
    return native_return(p, u32(difference(native_object(p[0]), native_object(p[1]))));
}

NATIVE_METHOD("java/math/MutableBigInteger", "multiply",
              "(Ljava/math/MutableBigInteger;Ljava/math/MutableBigInteger;)V", mbi_multiply) {
    multiply(native_object(p[0]), native_object(p[1]), native_object(p[2]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "mul", "(ILjava/math/MutableBigInteger;)V", mbi_mul) {
    mul_word(native_object(p[0]), p[1], native_object(p[2]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "divideOneWord", "(ILjava/math/MutableBigInteger;)V",
              mbi_divideOneWord) {
    divide_one_word(native_object(p[0]), p[1], native_object(p[2]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "divide",
              "(Ljava/math/MutableBigInteger;Ljava/math/MutableBigInteger;Ljava/math/MutableBigInteger;)V",
              mbi_divide) {
    divide(native_object(p[0]), native_object(p[1]), native_object(p[2]), native_object(p[3]));
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "divWord", "([IJI)V", mbi_divWord) {
    ObjHandle* result = native_object(p[1]);
    u32 qr[2];
    if (!div_word(u64(native_long(p + 2)), p[4], qr)) {
        vm_throwDivideByZero();
        return p;
    }
    ints(result)[0] = qr[0];
    ints(result)[1] = qr[1];
    return p;
}

NATIVE_METHOD("java/math/MutableBigInteger", "binaryGCD",
              "(Ljava/math/MutableBigInteger;)Ljava/math/MutableBigInteger;", mbi_binaryGCD) {
    return native_returnObject(p, binary_gcd(native_object(p[0]), native_object(p[1])));
}

NATIVE_METHOD("java/math/MutableBigInteger", "binaryGcd", "(II)I", mbi_binaryGcd) {
    // p[0] is the receiver.
    return native_return(p, binary_gcd_words(p[1], p[2]));
}
