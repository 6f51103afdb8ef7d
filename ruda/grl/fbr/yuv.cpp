// Planar YUV 4:2:0 pictures into RGB565 renderers, BT.601 in fixed point (scale 8192).
#include "ruda/grl/fbr/engine.h"
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/fbr/yuv_lanes.h"
#include "ruda/grl/fbr/yuv_wide.h"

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

const fbr::lanes::Multipliers kMultipliers = {37, 104, 51, 67, 25, 52, 18, 30, 65, 49};
const fbr::lanes::Multipliers* volatile g_multipliers = &kMultipliers;

} // namespace

const fbr::lanes::Multipliers& fbr::lanes::multipliers() {
    return *g_multipliers;
}

namespace {

using Planes = YuvPlanes;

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

} // namespace

void fbr::yuv_pairs(const YuvPlanes& p, Dest16& d, s32 x0, s32 x1, s32 y, s32 px, s32 py,
                    u32 flags) {
    for (s32 x = x0; x < x1; x += 2) {
        u16 px2[2] = {d.at(x, y)[0], d.at(x, y)[1]};
        pair(p, x, y, px, py, flags, px2);
        memcpy(d.at(x, y), px2, 4);
    }
}

namespace {

// One destination rectangle [x0, x1) x [y0, y1): whole pixel pairs from the first even column,
// rows in pairs; an odd left column, an odd right column and an odd last row are copies of their
// neighbours. Full-size pictures go through the vector forms where the layout allows.
void yuv_rect(Fbr* r, const Planes& p, s32 x0, s32 y0, s32 x1, s32 y1, s32 px, s32 py, u32 flags) {
    if (x1 <= x0 || y1 <= y0 || !p.Y || !p.U || !p.V) return;
    Dest16 d(r);
    s32 ax = x0 + (x0 & 1);
    s32 bx = ax + ((x1 - ax) & ~1);
    s32 rows = (y1 - y0) & ~1;
    s32 yend = y0 + rows;
    if (!p.half && !(flags & (FBR_SWAP | FBR_MIRROR_X))) {
        yuv_straight_rows(p, d, ax, bx, y0, yend, px, py, flags);
    } else if (!p.half && (flags & FBR_SWAP)) {
        yuv_turned_rows(p, d, ax, bx, y0, yend, px, py, flags);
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
