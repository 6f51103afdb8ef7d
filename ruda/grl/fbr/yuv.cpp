// Planar YUV 4:2:0 pictures into RGB565 renderers, BT.601 in fixed point (scale 8192).
#include "ruda/grl/fbr/engine.h"
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/fbr/yuv_lanes.h"

using namespace fbr;

u32 fbr_yuv_to_565(u32 Y, u32 U, u32 V) {
    s32 y = 9576 * s32(Y);
    s32 r = y + 13123 * s32(V) - 1832960;
    s32 g = y - 3218 * s32(U) - 6686 * s32(V) + 1114496;
    s32 b = y + 16591 * s32(U) - 2276864;
    auto field = [](s32 v, s32 shift, u32 max) -> u32 {
        if (v < 0) return 0;
        if (v > 0x1FFFFF) return max;
        return u32(v) >> shift;
    };
    return field(r, 16, 31) << 11 | field(g, 15, 63) << 5 | field(b, 16, 31);
}

namespace {

const fbr::lanes::Multipliers kMultipliers = {
    {37, 37, 37, 37, 37, 37, 37, 37}, {104, 104, 104, 104, 104, 104, 104, 104},
    {51, 51, 51, 51, 51, 51, 51, 51}, {67, 67, 67, 67, 67, 67, 67, 67},
    {25, 25, 25, 25, 25, 25, 25, 25}, {52, 52, 52, 52, 52, 52, 52, 52},
    {18, 18, 18, 18, 18, 18, 18, 18}, {30, 30, 30, 30, 30, 30, 30, 30},
    {65, 65, 65, 65, 65, 65, 65, 65}, {49, 49, 49, 49, 49, 49, 49, 49}};
const fbr::lanes::Multipliers* volatile g_multipliers = &kMultipliers;

} // namespace

const fbr::lanes::Multipliers& fbr::lanes::multipliers() {
    return *g_multipliers;
}

