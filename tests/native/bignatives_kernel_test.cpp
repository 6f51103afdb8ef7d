// The big integer natives called directly on a booted VM: their results and their side effects
// on the arrays and objects they are given (array reuse, in-place shifts, the cache word, the
// fields of MutableBigInteger), and the failures they raise.
#include <string>
#include <vector>

#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

#define BIG_NATIVES(X)                                                                              \
    X(biginteger_add) X(biginteger_subtract) X(biginteger_squareToLen) X(biginteger_powMagnitude)  \
    X(biginteger_leftShift) X(biginteger_primitiveLeftShift) X(biginteger_primitiveRightShift)     \
    X(biginteger_bitLength) X(biginteger_bitLen) X(biginteger_bitCnt)                              \
    X(biginteger_makePositiveBytes) X(biginteger_makePositiveInts) X(biginteger_multiplyToLen)     \
    X(biginteger_destructiveMulAdd) X(biginteger_trustedStrip) X(mbi_binaryGcd) X(mbi_binaryGCD)   \
    X(mbi_divide) X(mbi_divideOneWord) X(mbi_leftShift) X(mbi_rightShift) X(mbi_divWord)           \
    X(mbi_primitiveLeftShift) X(mbi_add) X(mbi_subtract) X(mbi_mul)
#define DECLARE(f) u8 f(ObjHandle*, VmMethod*, u32*, ExecEnv*);
extern "C" {
BIG_NATIVES(DECLARE)
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

// Calls a stack native on the argument words; answers the first result word.
u32 call(Native f, std::vector<u32> args) {
    args.push_back(0); // room for a result where a native takes no argument
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

ObjHandle* ints(std::vector<u32> w) {
    ObjHandle* a = gc_newArray(kTypeInt, u32(w.size()));
    KCHECK(a);
    for (size_t i = 0; i < w.size(); i++)
        object_data(a)[i] = w[i];
    return a;
}

ObjHandle* bytes(std::vector<u8> b) {
    ObjHandle* a = gc_newArray(kTypeByte, u32(b.size()));
    KCHECK(a);
    for (size_t i = 0; i < b.size(); i++)
        object_data<u8>(a)[i] = b[i];
    return a;
}

std::string words(u32 array) {
    auto* a = word_ptr<ObjHandle>(array);
    if (!a) return "null";
    std::string s = "{";
    char b[12];
    for (u32 i = 0; i < handle_array_length(a); i++) {
        snprintf(b, sizeof b, "%s%x", i ? " " : "", object_data(a)[i]);
        s += b;
    }
    return s + "}";
}

void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) sim::testing::fail("%s: got %s, want %s", what, got.c_str(), want.c_str());
}
void expect(const char* what, u32 got, u32 want) {
    if (got != want) sim::testing::fail("%s: got %x, want %x", what, got, want);
}

ObjHandle* instance(const char* name) {
    ObjHandle* c = vm_findClass(name, true, true, nullptr, true, nullptr);
    KCHECK(c);
    ObjHandle* o = gc_newObject(c);
    KCHECK(o);
    return o;
}

// A MutableBigInteger over value with intLen and offset.
ObjHandle* mutable_of(std::vector<u32> value, u32 len, u32 offset) {
    ObjHandle* m = instance("java/math/MutableBigInteger");
    object_data(m)[0] = ptr_word(ints(value));
    object_data(m)[1] = len;
    object_data(m)[2] = offset;
    return m;
}

// "{value} len L off O"
std::string state(ObjHandle* m) {
    return words(object_data(m)[0]) + " len " + std::to_string(object_data(m)[1]) + " off " +
           std::to_string(object_data(m)[2]);
}

// The words in use.
std::string number(ObjHandle* m) {
    u32* f = object_data(m);
    std::vector<u32> w;
    for (u32 i = 0; i < f[1]; i++)
        w.push_back(object_data(word_ptr<ObjHandle>(f[0]))[f[2] + i]);
    return words(ptr_word(ints(w)));
}

std::string pending() {
    return vmtest::take_exception();
}

