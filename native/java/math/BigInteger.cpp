// java.math.BigInteger natives (stack convention): the magnitude loops of the class library's
// big integers. A native that makes an array answers null with OutOfMemoryError pending when it
// cannot be had. Array data is read anew after every allocation, as a collection may move it.
#include "native/java/math/bigint_arrays.h"
#include "native/java/math/magnitude.h"
#include "native/stub_preamble.h"

namespace {

// BigInteger instance words.
enum : u32 { kSignum = 0, kMag = 1, kBitLength = 3 };

// x[0..xlen) * y[0..ylen) into z when it holds xlen + ylen words, else into a new array.
ObjHandle* multiply_to_len(ObjHandle* x, u32 xlen, ObjHandle* y, u32 ylen, ObjHandle* z) {
    u32 zlen = xlen + ylen;
    if (!z || ints_length(z) < zlen) {
        z = new_ints(zlen);
        if (!z) return nullptr;
    }
    mag::multiply(ints(x), xlen, ints(y), ylen, ints(z));
    return z;
}

ObjHandle* square_to_len(ObjHandle* x, u32 len, ObjHandle* z) {
    if (!z || ints_length(z) < 2 * len) {
        z = new_ints(2 * len);
        if (!z) return nullptr;
    }
    mag::square(ints(x), len, ints(z), ints_length(z));
    return z;
}

// The array itself when empty or its element 0 is non-zero, else a new one without the leading
// zero words.
ObjHandle* strip_leading_zeros(ObjHandle* a) {
    u32 n = ints_length(a), keep = 0;
    while (keep < n && ints(a)[keep] == 0)
        keep++;
    if (keep == 0) return a;
    ObjHandle* r = new_ints(n - keep);
    if (!r) return nullptr;
    copy_ints(ints(r), ints(a) + keep, n - keep);
    return r;
}

} // namespace

NATIVE_METHOD("java/math/BigInteger", "add", "([I[I)[I", biginteger_add) {
    ObjHandle* x = native_object(p[0]);
    ObjHandle* y = native_object(p[1]);
    if (ints_length(x) < ints_length(y)) {
        ObjHandle* t = x;
        x = y;
        y = t;
    }
    u32 xlen = ints_length(x), ylen = ints_length(y);
    ObjHandle* sum = new_ints(xlen);
    if (!sum) return native_returnObject(p, nullptr);
    u32 carry = mag::add(ints(x), xlen, ints(y), ylen, ints(sum));
    if (carry) {
        ObjHandle* longer = new_ints(xlen + 1);
        if (!longer) return native_returnObject(p, nullptr);
        copy_ints(ints(longer) + 1, ints(sum), xlen);
        ints(longer)[0] = 1;
        sum = longer;
    }
    return native_returnObject(p, sum);
}

NATIVE_METHOD("java/math/BigInteger", "subtract", "([I[I)[I", biginteger_subtract) {
    ObjHandle* big = native_object(p[0]);
    ObjHandle* little = native_object(p[1]);
    u32 blen = ints_length(big);
    ObjHandle* r = new_ints(blen);
    if (!r) return native_returnObject(p, nullptr);
    mag::subtract(ints(big), blen, ints(little), ints_length(little), ints(r));
    return native_returnObject(p, r);
}

NATIVE_METHOD("java/math/BigInteger", "multiplyToLen", "([II[II[I)[I", biginteger_multiplyToLen) {
    // p[0] is the receiver.
    ObjHandle* r = multiply_to_len(native_object(p[1]), p[2], native_object(p[3]), p[4],
                                   native_object(p[5]));
    return native_returnObject(p, r);
}

NATIVE_METHOD("java/math/BigInteger", "squareToLen", "([II[I)[I", biginteger_squareToLen) {
    return native_returnObject(p, square_to_len(native_object(p[0]), p[1], native_object(p[2])));
}

