// java.lang.Float, Double and Integer natives (stack convention, static): bit conversions, and
// decimal and radix formatting and parsing of ints. A double's two words are in the host's own
// layout, as are a long's (low word first), so reinterpreting one as the other keeps the words.
#include "jvm/runtime/util/javastring.h"
#include "native/java/lang/chartables.h"
#include "native/java/lang/strings.h"
#include "native/stub_preamble.h"

namespace {

constexpr u64 kCanonicalDoubleNaN = 0x7ff8000000000000ull;
constexpr u32 kCanonicalFloatNaN = 0x7fc00000u;

const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Tens and ones digit of 0 to 99, for two digits at a time.
struct DigitPairs {
    char tens[100], ones[100];
    constexpr DigitPairs() : tens(), ones() {
        for (int i = 0; i < 100; i++) {
            tens[i] = char('0' + i / 10);
            ones[i] = char('0' + i % 10);
        }
    }
};
constexpr DigitPairs kPairs;

bool float_is_nan(u32 bits) {
    return (bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu);
}
bool double_is_nan(u64 bits) {
    return (bits & 0x7ff0000000000000ull) == 0x7ff0000000000000ull &&
           (bits & 0x000fffffffffffffull);
}

u64 double_bits(const u32* p) {
    return u64(p[0]) | u64(p[1]) << 32;
}

ObjHandle* string_of(const char* chars, u32 n) {
    u16 wide[36];
    for (u32 i = 0; i < n; i++)
        wide[i] = u8(chars[i]);
    return vm_newStringFromChars(wide, n);
}

} // namespace

bool vm_isFloatNaN(u32 bits) {
    return float_is_nan(bits);
}
bool vm_isDoubleNaN(const u32* words) {
    return double_is_nan(double_bits(words));
}

ObjHandle* integer_toString(s32 i) {
    if (i == s32(0x80000000)) return vm_newStringFromUtf8("-2147483648");
    char buffer[12];
    u32 at = sizeof buffer;
    u32 value = i < 0 ? u32(-i) : u32(i);
    while (value > 65535) {
        u32 q = value / 100;
        u32 r = value - q * 100;
        buffer[--at] = kPairs.ones[r];
        buffer[--at] = kPairs.tens[r];
        value = q;
    }
    do {
        u32 q = (value * 52429) >> 19; // value / 10 below 65536
        buffer[--at] = char('0' + value - q * 10);
        value = q;
    } while (value);
    if (i < 0) buffer[--at] = '-';
    return string_of(buffer + at, sizeof buffer - at);
}

NATIVE_METHOD("java/lang/Double", "doubleToLongBits", "(D)J", double_doubleToLongBits) {
    u64 bits = double_bits(p);
    return native_returnLong(p, s64(double_is_nan(bits) ? kCanonicalDoubleNaN : bits));
}

NATIVE_METHOD("java/lang/Double", "doubleToRawLongBits", "(D)J", double_doubleToRawLongBits) {
    return native_returnLong(p, s64(double_bits(p)));
}

NATIVE_METHOD("java/lang/Double", "longBitsToDouble", "(J)D", double_longBitsToDouble) {
    return p + 2;
}

NATIVE_METHOD("java/lang/Float", "floatToIntBits", "(F)I", float_floatToIntBits) {
    return native_return(p, float_is_nan(p[0]) ? kCanonicalFloatNaN : p[0]);
}

NATIVE_METHOD("java/lang/Float", "floatToRawIntBits", "(F)I", float_floatToRawIntBits) {
    return p + 1;
}

NATIVE_METHOD("java/lang/Float", "intBitsToFloat", "(I)F", float_intBitsToFloat) {
    return p + 1;
}

NATIVE_METHOD("java/lang/Integer", "toString", "(I)Ljava/lang/String;", integer_toStringNative) {
    return native_returnObject(p, integer_toString(s32(p[0])));
}

NATIVE_METHOD("java/lang/Integer", "toString", "(II)Ljava/lang/String;", integer_toStringRadix) {
    s32 i = s32(p[0]), radix = s32(p[1]);
    if (radix < 2 || radix > 36 || radix == 10) return native_returnObject(p, integer_toString(i));
    char buffer[33];
    u32 at = sizeof buffer;
    s32 value = i < 0 ? i : -i;
    while (value <= -radix) {
        buffer[--at] = kDigits[-(value % radix)];
        value /= radix;
    }
    buffer[--at] = kDigits[-value];
    if (i < 0) buffer[--at] = '-';
    return native_returnObject(p, string_of(buffer + at, sizeof buffer - at));
}

NATIVE_METHOD("java/lang/Integer", "parseInt", "(Ljava/lang/String;I)I", integer_parseInt) {
    const ObjHandle* s = native_object(p[0]);
    s32 radix = s32(p[1]);
    const char* failure = nullptr;
    s32 result = 0;
    if (!s) {
        failure = "null";
    } else if (radix < 2 || radix > 36) {
        failure = "invalid radix";
    } else if (string_count(s) == 0) {
        failure = "invalid string 5";
    } else {
        const u16* c = string_chars(s);
        s32 n = string_count(s), i = 0;
        bool negative = c[0] == '-';
        s32 limit = negative ? s32(0x80000000) : -0x7fffffff;
        if (negative) i++;
        s32 multmin = limit / radix;
        if (i == n) {
            failure = "invalid string 6";
        } else {
            s32 digit = char_digit(c[i++], radix);
            if (digit < 0) failure = "invalid string 1";
            result = -digit;
            while (!failure && i < n) {
                digit = char_digit(c[i++], radix);
                if (digit < 0)
                    failure = "invalid string 2";
                else if (result < multmin)
                    failure = "invalid string 3";
                else if (result * radix < limit + digit)
                    failure = "invalid string 4";
                else
                    result = result * radix - digit;
            }
        }
        if (!failure && !negative) result = -result;
    }
    if (failure) {
        vm_throwNumberFormatException(failure);
        return native_return(p, u32(-1));
    }
    return native_return(p, u32(result));
}