namespace {

struct Planes {
    const u8 *Y, *U, *V;
    s32 scan;
    bool half;
};

// The pixel pair at destination (x, y), (x + 1, y), chroma read once for the pair from the
// first pixel's sample. Full size: luma at the inverse position, chroma of its 2 x 2 block in
// the half-resolution planes. Half size: luma at twice the inverse position (the first column
// rounded down to a multiple of 4), chroma at the first luma sample's own offset.
void pair(const Planes& p, s32 x, s32 y, s32 px, s32 py, u32 flags, u16 out[2]) {
    s32 ix = fbr_inv_x(flags, x - px, y - py), iy = fbr_inv_y(flags, x - px, y - py);
    s32 jx = fbr_inv_x(flags, x + 1 - px, y - py), jy = fbr_inv_y(flags, x + 1 - px, y - py);
    s64 l0, l1, c;
    if (p.half) {
        s64 lx = (s64(ix) * 2) & ~s64(3), ly = s64(iy) * 2;
        s64 mx = lx + 2 * s64(jx - ix), my = ly + 2 * s64(jy - iy);
        if (lx < 0 || ly < 0 || mx < 0 || my < 0) return;
        l0 = ly * p.scan + lx;
        l1 = my * p.scan + mx;
        c = l0;
    } else {
        if (ix < 0 || iy < 0 || jx < 0 || jy < 0) return;
        l0 = s64(iy) * p.scan + ix;
        l1 = s64(jy) * p.scan + jx;
        c = (s64(ix) + s64(p.scan) * (iy / 2)) / 2;
    }
    out[0] = u16(fbr_yuv_to_565(p.Y[l0], p.U[c], p.V[c]));
    out[1] = u16(fbr_yuv_to_565(p.Y[l1], p.U[c], p.V[c]));
}

// The chroma sample shared by a pair whose first pixel reads luma (ix, iy) of a full-size picture.
inline s64 chroma_index(s32 ix, s32 iy, s32 scan) {
    return (s64(ix) + s64(scan) * (iy / 2)) / 2;
}

// Unturned rows with columns going right (no swap, no mirrored x) of a full-size picture, one
// row or two that read the same chroma row: the pairs from the first one whose luma is inside
// the picture, sixteen pixels at a time, then the rest pair by pair. False where the fast form
// does not hold (the caller draws the rows).
bool yuv_rows_straight(const Planes& p, Dest16& d, s32 ax, s32 bx, s32 y, s32 rows, s32 px, s32 py,
                       u32 flags) {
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
    const lanes::Multipliers& k = lanes::multipliers();
    u16* out = d.at(x, y);
    u16* out2 = d.at(x, y + rows - 1);
    s32 n = bx - x;
    s32 i = 0;
    for (; i + 16 <= n; i += 16)
        lanes::row16(k, Yr + i, Yr2 + i, p.U + c + i / 2, p.V + c + i / 2, out + i, out2 + i, rows);
    for (; i < n; i += 2) {
        u32 cu = p.U[c + i / 2], cv = p.V[c + i / 2];
        out[i] = u16(fbr_yuv_to_565(Yr[i], cu, cv));
        out[i + 1] = u16(fbr_yuv_to_565(Yr[i + 1], cu, cv));
        out2[i] = u16(fbr_yuv_to_565(Yr2[i], cu, cv));
        out2[i + 1] = u16(fbr_yuv_to_565(Yr2[i + 1], cu, cv));
    }
    return true;
}

// A block of 16 destination rows by 8 columns at (x, y) (x even) of a full-size picture drawn
// with swapped axes: each destination column is part of one luma row, so the block's luma is
// eight runs of sixteen bytes, converted as rows (two luma rows of a pixel pair share their
// chroma) and turned. Sgx and sgy are the signs of the mirrored axes; Odd tells that the block's
// first luma column starts in the middle of a chroma sample (with an even scanline, the same
// for every row of the block).
template <s32 Sgx, s32 Sgy, bool Odd>
void yuv_block_swapped(const Planes& p, Dest16& d, s32 x, s32 y, s32 cmin, s32 iy0) {
    const lanes::Multipliers& k = lanes::multipliers();
    lanes::U16x8 rows[2][8]; // [source columns 0-7, 8-15][destination column]
    for (s32 j = 0; j < 8; j += 2) {
        // Both columns of a pair take the chroma of the pair's first luma row.
        s32 iyf = iy0 + Sgy * j;
        const u8* U = p.U + (s64(cmin) + s64(p.scan) * (iyf / 2)) / 2;
        const u8* V = p.V + (U - p.U);
        lanes::ChromaTerms lo, hi;
        if constexpr (Odd) {
            lo = lanes::chroma_terms(k, lanes::chroma_run<true>(U), lanes::chroma_run<true>(V));
            hi = lanes::chroma_terms(k, lanes::chroma_run<true>(U + 4),
                                     lanes::chroma_run<true>(V + 4));
        } else {
            // The sixteen columns read eight whole samples.
            lanes::ChromaTerms c = lanes::chroma_terms(k, lanes::load8(U), lanes::load8(V));
            lo = lanes::terms_low(c);
            hi = lanes::terms_high(c);
        }
        for (s32 h = 0; h < 2; h++) {
            const u8* Yr = p.Y + s64(iyf + Sgy * h) * p.scan + cmin;
            rows[0][j + h] = lanes::rgb565_lanes(k, lanes::load8(Yr), lo);
            rows[1][j + h] = lanes::rgb565_lanes(k, lanes::load8(Yr + 8), hi);
        }
    }
    for (s32 half = 0; half < 2; half++) {
        lanes::transpose8(rows[half]);
        for (s32 r = 0; r < 8; r++) {
            s32 c = 8 * half + r; // source column cmin + c
            memcpy(d.at(x, y + (Sgx > 0 ? c : 15 - c)), &rows[half][r], 16);
        }
    }
}

// The block at (x, y) through the fast form, or false (nothing drawn) when some of its luma lies
// outside the picture's first row or column or the scanline is odd.
bool yuv_block(const Planes& p, Dest16& d, s32 x, s32 y, s32 px, s32 py, u32 flags) {
    bool mx = flags & FBR_MIRROR_X, my = flags & FBR_MIRROR_Y;
    s32 ix0 = mx ? py - y : y - py, iy0 = my ? px - x : x - px;
    s32 cmin = mx ? ix0 - 15 : ix0, iymin = my ? iy0 - 7 : iy0;
    if (cmin < 0 || iymin < 0 || p.scan <= 0 || (p.scan & 1)) return false;
    using Block = void (*)(const Planes&, Dest16&, s32, s32, s32, s32);
    static constexpr Block kBlocks[8] = {
        yuv_block_swapped<1, 1, false>,   yuv_block_swapped<1, 1, true>,
        yuv_block_swapped<-1, 1, false>,  yuv_block_swapped<-1, 1, true>,
        yuv_block_swapped<1, -1, false>,  yuv_block_swapped<1, -1, true>,
        yuv_block_swapped<-1, -1, false>, yuv_block_swapped<-1, -1, true>};
    kBlocks[(my ? 4 : 0) + (mx ? 2 : 0) + (cmin & 1)](p, d, x, y, cmin, iy0);
    return true;
}

void yuv_pairs(const Planes& p, Dest16& d, s32 x0, s32 x1, s32 y, s32 px, s32 py, u32 flags) {
    for (s32 x = x0; x < x1; x += 2) {
        u16 px2[2] = {d.at(x, y)[0], d.at(x, y)[1]};
        pair(p, x, y, px, py, flags, px2);
        memcpy(d.at(x, y), px2, 4);
    }
}

// One destination rectangle [x0, x1) x [y0, y1): whole pixel pairs from the first even column,
// rows in pairs; an odd left column, an odd right column and an odd last row are copies of their
// neighbours. Full-size pictures go through the eight-lane converter where the layout allows.
void yuv_rect(Fbr* r, const Planes& p, s32 x0, s32 y0, s32 x1, s32 y1, s32 px, s32 py, u32 flags) {
    if (x1 <= x0 || y1 <= y0 || !p.Y || !p.U || !p.V) return;
    Dest16 d(r);
    s32 ax = x0 + (x0 & 1);
    s32 bx = ax + ((x1 - ax) & ~1);
    s32 rows = (y1 - y0) & ~1;
    s32 yend = y0 + rows;
    if (!p.half && !(flags & (FBR_SWAP | FBR_MIRROR_X))) {
        for (s32 y = y0; y < yend;) {
            s32 iy = fbr_inv_y(flags, 0, y - py), iy2 = fbr_inv_y(flags, 0, y + 1 - py);
            s32 n = y + 1 < yend && iy >= 0 && iy2 >= 0 && iy / 2 == iy2 / 2 ? 2 : 1;
            if (!yuv_rows_straight(p, d, ax, bx, y, n, px, py, flags))
                for (s32 i = 0; i < n; i++)
                    yuv_pairs(p, d, ax, bx, y + i, px, py, flags);
            y += n;
        }
    } else if (!p.half && (flags & FBR_SWAP)) {
        s32 bw = ax + ((bx - ax) & ~7), bh = y0 + (rows & ~15);
        // Blocks column by column, so that the luma rows are read in order.
        for (s32 x = ax; x < bw; x += 8)
            for (s32 y = y0; y < bh; y += 16)
                if (!yuv_block(p, d, x, y, px, py, flags))
                    for (s32 yy = y; yy < y + 16; yy++)
                        yuv_pairs(p, d, x, x + 8, yy, px, py, flags);
        for (s32 y = y0; y < bh; y++)
            yuv_pairs(p, d, bw, bx, y, px, py, flags);
        for (s32 y = bh; y < yend; y++)
            yuv_pairs(p, d, ax, bx, y, px, py, flags);
    } else {
        for (s32 y = y0; y < yend; y++)
            yuv_pairs(p, d, ax, bx, y, px, py, flags);
    }
    s32 last = rows < y1 - y0 ? y0 + rows : y1 - 1;
    for (s32 y = y0; y < y0 + rows; y++) {
        if (ax > x0 && ax < bx) *d.at(x0, y) = *d.at(ax, y);
        if (bx < x1 && bx > ax) *d.at(bx, y) = *d.at(bx - 1, y);
    }
    if (rows < y1 - y0 && rows > 0)
        for (s32 x = x0; x < x1; x++)
            *d.at(x, last) = *d.at(x, last - 1);
}

u32 yuv_blit(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scan, u32 region, u32 position,
             u32 flags, bool half) {
    FbrRect d;
    fbr_rotated_bounds(&d, flags, region, position);
    d = fbr::intersect(d, fbr::target_box(r));
    s32 px = grl_unpack_x(position), py = grl_unpack_y(position);
    Fri it;
    fri_init(&it, r->clip);
    GrlDamage* dmg = grl_deref<GrlDamage>(r->damage);
    u32 any = 0;
    while (fri_begin_rect(&it, d.x0, d.y0, d.x1, d.y1)) {
        any = 1;
        do {
            damage_add(dmg, it.x0, it.y, it.x1, it.y_end);
            yuv_rect(r, Planes{Y, U, V, scan, half}, it.x0, it.y, it.x1, it.y_end, px, py, flags);
        } while (fri_span_next(&it));
    }
    return any;
}

} // namespace

u32 fbr_16_yuv420_blit(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scan, u32 region,
                       u32 position, u32 flags) {
    return yuv_blit(r, Y, U, V, scan, region, position, flags, false);
}

void fbr_16_yuv420_rect(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scan, u32 tl, u32 br,
                        u32 position, u32 flags) {
    yuv_rect(r, Planes{Y, U, V, scan, false}, grl_unpack_x(tl), grl_unpack_y(tl), grl_unpack_x(br),
             grl_unpack_y(br), grl_unpack_x(position), grl_unpack_y(position), flags);
}

u32 fbr_16_yuv_half_blit(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scan, u32 region,
                         u32 position, u32 flags) {
    return yuv_blit(r, Y, U, V, scan, region, position, flags, true);
}

void fbr_16_yuv_half_rect(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scan, u32 tl, u32 br,
                          u32 position, u32 flags) {
    yuv_rect(r, Planes{Y, U, V, scan, true}, grl_unpack_x(tl), grl_unpack_y(tl), grl_unpack_x(br),
             grl_unpack_y(br), grl_unpack_x(position), grl_unpack_y(position), flags);
}
