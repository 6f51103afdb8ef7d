// The AVX-512 form of blend_argb over rows, with no float step but the reciprocal.
//
// Mixes: the source's and destination's bytes of one component sit side by side, each less 128,
// and one vpmaddubsw with the weights (l, 255 - l) gives l x (Sc - 128) + (255 - l) x (Dc - 128)
// = l x Sc + (255 - l) x Dc - 32640, between -32640 and 32385, so the signed pair sums never
// saturate; adding 32895 gives the rule's mix + 255. Blue and red pair in one word, green and
// the destination's alpha in the other; there the source byte is -128, so that pair gives
// (255 - l) x Da - 32640 and adding 32640 gives (255 - l) x Da. A component c is the mix's high
// byte.
//
// Quotients: floor(c x 256 / (A + 1)) is (c x M) >> 16 with M = floor(2^24 / (A + 1)) + 1.
// The float quotient 2^24 / (A + 1) is off by at most half a unit in its last place, which is
// less than 1 / (A + 1), its fraction's least distance from a whole number, unless A + 1 is a
// power of two, where it is exact: so its truncation is the floor, and M = 2^24 / (A + 1) + e
// with 0 < e <= 1. Then (c x M) / 2^16 exceeds c x 256 / (A + 1) by c x e / 2^16 <= 255 / 65536,
// below 1 / 256 <= 1 / (A + 1), the least distance of that quotient's fraction from the next
// whole number: the floor is exact for every c <= A, and for c > A the quotient is 256 or more,
// so its least with 255 gives the rule's 255. In 16-bit halves (c x M) >> 16 is
// c x Mh + ((c x Ml) >> 16) for M's high and low halves Mh (at most 256) and Ml; the sum stays
// below 2^16.
#include "ruda/grl/fbr/blend_wide.h"

#if defined(__x86_64__)
#include <immintrin.h>

// The compiler's intrinsics start some results from a deliberately undefined vector.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define WIDE [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline

