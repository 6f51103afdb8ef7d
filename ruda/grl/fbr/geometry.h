// Renderer geometry: rotation flags (bit 0 mirror x, bit 1 mirror y, bit 2 swap axes), rotated
// bounds of a source region drawn at a position.
#pragma once

#include "ruda/grl/image.h"

enum : u32 { FBR_MIRROR_X = 1, FBR_MIRROR_Y = 2, FBR_SWAP = 4 };

struct FbrRect {
    s32 x0, y0, x1, y1;
};

// Where a source offset (x, y) lands relative to the drawing position.
s32 fbr_fwd_x(u32 flags, s32 x, s32 y);
s32 fbr_fwd_y(u32 flags, s32 x, s32 y);
// Which source offset feeds the destination offset (x, y).
s32 fbr_inv_x(u32 flags, s32 x, s32 y);
s32 fbr_inv_y(u32 flags, s32 x, s32 y);
s32 fbr_fwd_offset(u32 flags, s32 x, s32 y, s32 stride);
s32 fbr_inv_offset(u32 flags, s32 x, s32 y, s32 stride);
void fbr_rotated_bounds(FbrRect* out, u32 flags, u32 region_ref, u32 position);
// The same for a source rectangle already known.
void fbr_rotated_rect(FbrRect* out, u32 flags, const FbrRect& source, s32 px, s32 py);
// The bounding box of a region as a rectangle.
FbrRect fbr_region_rect(u32 region_ref);