TEST(BigIntegerNatives, WordsAndMagnitudes) {
    vmtest::run([] {
        expect("bitLen(0)", call(biginteger_bitLen, {0}), 0);
        expect("bitLen(top bit)", call(biginteger_bitLen, {0x80000001u}), 32);
        expect("bitLen(5)", call(biginteger_bitLen, {5}), 3);
        expect("bitCnt(-1)", call(biginteger_bitCnt, {0xffffffffu}), 32);
        expect("makePositive {ff}", words(call(biginteger_makePositiveBytes, {ptr_word(bytes({0xff}))})), "{1}");
        expect("makePositive {80}", words(call(biginteger_makePositiveBytes, {ptr_word(bytes({0x80}))})), "{80}");
        expect("makePositive {ff 0 0 0 0}",
               words(call(biginteger_makePositiveBytes, {ptr_word(bytes({0xff, 0, 0, 0, 0}))})), "{1 0}");
        expect("makePositive {fe ff ff ff ff}",
               words(call(biginteger_makePositiveBytes, {ptr_word(bytes({0xfe, 0xff, 0xff, 0xff, 0xff}))})),
               "{1 1}");
        expect("makePositive int {-1}", words(call(biginteger_makePositiveInts, {ptr_word(ints({0xffffffffu}))})), "{1}");
        expect("makePositive int {-1 0}",
               words(call(biginteger_makePositiveInts, {ptr_word(ints({0xffffffffu, 0}))})), "{1 0}");
        expect("add, a carry out of the top",
               words(call(biginteger_add, {ptr_word(ints({0xffffffffu})), ptr_word(ints({1}))})), "{1 0}");
        expect("add, the longer second",
               words(call(biginteger_add, {ptr_word(ints({1})), ptr_word(ints({2, 0xffffffffu}))})), "{3 0}");
        expect("subtract keeps big's length",
               words(call(biginteger_subtract, {ptr_word(ints({1, 0})), ptr_word(ints({1}))})), "{0 ffffffff}");
        expect("trustedStrip drops zero words",
               words(call(biginteger_trustedStrip, {ptr_word(ints({0, 0, 3}))})), "{3}");
        ObjHandle* kept = ints({1, 2});
        expect("trustedStrip keeps a stripped array", call(biginteger_trustedStrip, {ptr_word(kept)}), ptr_word(kept));
        ObjHandle* x = ints({5});
        call(biginteger_destructiveMulAdd, {ptr_word(x), 7, 0xffffffffu});
        expect("destructiveMulAdd drops the top carry", words(ptr_word(x)), "{22}");
    });
}

TEST(BigIntegerNatives, PowerSquareAndShifts) {
    vmtest::run([] {
        expect("power 0", words(call(biginteger_powMagnitude, {0, ptr_word(ints({7}))})), "{1}");
        expect("power 3", words(call(biginteger_powMagnitude, {3, ptr_word(ints({0x10000}))})), "{10000 0}");
        // The exponent is unsigned: 2^31 runs 32 steps (a signed one shifted right never ends).
        expect("power 2^31 of 1", words(call(biginteger_powMagnitude, {0x80000000u, ptr_word(ints({1}))})), "{1}");
        ObjHandle* z = ints({9, 9, 9, 9});
        u32 r = call(biginteger_squareToLen, {ptr_word(ints({0xffffffffu, 0xffffffffu})), 2, ptr_word(z)});
        expect("squareToLen reuses a long enough z", r, ptr_word(z));
        expect("squareToLen of 2^64-1", words(r), "{ffffffff fffffffe 0 1}");
        r = call(biginteger_squareToLen, {ptr_word(ints({3})), 1, ptr_word(ints({7}))});
        expect("squareToLen with a short z", words(r), "{0 9}");
        ObjHandle* mz = ints({9, 9, 9});
        r = call(biginteger_multiplyToLen, {0, ptr_word(ints({2})), 1, ptr_word(ints({3, 4})), 2, ptr_word(mz)});
        expect("multiplyToLen into z", r, ptr_word(mz));
        expect("multiplyToLen", words(r), "{0 6 8}");
        ObjHandle* a = ints({0x12345678u, 0x9abcdef0u});
        call(biginteger_primitiveLeftShift, {ptr_word(a), 2, 0});
        call(biginteger_primitiveRightShift, {ptr_word(a), 2, 0});
        expect("primitive shifts by 0", words(ptr_word(a)), "{12345678 9abcdef0}");
        call(biginteger_primitiveLeftShift, {ptr_word(a), 2, 4});
        expect("primitiveLeftShift by 4 in place", words(ptr_word(a)), "{23456789 abcdef00}");
        call(biginteger_primitiveRightShift, {ptr_word(a), 2, 8});
        expect("primitiveRightShift by 8 in place", words(ptr_word(a)), "{234567 89abcdef}");
        ObjHandle* small = ints({1, 2});
        r = call(biginteger_leftShift, {ptr_word(small), 2, 3});
        expect("leftShift in place answers the array", r, ptr_word(small));
        expect("leftShift in place", words(r), "{8 10}");
        expect("leftShift by words", words(call(biginteger_leftShift, {ptr_word(ints({1, 2})), 2, 33})), "{2 4 0}");
        expect("leftShift past the top", words(call(biginteger_leftShift, {ptr_word(ints({0x80000000u})), 1, 4})), "{8 0}");
    });
}