namespace {

// vpshufb controls (each 128-bit segment holds four pixels; 0x80 gives a 0 byte).
struct Shuffles {
    alignas(64) u8 alpha4[64]; // each pixel's byte 3 into all four of its bytes
    alignas(64) u8 low4[64];   // each pixel's byte 0 into all four
    alignas(64) u8 green[64];  // byte 1 into byte 0, the other three 0
    alignas(64) u8 high2[64];  // bytes 2 and 3 into bytes 0-1 and 2-3
    alignas(64) u8 low2[64];   // bytes 0 and 1 into bytes 0-1 and 2-3
};

constexpr Shuffles make_shuffles() {
    Shuffles t{};
    for (int i = 0; i < 64; i++) {
        int p = i & ~3 & 15, b = i & 3;
        t.alpha4[i] = u8(p + 3);
        t.low4[i] = u8(p);
        t.green[i] = b == 0 ? u8(p + 1) : 0x80;
        t.high2[i] = u8(p + 2 + (b & 1));
        t.low2[i] = u8(p + (b & 1));
    }
    return t;
}

constexpr Shuffles kShuffles = make_shuffles();

WIDE __m512i shuffle(__m512i v, const u8* control) {
    return _mm512_shuffle_epi8(v, _mm512_load_si512(control));
}

// M = floor(2^24 / (A + 1)) + 1 of each pixel's A, its high half in both halves of *mh and its
// low half in both halves of *ml.
WIDE void reciprocal(__m512i A, __m512i* mh, __m512i* ml) {
    const __m512i one = _mm512_set1_epi32(1);
    __m512 f = _mm512_div_ps(_mm512_set1_ps(16777216.0f),
                             _mm512_cvtepi32_ps(_mm512_add_epi32(A, one)));
    __m512i M = _mm512_add_epi32(_mm512_cvttps_epi32(f), one);
    *mh = shuffle(M, kShuffles.high2);
    *ml = shuffle(M, kShuffles.low2);
}

// The least of c x M >> 16 and 255 in each 16-bit half.
WIDE __m512i quotient(__m512i c, __m512i mh, __m512i ml) {
    __m512i q = _mm512_add_epi16(_mm512_mullo_epi16(c, mh), _mm512_mulhi_epu16(c, ml));
    return _mm512_min_epu16(q, _mm512_set1_epi16(255));
}

// Sixteen pixels: s over d, stored where live and the weight is not 0. Full: the renderer's
// alpha is 255, so each weight is the source alpha itself.
template <bool Full>
WIDE void blend16(u32* dst, __m512i s, __m512i d, u32 weight, __mmask16 live) {
    const __m512i bias = _mm512_set1_epi32(s32(0x80808080u));
    const __m512i even = _mm512_set1_epi32(0x00FF00FF);
    __m512i l, w;
    if constexpr (Full) {
        l = _mm512_srli_epi32(s, 24);
        w = shuffle(s, kShuffles.alpha4);
    } else {
        l = _mm512_srli_epi32(
            _mm512_mullo_epi16(_mm512_srli_epi32(s, 24), _mm512_set1_epi32(s32(weight))), 8);
        w = shuffle(l, kShuffles.low4);
    }
    w = _mm512_xor_si512(w, _mm512_set1_epi32(s32(0xFF00FF00u))); // l, 255 - l, l, 255 - l
    // (s & 0xFFFFFF) ^ bias: the source's components less 128, its alpha byte -128.
    __m512i sb = _mm512_ternarylogic_epi32(s, _mm512_set1_epi32(0x00FFFFFF), bias, 0x6A);
    __m512i db = _mm512_xor_si512(d, bias);
    // Bytes Sb Db Sr Dr, and Sg Dg -128 Da (selects: even bytes from the first operand).
    __m512i prb = _mm512_ternarylogic_epi32(sb, _mm512_slli_epi32(db, 8), even, 0xE4);
    __m512i pga = _mm512_ternarylogic_epi32(_mm512_srli_epi32(sb, 8), db, even, 0xE4);
    __m512i mrb = _mm512_add_epi16(_mm512_maddubs_epi16(w, prb), _mm512_set1_epi16(0x807F));
    __m512i mga = _mm512_add_epi16(_mm512_maddubs_epi16(w, pga),
                                   _mm512_set1_epi32(s32(0x7F80807Fu)));
    __m512i A = _mm512_add_epi32(l, _mm512_srli_epi32(mga, 24));
    __m512i mh, ml;
    reciprocal(A, &mh, &ml);
    __m512i qrb = quotient(_mm512_srli_epi16(mrb, 8), mh, ml);
    __m512i qg = quotient(shuffle(mga, kShuffles.green), mh, ml);
    __m512i out = _mm512_ternarylogic_epi32(qrb, _mm512_slli_epi32(qg, 8),
                                            _mm512_slli_epi32(A, 24), 0xFE);
    _mm512_mask_storeu_epi32(dst, live & _mm512_test_epi32_mask(l, l), out);
}

template <bool Full> WIDE void blend_row(u32* dst, const u32* src, s32 n, u32 weight) {
    s32 i = 0;
    for (; i + 16 <= n; i += 16)
        blend16<Full>(dst + i, _mm512_loadu_si512(src + i), _mm512_loadu_si512(dst + i), weight,
                      0xFFFF);
    if (i >= n) return;
    // The last 1-15 pixels through masked lanes (masked loads touch nothing beyond the row).
    __mmask16 live = __mmask16((1u << (n - i)) - 1);
    blend16<Full>(dst + i, _mm512_maskz_loadu_epi32(live, src + i),
                  _mm512_maskz_loadu_epi32(live, dst + i), weight, live);
}

} // namespace

// Each wide routine clears the vector registers' upper halves before it returns (left dirty,
// they slow down the SSE code that runs after it).
[[gnu::target("avx512f,avx512bw")]] void fbr_blend_argb_row_512(u32* dst, const u32* src, s32 n,
                                                                 u32 alpha) {
    if (alpha == 255)
        blend_row<true>(dst, src, n, 256);
    else
        blend_row<false>(dst, src, n, alpha + 1);
    __builtin_ia32_vzeroupper();
}

[[gnu::target("avx512f,avx512bw")]] void fbr_blend_lane_divide_512(u32* q, const u32* x, s32 n,
                                                                    u32 A) {
    __m512i mh, ml;
    reciprocal(_mm512_set1_epi32(s32(A)), &mh, &ml);
    for (s32 i = 0; i + 16 <= n; i += 16)
        _mm512_storeu_si512(q + i, quotient(_mm512_loadu_si512(x + i), mh, ml));
    __builtin_ia32_vzeroupper();
}
#endif
