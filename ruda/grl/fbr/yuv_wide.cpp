// The vector forms of the YUV 4:2:0 blitter. Each form's rows are one function built for its
// instruction set, with every lane helper inlined into it; rows and blocks too short for its
// lanes go to the narrower steps, and what no step takes to the pixel pairs.
#include "ruda/grl/fbr/yuv_wide.h"

// Every lane helper is internal and inlined, so wide vectors never cross a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/fbr/yuv_lanes.h"

using namespace fbr;
using namespace fbr::lanes;

namespace {

// The chroma sample shared by a pair whose first pixel reads luma (ix, iy) of a full-size picture.
FBR_LANES_INLINE s64 chroma_index(s32 ix, s32 iy, s32 scan) {
    return (s64(ix) + s64(scan) * (iy / 2)) / 2;
}

// 2N pixels of one row, or of each of rows rows, whose pairs share a chroma sample: luma
// y[0 .. 2N - 1] (the second row's at y2), chroma u[0 .. N - 1] and v[0 .. N - 1].
template <int N>
FBR_LANES_INLINE void row_step(const Factors<N>& k, const u8* y, const u8* y2, const u8* u,
                               const u8* v, u16* out, u16* out2, int rows) {
    ChromaTerms<N> c = chroma_terms<N>(k, load<N>(u), load<N>(v));
    ChromaTerms<N> lo = terms_low<N>(c), hi = terms_high<N>(c);
    for (int i = 0; i < rows; i++, y = y2, out = out2) {
        typename Lanes<N>::S16 ya, yb;
        load_luma<N>(y, &ya, &yb);
        store_pixels<N>(out, rgb565_lanes<N>(k, ya, lo), rgb565_lanes<N>(k, yb, hi));
    }
}

// Steps of 2N pixels from i while they fit in n, then the narrower ones (their factors made
// only when one is taken); the next i.
template <int N>
FBR_LANES_INLINE s32 row_steps(const Factors<N>& k, s32 i, s32 n, const u8* Yr, const u8* Yr2,
                               const u8* U, const u8* V, u16* out, u16* out2, int rows) {
    for (; i + 2 * N <= n; i += 2 * N)
        row_step<N>(k, Yr + i, Yr2 + i, U + i / 2, V + i / 2, out + i, out2 + i, rows);
    if constexpr (N > 8)
        if (i + N <= n)
            i = row_steps<N / 2>(factors<N / 2>(multipliers()), i, n, Yr, Yr2, U, V, out, out2,
                                 rows);
    return i;
}

// Unturned rows of a full-size picture, one row or two that read the same chroma row: the
// pairs from the first one whose luma is inside the picture, in lanes, then the rest pair by
// pair. False where the fast form does not hold (the caller draws the rows).
template <int N>
FBR_LANES_INLINE bool rows_straight(const Factors<N>& k, const YuvPlanes& p, Dest16& d, s32 ax,
                                    s32 bx, s32 y, s32 rows, s32 px, s32 py, u32 flags) {
    s32 iy = fbr_inv_y(flags, 0, y - py), iy2 = fbr_inv_y(flags, 0, y + rows - 1 - py);
    if (p.scan <= 0) return false;
    if (iy < 0 || iy2 < 0) return rows == 1; // no pixel of the row reads the picture
    s32 x = ax;
    if (x < px) x = px + (px & 1); // the first pair whose two luma columns are >= 0
    if (x >= bx) return true;
    s32 ix = x - px;
    const u8* Yr = p.Y + s64(iy) * p.scan + ix;
    const u8* Yr2 = p.Y + s64(iy2) * p.scan + ix;
    s64 c = chroma_index(ix, iy, p.scan);
    u16* out = d.at(x, y);
    u16* out2 = d.at(x, y + rows - 1);
    s32 n = bx - x;
    s32 i = row_steps<N>(k, 0, n, Yr, Yr2, p.U + c, p.V + c, out, out2, rows);
    for (; i < n; i += 2) {
        u32 cu = p.U[c + i / 2], cv = p.V[c + i / 2];
        out[i] = u16(fbr_yuv_to_565(Yr[i], cu, cv));
        out[i + 1] = u16(fbr_yuv_to_565(Yr[i + 1], cu, cv));
        out2[i] = u16(fbr_yuv_to_565(Yr2[i], cu, cv));
        out2[i + 1] = u16(fbr_yuv_to_565(Yr2[i + 1], cu, cv));
    }
    return true;
}

template <int N>
FBR_LANES_INLINE void straight(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 yend,
                               s32 px, s32 py, u32 flags) {
    Factors<N> k = factors<N>(multipliers());
    for (s32 y = y0; y < yend;) {
        s32 iy = fbr_inv_y(flags, 0, y - py), iy2 = fbr_inv_y(flags, 0, y + 1 - py);
        s32 n = y + 1 < yend && iy >= 0 && iy2 >= 0 && iy / 2 == iy2 / 2 ? 2 : 1;
        if (!rows_straight<N>(k, p, d, ax, bx, y, n, px, py, flags))
            for (s32 i = 0; i < n; i++)
                yuv_pairs(p, d, ax, bx, y + i, px, py, flags);
        y += n;
    }
}

// A block of 2N destination rows by 8 columns at (x, y) (x even) of a full-size picture drawn
// with swapped axes: each destination column is part of one luma row, so the block's luma is
// eight runs of 2N bytes, converted as rows (two luma rows of a pixel pair share their chroma)
// and turned. Sgx and sgy are the signs of the mirrored axes; Odd tells that the block's first
// luma column starts in the middle of a chroma sample (with an even scanline, the same for
// every row of the block).
template <int N, s32 Sgx, s32 Sgy, bool Odd>
FBR_LANES_INLINE void block_swapped(const Factors<N>& k, const YuvPlanes& p, Dest16& d, s32 x,
                                    s32 y, s32 cmin, s32 iy0) {
    using U16 = typename Lanes<N>::U16;
    U16 rows[2][8]; // [the two vectors of the layout][destination column]
    for (s32 j = 0; j < 8; j += 2) {
        // Both columns of a pair take the chroma of the pair's first luma row.
        s32 iyf = iy0 + Sgy * j;
        const u8* U = p.U + (s64(cmin) + s64(p.scan) * (iyf / 2)) / 2;
        const u8* V = p.V + (U - p.U);
        ChromaTerms<N> lo, hi;
        if constexpr (Odd) {
            // The 2N columns read N + 1 samples.
            ChromaTerms<N> c = chroma_terms<N>(k, load<N>(U), load<N>(V));
            ChromaTerms<N> c1 = chroma_terms<N>(k, load<N>(U + 1), load<N>(V + 1));
            lo = odd_terms_low<N>(c, c1);
            hi = odd_terms_high<N>(c, c1);
        } else {
            // The 2N columns read N whole samples.
            ChromaTerms<N> c = chroma_terms<N>(k, load<N>(U), load<N>(V));
            lo = terms_low<N>(c);
            hi = terms_high<N>(c);
        }
        for (s32 h = 0; h < 2; h++) {
            typename Lanes<N>::S16 ya, yb;
            load_luma<N>(p.Y + s64(iyf + Sgy * h) * p.scan + cmin, &ya, &yb);
            rows[0][j + h] = rgb565_lanes<N>(k, ya, lo);
            rows[1][j + h] = rgb565_lanes<N>(k, yb, hi);
        }
    }
    for (s32 half = 0; half < 2; half++) {
        transpose8<N>(rows[half]);
        // Each 128-bit segment of a transposed vector is one destination row.
        for (s32 r = 0; r < 8; r++)
            for (s32 q = 0; q < N / 8; q++) {
                s32 c = 16 * q + 8 * half + r; // source column cmin + c
                memcpy(d.at(x, y + (Sgx > 0 ? c : 2 * N - 1 - c)),
                       reinterpret_cast<const u16*>(&rows[half][r]) + 8 * q, 16);
            }
    }
}

// The block at (x, y) through the lanes, or false (nothing drawn) when some of its luma lies
// outside the picture's first row or column or the scanline is odd.
template <int N>
FBR_LANES_INLINE bool block(const Factors<N>& k, const YuvPlanes& p, Dest16& d, s32 x, s32 y,
                            s32 px, s32 py, u32 flags) {
    bool mx = flags & FBR_MIRROR_X, my = flags & FBR_MIRROR_Y;
    s32 ix0 = mx ? py - y : y - py, iy0 = my ? px - x : x - px;
    s32 cmin = mx ? ix0 - (2 * N - 1) : ix0, iymin = my ? iy0 - 7 : iy0;
    if (cmin < 0 || iymin < 0 || p.scan <= 0 || (p.scan & 1)) return false;
    bool odd = cmin & 1;
#define FBR_BLOCK(sx, sy)                                                                          \
    (odd ? block_swapped<N, sx, sy, true>(k, p, d, x, y, cmin, iy0)                                \
         : block_swapped<N, sx, sy, false>(k, p, d, x, y, cmin, iy0))
    if (!my)
        mx ? FBR_BLOCK(-1, 1) : FBR_BLOCK(1, 1);
    else
        mx ? FBR_BLOCK(-1, -1) : FBR_BLOCK(1, -1);
#undef FBR_BLOCK
    return true;
}

// Blocks of 2N rows of the strip of columns x .. x + 7 from y while they fit below y1, then the
// narrower ones (their factors made only when one is taken); the next y.
template <int N>
FBR_LANES_INLINE s32 strip(const Factors<N>& k, const YuvPlanes& p, Dest16& d, s32 x, s32 y, s32 y1,
                           s32 px, s32 py, u32 flags) {
    for (; y + 2 * N <= y1; y += 2 * N)
        if (!block<N>(k, p, d, x, y, px, py, flags))
            for (s32 yy = y; yy < y + 2 * N; yy++)
                yuv_pairs(p, d, x, x + 8, yy, px, py, flags);
    if constexpr (N > 8)
        if (y + N <= y1)
            y = strip<N / 2>(factors<N / 2>(multipliers()), p, d, x, y, y1, px, py, flags);
    return y;
}

template <int N>
FBR_LANES_INLINE void turned(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 y1, s32 px,
                             s32 py, u32 flags) {
    Factors<N> k = factors<N>(multipliers());
    s32 bw = ax + ((bx - ax) & ~7);
    // Strips column by column, so that the luma rows are read in order.
    for (s32 x = ax; x < bw; x += 8) {
        s32 y = strip<N>(k, p, d, x, y0, y1, px, py, flags);
        for (; y < y1; y++)
            yuv_pairs(p, d, x, x + 8, y, px, py, flags);
    }
    for (s32 y = y0; y < y1; y++)
        yuv_pairs(p, d, bw, bx, y, px, py, flags);
}

using RowsFn = void (*)(const YuvPlanes&, Dest16&, s32, s32, s32, s32, s32, s32, u32);
struct Form {
    RowsFn straight, turned;
};

void straight8(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 y1, s32 px, s32 py,
               u32 flags) {
    straight<8>(p, d, ax, bx, y0, y1, px, py, flags);
}
void turned8(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 y1, s32 px, s32 py,
             u32 flags) {
    turned<8>(p, d, ax, bx, y0, y1, px, py, flags);
}

#if defined(__x86_64__)
// Each wide form clears the vectors' upper halves before it returns: left dirty, they slow
// down the plain SSE code that runs after it.
#define FBR_WIDE_FORM(name, isa, n)                                                                \
    [[gnu::target(isa)]] void straight_##name(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx,       \
                                              s32 y0, s32 y1, s32 px, s32 py, u32 flags) {         \
        straight<n>(p, d, ax, bx, y0, y1, px, py, flags);                                          \
        __builtin_ia32_vzeroupper();                                                               \
    }                                                                                              \
    [[gnu::target(isa)]] void turned_##name(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, \
                                            s32 y1, s32 px, s32 py, u32 flags) {                   \
        turned<n>(p, d, ax, bx, y0, y1, px, py, flags);                                            \
        __builtin_ia32_vzeroupper();                                                               \
    }
