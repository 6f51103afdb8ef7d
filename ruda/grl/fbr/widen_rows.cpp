// The lane form of the 565-to-ARGB widening: each lane widens one pixel with the shifts and
// masks of rgb565_to_rgb; a key compares whole lanes and keeps the destination where it matches.
#include "ruda/grl/fbr/widen_rows.h"

#include <cstring>

#include "ruda/grl/fbr/pixel.h"
#include "ruda/grl/fbr/row_forms.h"

// Every lane helper is internal and inlined, so wide vectors never cross a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

template <int N> struct Lanes {
    using H [[gnu::vector_size(N * 2)]] = u16;
    using U [[gnu::vector_size(N * 4)]] = u32;
    using S [[gnu::vector_size(N * 4)]] = s32;
};

template <int N, bool Keyed>
[[gnu::always_inline]] inline void widen_lanes(u32* dst, const u16* src, u32 key) {
    using H = typename Lanes<N>::H;
    using U = typename Lanes<N>::U;
    using S = typename Lanes<N>::S;
    H h;
    memcpy(&h, src, sizeof h);
    U p = __builtin_convertvector(h, U);
    U r = ((p >> 8) & 0xF8) | (p >> 13);
    U g = ((p >> 3) & 0xFC) | ((p >> 9) & 3);
    U b = ((p << 3) & 0xF8) | ((p >> 2) & 7);
    U out = 0xFF000000u | r << 16 | g << 8 | b;
    if constexpr (Keyed) {
        U d;
        memcpy(&d, dst, sizeof d);
        U keep = U(S(p == key));
        out = (keep & d) | (~keep & out);
    }
    memcpy(dst, &out, sizeof out);
}

template <int N>
[[gnu::always_inline]] inline void widen_row(u32* dst, const u16* src, s32 n, u32 key) {
    s32 i = 0;
    if (key > 0xFFFF)
        for (; i + N <= n; i += N)
            widen_lanes<N, false>(dst + i, src + i, key);
    else
        for (; i + N <= n; i += N)
            widen_lanes<N, true>(dst + i, src + i, key);
    for (; i < n; i++)
        if (src[i] != key) dst[i] = 0xFF000000u | rgb565_to_rgb(src[i]);
}

using RowFn = void (*)(u32*, const u16*, s32, u32);

constexpr RowForms<RowFn> kForms =
    RowFormsOf<RowFn>::make<widen_row<8>, widen_row<16>, widen_row<32>, false>();

RowFn g_row = nullptr;

} // namespace

void fbr_565_to_argb_row(u32* dst, const u16* src, s32 n, u32 key) {
    row_run(g_row, kForms, dst, src, n, key);
}

bool fbr_565_to_argb_row_by(u32 kind, u32* dst, const u16* src, s32 n, u32 key) {
    return row_run_by(kForms, kind, dst, src, n, key);
}
