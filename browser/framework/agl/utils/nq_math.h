// The engine's arithmetic: 16.16 fixed-point numbers and 2.30 fractions, multiply-then-divide
// through a 64-bit intermediate, trigonometry from tables, integer square and cube roots, and
// signed 64-bit values kept as {signed high word, unsigned low word} pairs. No function keeps
// state, allocates, throws or uses floating point.
//
// Unless a function says otherwise it works on the magnitudes, rounds the magnitude of the
// result half up and gives it the sign (sign of a) XOR (sign of b).
#pragma once

#include <cstdint>

typedef int32_t hsGFixed; // 16.16
typedef int32_t hsGFract; // 2.30

constexpr hsGFixed kFixedOne = 0x10000;
constexpr hsGFract kFractOne = 0x40000000;
constexpr hsGFixed kFixedPi2 = 102943;  // a right angle in 16.16 radians
constexpr hsGFixed kFixedTwoPi = 411775; // a full turn

struct nq_s64 {
    int32_t hi;
    uint32_t lo;
};

// The values returned on 64-bit overflow and division by zero.
extern const nq_s64 kNqS64Max; // {0x7FFFFFFF, 0xFFFFFFFF}
extern const nq_s64 kNqS64Min; // {0x80000001, 0}: -0x7FFFFFFF00000000

int32_t nq_math_fixed_mul(int32_t a, int32_t b);
int32_t nq_math_fixed_div(int32_t a, int32_t b);
int32_t nq_math_fract_mul(int32_t a, int32_t b);
int32_t nq_math_fract_div(int32_t a, int32_t b);
int32_t nq_math_muldiv(int32_t a, int32_t b, int32_t c);
int32_t nq_math_fixed_length(int32_t x, int32_t y);

int32_t nq_math_sincos(int32_t angle, int32_t* cosine);
int32_t nq_math_sin(int32_t angle);
int32_t nq_math_cos(int32_t angle);
int32_t nq_math_asin(int32_t x);
int32_t nq_math_acos(int32_t x);

int32_t nq_math_isqrt(uint32_t n);
int32_t nq_math_fixed_sqrt(uint32_t x);
int32_t nq_math_fract_sqrt(uint32_t x);
int32_t nq_math_icbrt(uint32_t n);
int32_t nq_math_fract_cbrt(int32_t x);

nq_s64* nq_math_s64_mul(nq_s64* result, int32_t a, int32_t b);
nq_s64* nq_math_s64_mul_s32(nq_s64* pair, int32_t m);
nq_s64* nq_math_s64_div_s32(nq_s64* pair, int32_t d);
nq_s64* nq_math_s64_div(nq_s64* n, const nq_s64* d);
int32_t nq_math_s64_fixed_div(const nq_s64* n, const nq_s64* d);
int32_t nq_math_s64_fract_div(const nq_s64* n, const nq_s64* d);
uint32_t nq_math_s64_sqrt(const nq_s64* pair);
int32_t nq_math_s64_cbrt(const nq_s64* pair);

// The tables (generated at build time).
extern const uint16_t kNqSineTable[255];   // round(sin(k * pi / 510) * 65536)
extern const uint16_t kNqArcSineTable[256]; // floor(asin(k / 255) * 65536), low 16 bits

// Conversions between a pair and a native value, for the engine's own internals.
inline int64_t nq_s64_get(const nq_s64& v) {
    return int64_t((uint64_t(uint32_t(v.hi)) << 32) | v.lo);
}
inline nq_s64 nq_s64_make(int64_t v) {
    return nq_s64{int32_t(uint32_t(uint64_t(v) >> 32)), uint32_t(uint64_t(v))};
}