FBR_WIDE_FORM(avx2, "avx2", 16)
FBR_WIDE_FORM(avx512, "avx512bw", 32)
#undef FBR_WIDE_FORM
#endif

const Form kPortable{straight8, turned8};
#if defined(__x86_64__)
const Form kAvx2{straight_avx2, turned_avx2};
const Form kAvx512{straight_avx512, turned_avx512};
#endif

// The form of kind (as fbr_yuv_use_lanes numbers them), or null where the processor lacks it.
const Form* form_of(u32 kind) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    bool avx2 = __builtin_cpu_supports("avx2");
    bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (kind == 3) kind = avx512 ? 2 : avx2 ? 1 : 0;
    if (kind == 1) return avx2 ? &kAvx2 : nullptr;
    if (kind == 2) return avx512 ? &kAvx512 : nullptr;
#else
    if (kind == 3) kind = 0;
#endif
    return kind == 0 ? &kPortable : nullptr;
}

const Form* g_form = nullptr;

const Form& form() {
    const Form* f = __atomic_load_n(&g_form, __ATOMIC_RELAXED);
    if (!f) {
        f = form_of(3);
        __atomic_store_n(&g_form, f, __ATOMIC_RELAXED);
    }
    return *f;
}

} // namespace

void fbr::yuv_straight_rows(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 y1, s32 px,
                            s32 py, u32 flags) {
    form().straight(p, d, ax, bx, y0, y1, px, py, flags);
}

void fbr::yuv_turned_rows(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 y1, s32 px,
                          s32 py, u32 flags) {
    form().turned(p, d, ax, bx, y0, y1, px, py, flags);
}

bool fbr_yuv_use_lanes(u32 kind) {
    const Form* f = form_of(kind);
    if (f) __atomic_store_n(&g_form, f, __ATOMIC_RELAXED);
    return f != nullptr;
}