// base^exponent, the exponent read as unsigned, by squaring and multiplying.
NATIVE_METHOD("java/math/BigInteger", "powMagnitude", "(I[I)[I", biginteger_powMagnitude) {
    u32 exponent = p[0];
    ObjHandle* base = native_object(p[1]);
    ObjHandle* result = new_ints(1);
    if (!result) return native_returnObject(p, nullptr);
    ints(result)[0] = 1;
    while (exponent != 0) {
        if (exponent & 1) {
            ObjHandle* t = multiply_to_len(result, ints_length(result), base, ints_length(base), nullptr);
            if (!t || !(result = strip_leading_zeros(t))) return native_returnObject(p, nullptr);
        }
        exponent >>= 1;
        if (exponent != 0) {
            ObjHandle* t = square_to_len(base, ints_length(base), nullptr);
            if (!t || !(base = strip_leading_zeros(t))) return native_returnObject(p, nullptr);
        }
    }
    return native_returnObject(p, result);
}

NATIVE_METHOD("java/math/BigInteger", "leftShift", "([III)[I", biginteger_leftShift) {
    ObjHandle* a = native_object(p[0]);
    u32 len = p[1], n = p[2];
    u32 n_ints = n >> 5, n_bits = n & 31, high = mag::bit_len(ints(a)[0]);
    if (n <= 32 - high) {
        mag::shift_left_small(ints(a), len, n_bits);
        return native_returnObject(p, a);
    }
    if (n_bits <= 32 - high) {
        ObjHandle* r = new_ints(n_ints + len);
        if (!r) return native_returnObject(p, nullptr);
        copy_ints(ints(r), ints(a), len);
        mag::shift_left_small(ints(r), ints_length(r), n_bits);
        return native_returnObject(p, r);
    }
    ObjHandle* r = new_ints(n_ints + len + 1);
    if (!r) return native_returnObject(p, nullptr);
    copy_ints(ints(r), ints(a), len);
    mag::shift_right_small(ints(r), ints_length(r), 32 - n_bits);
    return native_returnObject(p, r);
}

NATIVE_METHOD("java/math/BigInteger", "primitiveRightShift", "([III)V", biginteger_primitiveRightShift) {
    mag::shift_right_small(ints(native_object(p[0])), p[1], p[2]);
    return p;
}

NATIVE_METHOD("java/math/BigInteger", "primitiveLeftShift", "([III)V", biginteger_primitiveLeftShift) {
    mag::shift_left_small(ints(native_object(p[0])), p[1], p[2]);
    return p;
}

NATIVE_METHOD("java/math/BigInteger", "bitLength", "([II)I", biginteger_bitLengthOf) {
    u32 len = p[1];
    if (len == 0) return native_return(p, 0);
    return native_return(p, (len - 1) * 32 + mag::bit_len(ints(native_object(p[0]))[0]));
}

NATIVE_METHOD("java/math/BigInteger", "montReduce", "([I[III)[I", biginteger_montReduce) {
    ObjHandle* n = native_object(p[0]);
    ObjHandle* mod = native_object(p[1]);
    mag::mont_reduce(ints(n), ints_length(n), ints(mod), p[2], p[3]);
    return native_returnObject(p, n);
}

NATIVE_METHOD("java/math/BigInteger", "intArrayCmpToLen", "([I[II)I", biginteger_intArrayCmpToLen) {
    return native_return(p, u32(mag::compare_to_len(ints(native_object(p[0])), ints(native_object(p[1])), p[2])));
}

NATIVE_METHOD("java/math/BigInteger", "subN", "([I[II)I", biginteger_subN) {
    return native_return(p, u32(mag::sub_n(ints(native_object(p[0])), ints(native_object(p[1])), p[2])));
}

NATIVE_METHOD("java/math/BigInteger", "mulAdd", "([I[IIII)I", biginteger_mulAdd) {
    ObjHandle* out = native_object(p[0]);
    return native_return(p, mag::mul_add(ints(out), ints_length(out), ints(native_object(p[1])), p[2], p[3], p[4]));
}

NATIVE_METHOD("java/math/BigInteger", "addOne", "([IIII)I", biginteger_addOne) {
    ObjHandle* a = native_object(p[0]);
    return native_return(p, mag::add_one(ints(a), ints_length(a), p[1], p[2], p[3]));
}

