// N YUV pixels at once into RGB565 (N = 8, 16 or 32 lanes of 16 bits), giving exactly what
// fbr_yuv_to_565 gives for each.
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
//
// Every helper is inlined into its caller, so that a caller built for a wider instruction set
// (yuv_wide.cpp) gets the lanes in that set's registers.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "ruda/port/types.h"

namespace fbr::lanes {

#define FBR_LANES_INLINE [[gnu::always_inline]] inline

template <int N> struct Lanes {
    using S16 [[gnu::vector_size(2 * N)]] = s16;
    using U16 [[gnu::vector_size(2 * N)]] = u16;
    using U32 [[gnu::vector_size(2 * N)]] = u32;
    using U64 [[gnu::vector_size(2 * N)]] = u64;
    using U8 [[gnu::vector_size(N)]] = u8;
    using U8Half [[gnu::vector_size(N / 2)]] = u8;
};

// The multipliers, read through a pointer the compiler cannot follow: with known constants it
// spells each product as shifts and adds, several times the work of one 16-bit multiply.
struct Multipliers {
    s16 y37, y104, v51, v67, u25, v52, u18, v30, u65, u49;
};
const Multipliers& multipliers();

// The multipliers in every lane.
template <int N> struct Factors {
    typename Lanes<N>::S16 y37, y104, v51, v67, u25, v52, u18, v30, u65, u49;
};

template <int N> FBR_LANES_INLINE Factors<N> factors(const Multipliers& m) {
    using S = typename Lanes<N>::S16;
    return Factors<N>{S{} + m.y37, S{} + m.y104, S{} + m.v51, S{} + m.v67, S{} + m.u25,
                      S{} + m.v52, S{} + m.u18,  S{} + m.v30, S{} + m.u65, S{} + m.u49};
}

// The chroma part of each lane, as the a and b terms above.
template <int N> struct ChromaTerms { typename Lanes<N>::S16 ra, rb, ga, gb, ba, bb; };

template <int N>
FBR_LANES_INLINE ChromaTerms<N> chroma_terms(const Factors<N>& k, typename Lanes<N>::S16 u,
                                             typename Lanes<N>::S16 v) {
    using S = typename Lanes<N>::S16;
    return ChromaTerms<N>{
        v * k.v51 - 7160, v * k.v67,      8707 - u * k.u25 - v * k.v52, S{} - u * k.u18 - v * k.v30,
        u * k.u65 - 8894, S{} - u * k.u49};
}

template <int N>
FBR_LANES_INLINE typename Lanes<N>::S16 clamp_lanes(typename Lanes<N>::S16 v, s16 top) {
    using S = typename Lanes<N>::S16;
    S zero{}, hi = zero + top;
    v = v > zero ? v : zero;
    return v < hi ? v : hi;
}

template <int N>
FBR_LANES_INLINE typename Lanes<N>::U16 rgb565_lanes(const Factors<N>& k, typename Lanes<N>::S16 y,
                                                     const ChromaTerms<N>& c) {
    using S = typename Lanes<N>::S16;
    using U = typename Lanes<N>::U16;
    S y37 = y * k.y37, y104 = y * k.y104;
    // 104 Y + 67 V reaches 43605: an unsigned sum.
    S r = (y37 + c.ra + S((U(y104) + U(c.rb)) >> 8)) >> 8;
    S g = (y37 + y37 + c.ga + ((y104 + c.gb) >> 7)) >> 8;
    S b = (y37 + c.ba + ((y104 + c.bb) >> 8)) >> 8;
    return U(clamp_lanes<N>(r, 31) << 11) | U(clamp_lanes<N>(g, 63) << 5) |
           U(clamp_lanes<N>(b, 31));
}

// Lane i of the result: of each 128-bit segment of Seg elements, the first (Hi: second) half of
// a's and b's elements of that segment, alternately.
template <int Seg, bool Hi, typename V, size_t... I>
FBR_LANES_INLINE V interleave(V a, V b, std::index_sequence<I...>) {
    constexpr int kLanes = int(sizeof...(I));
    return __builtin_shufflevector(
        a, b,
        int((I / Seg) * Seg + (Hi ? Seg / 2 : 0) + (I % Seg) / 2 + ((I % 2) ? kLanes : 0))...);
}

// The layout of 2N luma columns in two vectors of N lanes: the first holds columns
// 16q .. 16q + 7 in its 128-bit segment q, the second 16q + 8 .. 16q + 15. Every step keeps to
// its segment (no instruction set needs lanes to cross segments), and the stores put the
// segments in order.

// N bytes at p, widened (a sample in each lane, in order).
template <int N> FBR_LANES_INLINE typename Lanes<N>::S16 load(const u8* p) {
    typename Lanes<N>::U8 b;
    memcpy(&b, p, N);
    return __builtin_convertvector(b, typename Lanes<N>::S16);
}

// The 2N luma bytes at p, widened into the two vectors of the layout.
template <int N>
FBR_LANES_INLINE void load_luma(const u8* p, typename Lanes<N>::S16* lo,
                                typename Lanes<N>::S16* hi) {
    using Wide [[gnu::vector_size(2 * N)]] = u8;
    Wide b, zero{};
    memcpy(&b, p, 2 * N);
    auto seq = std::make_index_sequence<2 * N>{};
    *lo = typename Lanes<N>::S16(interleave<16, false>(b, zero, seq));
    *hi = typename Lanes<N>::S16(interleave<16, true>(b, zero, seq));
}

// The two vectors of the layout into 2N pixels at out.
template <int N>
FBR_LANES_INLINE void store_pixels(u16* out, typename Lanes<N>::U16 lo, typename Lanes<N>::U16 hi) {
    for (int q = 0; q < N / 8; q++) {
        memcpy(out + 16 * q, reinterpret_cast<const u16*>(&lo) + 8 * q, 16);
        memcpy(out + 16 * q + 8, reinterpret_cast<const u16*>(&hi) + 8 * q, 16);
    }
}

template <int N, bool Hi>
FBR_LANES_INLINE ChromaTerms<N> pairs(const ChromaTerms<N>& a, const ChromaTerms<N>& b) {
    auto seq = std::make_index_sequence<N>{};
    return ChromaTerms<N>{interleave<8, Hi>(a.ra, b.ra, seq), interleave<8, Hi>(a.rb, b.rb, seq),
                          interleave<8, Hi>(a.ga, b.ga, seq), interleave<8, Hi>(a.gb, b.gb, seq),
                          interleave<8, Hi>(a.ba, b.ba, seq), interleave<8, Hi>(a.bb, b.bb, seq)};
}

// The chroma of 2N luma columns in the layout, from the terms c of N samples (sample k in lane
// k) that pairs of columns share.
template <int N> FBR_LANES_INLINE ChromaTerms<N> terms_low(const ChromaTerms<N>& c) {
    return pairs<N, false>(c, c);
}
template <int N> FBR_LANES_INLINE ChromaTerms<N> terms_high(const ChromaTerms<N>& c) {
    return pairs<N, true>(c, c);
}

// The same for columns that start in the middle of a sample (column j takes sample (j + 1) / 2):
// c holds the terms of samples 0 .. N - 1, c1 those of samples 1 .. N.
template <int N>
FBR_LANES_INLINE ChromaTerms<N> odd_terms_low(const ChromaTerms<N>& c, const ChromaTerms<N>& c1) {
    return pairs<N, false>(c, c1);
}
template <int N>
FBR_LANES_INLINE ChromaTerms<N> odd_terms_high(const ChromaTerms<N>& c, const ChromaTerms<N>& c1) {
    return pairs<N, true>(c, c1);
}

// The eight rows of m as columns, within each 128-bit segment (eight 16-bit lanes) on its own.
template <int N> FBR_LANES_INLINE void transpose8(typename Lanes<N>::U16 m[8]) {
    using L = Lanes<N>;
    using U32 = typename L::U32;
    using U64 = typename L::U64;
    using U16 = typename L::U16;
    auto s16 = std::make_index_sequence<N>{};
    auto s32 = std::make_index_sequence<N / 2>{};
    auto s64 = std::make_index_sequence<N / 4>{};
    U32 a[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = U32(interleave<8, false>(m[i], m[i + 1], s16));
        a[i + 1] = U32(interleave<8, true>(m[i], m[i + 1], s16));
    }
    U64 b[8];
    for (int h = 0; h < 8; h += 4) {
        b[h] = U64(interleave<4, false>(a[h], a[h + 2], s32));
        b[h + 1] = U64(interleave<4, true>(a[h], a[h + 2], s32));
        b[h + 2] = U64(interleave<4, false>(a[h + 1], a[h + 3], s32));
        b[h + 3] = U64(interleave<4, true>(a[h + 1], a[h + 3], s32));
    }
    for (int i = 0; i < 4; i++) {
        m[2 * i] = U16(interleave<2, false>(b[i], b[i + 4], s64));
        m[2 * i + 1] = U16(interleave<2, true>(b[i], b[i + 4], s64));
    }
}

} // namespace fbr::lanes
