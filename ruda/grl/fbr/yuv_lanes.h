// Eight YUV pixels at once into RGB565, giving exactly what fbr_yuv_to_565 gives for each.
//
// fbr_yuv_to_565 takes, per component, clamp(floor((9576 Y + c) / 2^k)) with the chroma part c
// and k = 16 (red, blue) or 15 (green). Each product is split so that every step fits 16 bits:
// with 9576 = 256 * 37 + 104 and the chroma coefficient written the same way,
//     9576 Y + c = 256 * (37 Y + a) + (104 Y + b)
// and, a and b being whole numbers, floor of that over 2^16 equals
//     (37 Y + a + floor((104 Y + b) / 256)) >> 8.
// Green divides by 2^15 = 128 * 256 the same way (74 Y and 104 Y over 128). The constant terms
// are multiples of 256 (of 128 for green) and go into a. Clamping the shifted value to 0..31
// (0..63) is the same as clamping the sum to 0..0x1FFFFF first.
#pragma once

#include <cstring>

#include "ruda/port/types.h"

namespace fbr::lanes {

using S16x8 = s16 __attribute__((vector_size(16)));
using U16x8 = u16 __attribute__((vector_size(16)));
using U8x8 = u8 __attribute__((vector_size(8)));

// The multipliers, read through a pointer the compiler cannot follow: with known constants it
// spells each product as shifts and adds, several times the work of one 16-bit multiply.
struct Multipliers {
    S16x8 y37, y104, v51, v67, u25, v52, u18, v30, u65, u49;
};
const Multipliers& multipliers();

// The chroma part of each lane, as the a and b terms above.
struct ChromaTerms {
    S16x8 ra, rb, ga, gb, ba, bb;
};

inline ChromaTerms chroma_terms(const Multipliers& k, S16x8 u, S16x8 v) {
    return ChromaTerms{v * k.v51 - 7160,
                       v * k.v67,
                       8707 - u * k.u25 - v * k.v52,
                       S16x8{} - u * k.u18 - v * k.v30,
                       u * k.u65 - 8894,
                       S16x8{} - u * k.u49};
}

inline S16x8 clamp_lanes(S16x8 v, s16 top) {
    S16x8 zero{}, hi = zero + top;
    v = v > zero ? v : zero;
    return v < hi ? v : hi;
}

inline U16x8 rgb565_lanes(const Multipliers& k, S16x8 y, const ChromaTerms& c) {
    S16x8 y37 = y * k.y37, y104 = y * k.y104;
    // 104 Y + 67 V reaches 43605: an unsigned sum.
    S16x8 r = (y37 + c.ra + S16x8((U16x8(y104) + U16x8(c.rb)) >> 8)) >> 8;
    S16x8 g = (y37 + y37 + c.ga + ((y104 + c.gb) >> 7)) >> 8;
    S16x8 b = (y37 + c.ba + ((y104 + c.bb) >> 8)) >> 8;
    return U16x8(clamp_lanes(r, 31) << 11) | U16x8(clamp_lanes(g, 63) << 5) |
           U16x8(clamp_lanes(b, 31));
}

inline S16x8 load8(const u8* p) {
    U8x8 b;
    memcpy(&b, p, 8);
    return __builtin_convertvector(b, S16x8);
}

inline S16x8 pairs_low(S16x8 c) {
    return __builtin_shufflevector(c, c, 0, 0, 1, 1, 2, 2, 3, 3);
}
inline S16x8 pairs_high(S16x8 c) {
    return __builtin_shufflevector(c, c, 4, 4, 5, 5, 6, 6, 7, 7);
}

// The terms of samples 0-3 (4-7) of c, each twice: the chroma of eight luma columns.
inline ChromaTerms terms_low(const ChromaTerms& c) {
    return ChromaTerms{pairs_low(c.ra), pairs_low(c.rb), pairs_low(c.ga),
                       pairs_low(c.gb), pairs_low(c.ba), pairs_low(c.bb)};
}
inline ChromaTerms terms_high(const ChromaTerms& c) {
    return ChromaTerms{pairs_high(c.ra), pairs_high(c.rb), pairs_high(c.ga),
                       pairs_high(c.gb), pairs_high(c.ba), pairs_high(c.bb)};
}

// The chroma of eight luma columns c .. c + 7 whose samples are c / 2: the four samples at p
// for an even c, the five at p for an odd one (the first for one column). Reads only those.
template <bool Odd> inline S16x8 chroma_run(const u8* p) {
    u32 four;
    memcpy(&four, p, 4);
    u64 w = four;
    if (Odd) w |= u64(p[4]) << 32;
    U8x8 b;
    memcpy(&b, &w, 8);
    S16x8 c = __builtin_convertvector(b, S16x8);
    if (Odd) return __builtin_shufflevector(c, c, 0, 1, 1, 2, 2, 3, 3, 4);
    return pairs_low(c);
}

// Sixteen pixels of one row, or of each of rows rows, whose pairs share a chroma sample: luma
// y[0..15] (the second row's at y2), chroma u[0..7] and v[0..7].
inline void row16(const Multipliers& k, const u8* y, const u8* y2, const u8* u, const u8* v,
                  u16* out, u16* out2, int rows) {
    ChromaTerms c = chroma_terms(k, load8(u), load8(v));
    ChromaTerms lo = terms_low(c), hi = terms_high(c);
    for (int i = 0; i < rows; i++, y = y2, out = out2) {
        U16x8 a = rgb565_lanes(k, load8(y), lo), b = rgb565_lanes(k, load8(y + 8), hi);
        memcpy(out, &a, 16);
        memcpy(out + 8, &b, 16);
    }
}

// The eight rows of m as columns.
inline void transpose8(U16x8 m[8]) {
    using U32x4 = u32 __attribute__((vector_size(16)));
    using U64x2 = u64 __attribute__((vector_size(16)));
    U32x4 a[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = U32x4(__builtin_shufflevector(m[i], m[i + 1], 0, 8, 1, 9, 2, 10, 3, 11));
        a[i + 1] = U32x4(__builtin_shufflevector(m[i], m[i + 1], 4, 12, 5, 13, 6, 14, 7, 15));
    }
    U64x2 b[8];
    for (int h = 0; h < 8; h += 4) {
        b[h] = U64x2(__builtin_shufflevector(a[h], a[h + 2], 0, 4, 1, 5));
        b[h + 1] = U64x2(__builtin_shufflevector(a[h], a[h + 2], 2, 6, 3, 7));
        b[h + 2] = U64x2(__builtin_shufflevector(a[h + 1], a[h + 3], 0, 4, 1, 5));
        b[h + 3] = U64x2(__builtin_shufflevector(a[h + 1], a[h + 3], 2, 6, 3, 7));
    }
    for (int i = 0; i < 4; i++) {
        m[2 * i] = U16x8(__builtin_shufflevector(b[i], b[i + 4], 0, 2));
        m[2 * i + 1] = U16x8(__builtin_shufflevector(b[i], b[i + 4], 1, 3));
    }
}

} // namespace fbr::lanes