TEST(BigIntegerNatives, BitLengthCache) {
    vmtest::run([] {
        // -2^32 (magnitude {1 0}) has one bit less than 2^32; the answer stays in word 3.
        for (s32 sign : {-1, 1}) {
            ObjHandle* b = instance("java/math/BigInteger");
            object_data(b)[0] = u32(sign);
            object_data(b)[1] = ptr_word(ints({1, 0}));
            object_data(b)[3] = 0xffffffffu;
            expect("bitLength of +-2^32", call(biginteger_bitLength, {ptr_word(b)}), sign < 0 ? 32 : 33);
            expect("the cache word", object_data(b)[3], sign < 0 ? 32 : 33);
            object_data(b)[3] = 77;
            expect("the cache word answers", call(biginteger_bitLength, {ptr_word(b)}), 77);
        }
    });
}

TEST(MutableBigIntegerNatives, GcdAndDivision) {
    vmtest::run([] {
        ObjHandle* m = mutable_of({0}, 0, 0);
        expect("binaryGcd(0, 7)", call(mbi_binaryGcd, {ptr_word(m), 0, 7}), 7);
        expect("binaryGcd(9, 0)", call(mbi_binaryGcd, {ptr_word(m), 9, 0}), 9);
        expect("binaryGcd(12, 18)", call(mbi_binaryGcd, {ptr_word(m), 12, 18}), 6);
        expect("binaryGcd unsigned", call(mbi_binaryGcd, {ptr_word(m), 0x80000000u, 0xc0000000u}), 0x40000000u);
        u32 g = call(mbi_binaryGCD, {ptr_word(mutable_of({12}, 1, 0)), ptr_word(mutable_of({8}, 1, 0))});
        expect("binaryGCD(12, 8)", number(word_ptr<ObjHandle>(g)), "{4}");
        // A number by itself: quotient 1, remainder 0.
        ObjHandle* q = mutable_of({0}, 0, 0);
        ObjHandle* rem = mutable_of({0}, 0, 0);
        call(mbi_divide, {ptr_word(mutable_of({5, 6}, 2, 0)), ptr_word(mutable_of({5, 6}, 2, 0)), ptr_word(q), ptr_word(rem)});
        expect("divide by itself: quotient", state(q), "{1} len 1 off 0");
        expect("divide by itself: remainder", number(rem), "{}");
        // A smaller dividend: quotient 0, the dividend as remainder.
        q = mutable_of({0}, 0, 0);
        rem = mutable_of({0}, 0, 0);
        call(mbi_divide, {ptr_word(mutable_of({5}, 1, 0)), ptr_word(mutable_of({1, 0}, 2, 0)), ptr_word(q), ptr_word(rem)});
        expect("smaller dividend: quotient", number(q), "{}");
        expect("smaller dividend: remainder", state(rem), "{5} len 1 off 0");
        // A divisor of no words: "/ by zero", quotient and remainder untouched.
        q = mutable_of({7}, 1, 0);
        rem = mutable_of({8}, 1, 0);
        call(mbi_divide, {ptr_word(mutable_of({5}, 1, 0)), ptr_word(mutable_of({0}, 0, 0)), ptr_word(q), ptr_word(rem)});
        expect("divide by zero", pending(), "java/lang/ArithmeticException: / by zero");
        expect("divide by zero leaves the quotient", state(q), "{7} len 1 off 0");
        expect("divide by zero leaves the remainder", state(rem), "{8} len 1 off 0");
        // Algorithm D with a two-word divisor (the values of Python's divmod).
        q = mutable_of({0}, 0, 0);
        rem = mutable_of({0}, 0, 0);
        call(mbi_divide, {ptr_word(mutable_of({0x7fffffffu, 0xffffffffu, 0xffffffffu, 3}, 4, 0)),
                          ptr_word(mutable_of({0x10000, 5}, 2, 0)), ptr_word(q), ptr_word(rem)});
        expect("Algorithm D quotient", number(q), "{7fff fffffffd 80000000}");
        expect("Algorithm D remainder", number(rem), "{b 80000003}");
        // divideOneWord of one word by a larger divisor: quotient 0, the value stays.
        ObjHandle* v = mutable_of({5}, 1, 0);
        q = mutable_of({0}, 0, 0);
        call(mbi_divideOneWord, {ptr_word(v), 9, ptr_word(q)});
        expect("divideOneWord, larger divisor: quotient", number(q), "{}");
        expect("divideOneWord, larger divisor: value", state(v), "{5} len 1 off 0");
        // divWord reads n unsigned: (2^64-1) / (2^32-1) = 2^32+1, whose low word is 1.
        ObjHandle* result = ints({0, 0});
        call(mbi_divWord, {ptr_word(m), ptr_word(result), 0xffffffffu, 0xffffffffu, 0xffffffffu});
        expect("divWord", words(ptr_word(result)), "{1 0}");
    });
}

