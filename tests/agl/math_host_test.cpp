// The engine's arithmetic: the cases its users depend on, in tables. The full comparison with an
// independent model is math_model.py.
#include <gtest/gtest.h>

#include "browser/framework/agl/utils/nq_math.h"

namespace {

struct Case2 {
    int32_t a, b, expected;
};

TEST(AglMath, FixedMulRoundsHalfAwayFromZero) {
    const Case2 cases[] = {
        {0x18000, 0x18000, 0x24000}, {0x8000, 1, 1},   {-0x8000, 1, -1},
        {0x7FFF, 1, 0},              {-0x7FFF, 1, 0},  {0x10000, -0x10000, -0x10000},
        {-0x20000, -0x30000, 0x60000}, {0, INT32_MIN, 0}, {0x10000, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nq_math_fixed_mul(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(AglMath, FixedDivSaturatesAndGivesTheZeroDivisorValue) {
    const Case2 cases[] = {
        {5, 0, INT32_MIN},          {-5, 0, INT32_MIN},          {0, 0, INT32_MIN},
        {-5, 5, -0x10000},          {0x7FFFFFFF, 0x100, 0x7FFFFFFF},
        {-0x7FFFFFFF, 0x100, -0x7FFFFFFF}, {0x10000, 0x30000, 21845},  {1, 0x20000, 1},
        {-1, 0x20000, -1},          {0x30000, 0x20000, 0x18000}, {0x7FFFFFFE, 0x7FFFFFFF, 0x10000},
        {INT32_MIN, 1, -0x7FFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nq_math_fixed_div(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(AglMath, TrigonometryAtTheQuarterTurns) {
    int32_t c = 0;
    EXPECT_EQ(nq_math_sincos(0, &c), 0);
    EXPECT_EQ(c, 0x10000);
    EXPECT_EQ(nq_math_sin(102943), 0x10000);
    EXPECT_EQ(nq_math_sin(-102943), -0x10000);
    EXPECT_EQ(nq_math_cos(102943), 0);
    EXPECT_EQ(nq_math_sincos(411775, &c), 0);
    EXPECT_EQ(c, 0x10000);
    EXPECT_EQ(nq_math_sin(411776), nq_math_sin(1));
    EXPECT_EQ(nq_math_cos(411776), nq_math_cos(1));
    EXPECT_EQ(nq_math_sin(205887), 0); // half a turn
    EXPECT_EQ(nq_math_cos(205887), -0x10000);
    EXPECT_EQ(nq_math_sin(INT32_MIN), -nq_math_sin(int32_t(0x80000000u % 411775)));
    EXPECT_EQ(nq_math_asin(0x10000), 102943);
    EXPECT_EQ(nq_math_asin(0x50000), 102943);
    EXPECT_EQ(nq_math_asin(-0x10000), -102943);
    EXPECT_EQ(nq_math_asin(INT32_MIN), -102943);
    EXPECT_EQ(nq_math_acos(0x10000), 0);
    EXPECT_EQ(nq_math_acos(0), 102943);
}

TEST(AglMath, RootsRoundDown) {
    EXPECT_EQ(nq_math_isqrt(0xFFFFFFFFu), 65535);
    EXPECT_EQ(nq_math_isqrt(0), 0);
    EXPECT_EQ(nq_math_fixed_sqrt(0x40000), 0x20000);
    EXPECT_EQ(nq_math_fixed_sqrt(0x20000), 92681); // sqrt(2) = 1.41421...
    EXPECT_EQ(nq_math_fract_sqrt(0x40000000), 0x40000000);
    EXPECT_EQ(nq_math_icbrt(27), 3);
    EXPECT_EQ(nq_math_icbrt(26), 2);
    EXPECT_EQ(nq_math_icbrt(0xFFFFFFFFu), 1625);
    EXPECT_EQ(nq_math_fract_cbrt(0x40000000), 0x40000000);
    EXPECT_EQ(nq_math_fract_cbrt(-0x8000000), -0x20000000); // cbrt(-1/8) = -1/2
    nq_s64 big = {INT32_MIN, 0}; // -2^63
    EXPECT_EQ(nq_math_s64_cbrt(&big), -2097152);
    nq_s64 all = {-1, 0xFFFFFFFFu}; // 2^64 - 1 as unsigned
    EXPECT_EQ(nq_math_s64_sqrt(&all), 0xFFFFFFFFu);
}

TEST(AglMath, SixtyFourBitDivisionRoundsAndGivesTheExtremes) {
    struct {
        int64_t n;
        int32_t d;
        int64_t expected;
    } cases[] = {
        {7, 2, 4},   {-7, 2, -4},   {7, -2, -4}, {-7, -2, 4},
        {5, 0, nq_s64_get(kNqS64Max)}, {0, 0, nq_s64_get(kNqS64Max)},
        {-5, 0, nq_s64_get(kNqS64Min)}, {INT64_MIN, 1, INT64_MIN}, {INT64_MIN, -1, INT64_MIN},
    };
    for (const auto& c : cases) {
        nq_s64 v = nq_s64_make(c.n);
        EXPECT_EQ(nq_s64_get(*nq_math_s64_div_s32(&v, c.d)), c.expected) << c.n << " / " << c.d;
    }
    EXPECT_EQ(kNqS64Min.hi, int32_t(0x80000001u));
    EXPECT_EQ(kNqS64Min.lo, 0u);
    // A zero divisor: the low word of the extreme of the dividend's sign.
    EXPECT_EQ(nq_math_fract_div(3, 0), -1);
    EXPECT_EQ(nq_math_fract_div(-3, 0), 0);
    EXPECT_EQ(nq_math_muldiv(3, 4, 0), -1);
    EXPECT_EQ(nq_math_muldiv(-3, 4, 0), 0);
}

TEST(AglMath, SixtyFourBitMultiplySaturates) {
    nq_s64 v = nq_s64_make(int64_t(1) << 44);
    EXPECT_EQ(nq_s64_get(*nq_math_s64_mul_s32(&v, 1 << 20)), nq_s64_get(kNqS64Max));
    v = nq_s64_make(int64_t(1) << 44);
    EXPECT_EQ(nq_s64_get(*nq_math_s64_mul_s32(&v, -(1 << 20))), nq_s64_get(kNqS64Min));
    v = nq_s64_make(int64_t(1) << 42); // 2^62 fits
    EXPECT_EQ(nq_s64_get(*nq_math_s64_mul_s32(&v, 1 << 20)), int64_t(1) << 62);
    v = nq_s64_make(INT64_MIN); // -2^63 times 1: its magnitude reaches the sign bit
    EXPECT_EQ(nq_s64_get(*nq_math_s64_mul_s32(&v, 1)), nq_s64_get(kNqS64Min));
    v = nq_s64_make(-(int64_t(1) << 40));
    EXPECT_EQ(nq_s64_get(*nq_math_s64_mul_s32(&v, -(1 << 22))), int64_t(1) << 62);
    nq_s64 p;
    EXPECT_EQ(nq_s64_get(*nq_math_s64_mul(&p, INT32_MIN, INT32_MIN)), int64_t(1) << 62);
    EXPECT_EQ(nq_s64_get(*nq_math_s64_mul(&p, INT32_MIN, INT32_MAX)),
              int64_t(INT32_MIN) * INT32_MAX);
}

TEST(AglMath, SixtyFourBitDivisorThatRoundsPastThirtyOneBits) {
    // 2^32 - 1 rounds to 2^31 after one shift, which is no longer a positive 32-bit divisor:
    // the reduction takes one more shift and the quotient keeps its sign.
    nq_s64 n = nq_s64_make(int64_t(1) << 40), d = nq_s64_make(0xFFFFFFFFll);
    EXPECT_EQ(nq_s64_get(*nq_math_s64_div(&n, &d)), 256);
    n = nq_s64_make(int64_t(3) << 32);
    d = nq_s64_make(int64_t(1) << 32);
    EXPECT_EQ(nq_math_s64_fixed_div(&n, &d), 0x30000);
    EXPECT_EQ(nq_math_s64_fract_div(&n, &d), int32_t(0xC0000000u)); // 3.0 keeps its low bits
}

} // namespace
