// NqS64: a signed 64-bit integer in two words {signed high, unsigned low}, with saturating
// conversions to 32-bit integers, 16.16 numbers and 2.30 fractions. Products, quotients and
// roots are the fixed-point math core's.
#pragma once

#include <cstdint>

class NqS64 {
  public:
    int32_t fHi;
    uint32_t fLo;

    void setZero();
    void setS32(int32_t v);
    void setU32(uint32_t v);
    void set(int32_t hi, uint32_t lo);
    void setProduct(int32_t a, int32_t b); // exact

    bool exceedsS32() const;
    int32_t sign() const;
    static int32_t compare(const NqS64* a, const NqS64* b);
    int32_t toS32() const;   // 0x7FFFFFFF above, 0x80000001 below
    uint32_t toU32() const;  // 0xFFFFFFFF above, 0 when negative
    int32_t toFixed() const; // nearest 16.16 of value / 65536 (low 32 bits)
    int32_t toFract() const; // nearest 2.30 of value / 2^30 (low 32 bits)

    void negate();
    void addS32(int32_t v);
    void addU32(uint32_t v);
    void add(const NqS64* other);
    void sub(const NqS64* other);
    void shiftLeft(int32_t n);
    void shiftRight(int32_t n); // arithmetic
    void shiftRightRound(int32_t n);

    void mulS32(int32_t v);
    void divS32(int32_t v);
    void div(const NqS64* other);
    static int32_t fixedDiv(const NqS64* a, const NqS64* b);
    static int32_t fractDiv(const NqS64* a, const NqS64* b);
    uint32_t sqrt() const;
    int32_t cbrt() const;
};
