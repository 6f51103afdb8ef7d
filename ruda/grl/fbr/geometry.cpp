#include "ruda/grl/fbr/geometry.h"

#include "ruda/grl/region.h"

s32 fbr_fwd_x(u32 f, s32 x, s32 y) {
    if (f & FBR_SWAP) return (f & FBR_MIRROR_Y) ? -y : y;
    return (f & FBR_MIRROR_X) ? -x : x;
}

s32 fbr_fwd_y(u32 f, s32 x, s32 y) {
    if (f & FBR_SWAP) return (f & FBR_MIRROR_X) ? -x : x;
    return (f & FBR_MIRROR_Y) ? -y : y;
}

s32 fbr_inv_x(u32 f, s32 x, s32 y) {
    s32 v = (f & FBR_SWAP) ? y : x;
    return (f & FBR_MIRROR_X) ? -v : v;
}

s32 fbr_inv_y(u32 f, s32 x, s32 y) {
    s32 v = (f & FBR_SWAP) ? x : y;
    return (f & FBR_MIRROR_Y) ? -v : v;
}

s32 fbr_fwd_offset(u32 f, s32 x, s32 y, s32 stride) {
    return fbr_fwd_x(f, x, y) + stride * fbr_fwd_y(f, x, y);
}

s32 fbr_inv_offset(u32 f, s32 x, s32 y, s32 stride) {
    return fbr_inv_x(f, x, y) + stride * fbr_inv_y(f, x, y);
}

FbrRect fbr_region_rect(u32 region_ref) {
    // An array too short for a bounding box (its reference says so) is an empty rectangle.
    s64 n = grl_ref_limit(region_ref);
    if (!region_ref || (n >= 0 && n < 6)) return FbrRect{0, 0, 0, 0};
    s16 x0, y0, x1, y1;
    region_bounds(region_ref, &x0, &y0, &x1, &y1);
    return FbrRect{x0, y0, x1, y1};
}

void fbr_rotated_rect(FbrRect* out, u32 f, const FbrRect& s, s32 px, s32 py) {
    s32 ax = fbr_fwd_x(f, s.x0, s.y0), ay = fbr_fwd_y(f, s.x0, s.y0);
    s32 bx = fbr_fwd_x(f, s.x1, s.y1), by = fbr_fwd_y(f, s.x1, s.y1);
    if (ax > bx) {
        s32 t = ax;
        ax = bx + 1;
        bx = t + 1;
    }
    if (ay > by) {
        s32 t = ay;
        ay = by + 1;
        by = t + 1;
    }
    *out = FbrRect{ax + px, ay + py, bx + px, by + py};
}

void fbr_rotated_bounds(FbrRect* out, u32 f, u32 region_ref, u32 position) {
    fbr_rotated_rect(out, f, fbr_region_rect(region_ref), grl_unpack_x(position),
                     grl_unpack_y(position));
}
