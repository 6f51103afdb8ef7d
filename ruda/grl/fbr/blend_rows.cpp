// The portable and AVX2 forms of blend_argb over rows (the AVX-512 form is blend_wide.cpp). The
// mixes are whole numbers in 16-bit halves, exact as the integer rule's. The last step, x * 256 / (A + 1) rounded down for x <= A, is
//     q = trunc(x * fl(256 / (A + 1)) + 2^-10):
// the two roundings move x * 256 / (A + 1) (below 256) by less than 2^-14, and its fraction is
// either 0 or between 1 / (A + 1) >= 2^-8 and 1 - 2^-8, so adding 2^-10 never carries it across
// a whole number and always lifts an exact quotient above it.
#include "ruda/grl/fbr/blend_rows.h"

#include <cstring>

#include "ruda/grl/fbr/blend_wide.h"
#include "ruda/grl/fbr/pixel.h"
#include "ruda/grl/fbr/row_forms.h"

// Every lane helper is internal and inlined, so wide vectors never cross a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

template <int N> struct Lanes {
    using U [[gnu::vector_size(N * 4)]] = u32;
    using S [[gnu::vector_size(N * 4)]] = s32;
    using F [[gnu::vector_size(N * 4)]] = float;
    using H [[gnu::vector_size(N * 4)]] = u16; // the same words as 16-bit halves
};

// floor(x * 256 / (A + 1)) where x <= A, else 255, in whole-number lanes: the conversion
// truncates. Where x > A the quotient is 256 or more (x >= A + 1), so the least of it and 255 is
// 255, and where x <= A it is below 256, so the least changes nothing that truncation keeps.
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::S
divide(typename Lanes<N>::F x, typename Lanes<N>::F rcp) {
    using S = typename Lanes<N>::S;
    S q = __builtin_convertvector(x * rcp + 1.0f / 1024, S);
    return q > 255 ? S{} + 255 : q;
}

template <int N>
[[gnu::always_inline]] inline void blend_lanes(u32* dst, const u32* src, u32 weight) {
    using L = Lanes<N>;
    using U = typename L::U;
    using H = typename L::H;
    using F = typename L::F;
    using S = typename L::S;
    U s, d;
    memcpy(&s, src, sizeof s);
    memcpy(&d, dst, sizeof d);
    // The mixes in 16-bit halves of each pixel's word (every product and sum stays below 2^16):
    // blue and red in one pair, green and the destination's alpha term in the other. Only the
    // division goes through floats, converted from signed lanes (one instruction each way).
#define to_float(v) __builtin_convertvector(S(v), F)
    U l = U(H(s >> 24) * H(U{} + weight)) >> 8;
    U nl = 255 - l, l2 = l | l << 16, nl2 = nl | nl << 16;
    U rb = U((H(s & 0xFF00FF) * H(l2) + H(d & 0xFF00FF) * H(nl2) + H(U{} + 0xFF00FF)) >> 8);
    // Low half: green's mix; high half: (255 - l) x the destination's alpha, >> 8.
    U ga = U((H((s >> 8) & 0xFF) * H(l) + H((d >> 8) & 0xFF00FF) * H(nl2) + H(U{} + 255)) >> 8);
    U A = l + (ga >> 16);
    F rcp = 256 / (to_float(A) + 1);
#define quotient(x) U(divide<N>(to_float(x), rcp))
    U out = A << 24 | quotient(rb >> 16) << 16 | quotient(ga & 0xFF) << 8 | quotient(rb & 0xFF);
#undef quotient
#undef to_float
    // Weight 255 needs no case of its own: A is 255, each mix (c x 255 + 255) >> 8 is c and
    // its quotient c again, so out is the source. Weight 0 keeps the destination.
    out = S(l) == 0 ? d : out;
    memcpy(dst, &out, sizeof out);
}

[[gnu::always_inline]] inline void blend_tail(u32* dst, const u32* src, s32 n, u32 alpha) {
    for (s32 i = 0; i < n; i++) {
        u32 w = fbr_weight(src[i] >> 24, alpha);
        if (w == 0) continue;
        dst[i] = w >= 255 ? src[i] : blend_argb(src[i], dst[i], w);
    }
}

template <int N>
[[gnu::always_inline]] inline void blend_row(u32* dst, const u32* src, s32 n, u32 alpha) {
    u32 weight = alpha + 1;
    s32 i = 0;
    for (; i + N <= n; i += N)
        blend_lanes<N>(dst + i, src + i, weight);
    blend_tail(dst + i, src + i, n - i, alpha);
}

// The quotient step alone, for the tests: n (a multiple of 16) components x over one A.
template <int N>
[[gnu::always_inline]] inline void divide_row(u32* q, const u32* x, s32 n, u32 A) {
    using L = Lanes<N>;
    using U = typename L::U;
    using F = typename L::F;
    using S = typename L::S;
    F rcp = 256 / (__builtin_convertvector(S{} + s32(A), F) + 1);
    for (s32 i = 0; i + N <= n; i += N) {
        U v;
        memcpy(&v, x + i, sizeof v);
        U out = U(divide<N>(__builtin_convertvector(S(v), F), rcp));
        memcpy(q + i, &out, sizeof out);
    }
}

using RowFn = void (*)(u32*, const u32*, s32, u32);

#if defined(__x86_64__)
#define WIDE_FORM(f) f
#else
#define WIDE_FORM(f) nullptr
#endif

constexpr RowForms<RowFn> kForms =
    RowFormsOf<RowFn>::make_wide<blend_row<8>, blend_row<8>>(WIDE_FORM(fbr_blend_argb_row_512));

RowFn g_row = nullptr;

constexpr auto kDivideForms = RowFormsOf<RowFn>::make_wide<divide_row<8>, divide_row<8>>(
    WIDE_FORM(fbr_blend_lane_divide_512));
#undef WIDE_FORM

} // namespace

void fbr_blend_argb_row(u32* dst, const u32* src, s32 n, u32 alpha) {
    row_run(g_row, kForms, dst, src, n, alpha);
}

bool fbr_blend_argb_row_by(u32 kind, u32* dst, const u32* src, s32 n, u32 alpha) {
    return row_run_by(kForms, kind, dst, src, n, alpha);
}

bool fbr_blend_lane_divide_by(u32 kind, u32* q, const u32* x, s32 n, u32 A) {
    return row_run_by(kDivideForms, kind, q, x, n, A);
}
