// The lane form of the ARGB-over-RGB565 blend. blend565 with weight 0 gives the destination
// back and with weight 255 the source packed (each field's sum is 256 x the kept value plus a
// remainder below 256), so every lane runs the one rule whatever its weight.
#include <cstring>

#include "ruda/grl/fbr/blend_rows.h"
#include "ruda/grl/fbr/pixel.h"
#include "ruda/grl/fbr/row_forms.h"

// Every lane helper is internal and inlined, so wide vectors never cross a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

template <int N> struct Lanes {
    using H [[gnu::vector_size(N * 2)]] = u16;
    using U [[gnu::vector_size(N * 4)]] = u32;
};

template <int N>
[[gnu::always_inline]] inline void blend_lanes(u16* dst, const u32* src, u32 weight) {
    using H = typename Lanes<N>::H;
    using U = typename Lanes<N>::U;
    U s;
    H h;
    memcpy(&s, src, sizeof s);
    memcpy(&h, dst, sizeof h);
    U d = __builtin_convertvector(h, U);
    U a = ((s >> 24) * weight) >> 8;
    U na = 255 - a;
    U rd = ((d >> 8) & 0xF8) | (d >> 13);
    U gd = ((d >> 3) & 0xFC) | ((d >> 9) & 3);
    U bd = ((d << 3) & 0xF8) | ((d >> 2) & 7);
    U tr = a * ((s >> 16) & 0xFF) + na * rd + 255;
    U tg = a * ((s >> 8) & 0xFF) + na * gd + 255;
    U tb = a * (s & 0xFF) + na * bd + 255;
    H out = __builtin_convertvector((tr & 0xF800) | ((tg >> 5) & 0x07E0) | ((tb >> 11) & 0x1F), H);
    memcpy(dst, &out, sizeof out);
}

template <int N>
[[gnu::always_inline]] inline void blend_row(u16* dst, const u32* src, s32 n, u32 alpha) {
    s32 i = 0;
    for (; i + N <= n; i += N)
        blend_lanes<N>(dst + i, src + i, alpha + 1);
    for (; i < n; i++) {
        u32 w = fbr_weight(src[i] >> 24, alpha);
        if (w) dst[i] = u16(w >= 255 ? argb_to_565(src[i]) : blend565(src[i], dst[i], w));
    }
}

using RowFn = void (*)(u16*, const u32*, s32, u32);

constexpr RowForms<RowFn> kForms =
    RowFormsOf<RowFn>::make<blend_row<8>, blend_row<8>, blend_row<16>, true>();

RowFn g_row = nullptr;

} // namespace

void fbr_blend_argb_565_row(u16* dst, const u32* src, s32 n, u32 alpha) {
    row_run(g_row, kForms, dst, src, n, alpha);
}

bool fbr_blend_argb_565_row_by(u32 kind, u16* dst, const u32* src, s32 n, u32 alpha) {
    return row_run_by(kForms, kind, dst, src, n, alpha);
}