TEST(MutableBigIntegerNatives, ShiftsAndSums) {
    vmtest::run([] {
        // leftShift with room after the words in use: zero-filled in place, the same array.
        ObjHandle* after = mutable_of({0x80000000u, 1, 9, 9}, 2, 0);
        u32 array = object_data(after)[0];
        call(mbi_leftShift, {ptr_word(after), 32});
        expect("leftShift, room after", state(after), "{80000000 1 0 9} len 3 off 0");
        expect("leftShift, room after, same array", object_data(after)[0], array);
        // With room only before them: the words move to the front, offset 0.
        ObjHandle* front = mutable_of({9, 9, 0x80000000u, 1}, 2, 2);
        call(mbi_leftShift, {ptr_word(front), 32});
        expect("leftShift, room before", state(front), "{80000000 1 0 1} len 3 off 0");
        // No room: a new array.
        ObjHandle* grow = mutable_of({0xf0000000u}, 1, 0);
        call(mbi_leftShift, {ptr_word(grow), 8});
        expect("leftShift, a new array", state(grow), "{f0 0} len 2 off 0");
        call(mbi_rightShift, {ptr_word(grow), 8});
        expect("rightShift back", number(grow), "{f0000000}");
        ObjHandle* w = mutable_of({3, 4}, 2, 0);
        call(mbi_primitiveLeftShift, {ptr_word(w), 0});
        expect("primitiveLeftShift by 0", state(w), "{3 4} len 2 off 0");
        // add with a carry out of the top grows the array by one.
        ObjHandle* s = mutable_of({0xffffffffu}, 1, 0);
        call(mbi_add, {ptr_word(s), ptr_word(mutable_of({1}, 1, 0))});
        expect("add with a carry", state(s), "{1 0} len 2 off 0");
        ObjHandle* d = mutable_of({1, 0}, 2, 0);
        expect("subtract's sign", call(mbi_subtract, {ptr_word(d), ptr_word(mutable_of({1}, 1, 0))}), 1);
        expect("subtract", number(d), "{ffffffff}");
        ObjHandle* z = mutable_of({0}, 0, 0);
        call(mbi_mul, {ptr_word(mutable_of({0x80000000u}, 1, 0)), 4, ptr_word(z)});
        expect("mul with a top carry", state(z), "{2 0} len 2 off 0");
    });
}

} // namespace