NATIVE_METHOD("java/math/BigInteger", "bitLength", "()I", biginteger_bitLength) {
    ObjHandle* self = native_object(p[0]);
    s32* f = native_fields<s32>(self);
    if (f[kBitLength] != -1) return native_return(p, u32(f[kBitLength]));
    u32 result = 0;
    if (f[kSignum] != 0) {
        ObjHandle* m = native_object(u32(f[kMag]));
        u32 len = ints_length(m);
        const u32* w = ints(m);
        result = (len - 1) * 32 + mag::bit_len(w[0]);
        if (f[kSignum] < 0) {
            bool power_of_two = mag::bit_cnt(w[0]) == 1;
            for (u32 i = 1; i < len && power_of_two; i++)
                power_of_two = w[i] == 0;
            if (power_of_two) result -= 1;
        }
    }
    f[kBitLength] = s32(result);
    return native_return(p, result);
}

NATIVE_METHOD("java/math/BigInteger", "bitLen", "(I)I", biginteger_bitLen) {
    return native_return(p, mag::bit_len(p[0]));
}

NATIVE_METHOD("java/math/BigInteger", "bitCnt", "(I)I", biginteger_bitCnt) {
    return native_return(p, mag::bit_cnt(p[0]));
}

NATIVE_METHOD("java/math/BigInteger", "intArrayCmp", "([I[I)I", biginteger_intArrayCmp) {
    ObjHandle* a = native_object(p[0]);
    ObjHandle* b = native_object(p[1]);
    return native_return(p, u32(mag::compare(ints(a), ints_length(a), ints(b), ints_length(b))));
}

NATIVE_METHOD("java/math/BigInteger", "trustedStripLeadingZeroInts", "([I)[I", biginteger_trustedStrip) {
    return native_returnObject(p, strip_leading_zeros(native_object(p[0])));
}

// The magnitude of a negative big-endian two's-complement byte array.
NATIVE_METHOD("java/math/BigInteger", "makePositive", "([B)[I", biginteger_makePositiveBytes) {
    ObjHandle* a = native_object(p[0]);
    s32 n = s32(ints_length(a));
    s32 keep = 0, k;
    const s8* bytes = native_fields<s8>(a);
    while (keep < n && bytes[keep] == -1)
        keep++;
    for (k = keep; k < n && bytes[k] == 0; k++) {}
    s32 extra = k == n ? 1 : 0;
    s32 words = (n - keep + extra + 3) / 4;
    ObjHandle* r = new_ints(u32(words));
    if (!r) return native_returnObject(p, nullptr);
    bytes = native_fields<s8>(a);
    u32* out = ints(r);
    s32 b = n - 1;
    for (s32 i = words - 1; i >= 0; i--) {
        u32 w = b >= 0 ? u8(bytes[b]) : 0;
        b--;
        s32 more = b - keep + 1;
        if (more > 3) more = 3;
        if (more < 0) more = 0;
        for (s32 j = 8; j <= 8 * more; j += 8)
            w |= u32(u8(bytes[b--])) << j;
        u32 mask = 0xffffffffu >> (8 * (3 - more));
        out[i] = ~w & mask;
    }
    for (s32 i = words - 1; i >= 0; i--)
        if (++out[i] != 0) break;
    return native_returnObject(p, r);
}

// The magnitude of a negative two's-complement int array.
NATIVE_METHOD("java/math/BigInteger", "makePositive", "([I)[I", biginteger_makePositiveInts) {
    ObjHandle* a = native_object(p[0]);
    u32 n = ints_length(a), keep = 0, j;
    while (keep < n && ints(a)[keep] == 0xffffffffu)
        keep++;
    for (j = keep; j < n && ints(a)[j] == 0; j++) {}
    u32 extra = j == n ? 1 : 0;
    ObjHandle* r = new_ints(n - keep + extra);
    if (!r) return native_returnObject(p, nullptr);
    u32* out = ints(r);
    const u32* in = ints(a);
    for (u32 i = keep; i < n; i++)
        out[i - keep + extra] = ~in[i];
    for (u32 i = n - keep + extra; i-- > 0;)
        if (++out[i] != 0) break;
    return native_returnObject(p, r);
}

NATIVE_METHOD("java/math/BigInteger", "destructiveMulAdd", "([III)V", biginteger_destructiveMulAdd) {
    ObjHandle* x = native_object(p[0]);
    mag::destructive_mul_add(ints(x), ints_length(x), p[1], p[2]);
    return p;
}
