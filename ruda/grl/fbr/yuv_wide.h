// The YUV 4:2:0 blitter's vector forms: rows of full-size pictures, unturned and with swapped
// axes, in 8, 16 or 32 lanes, picked by the processor at the first call.
#pragma once

#include "ruda/grl/fbr/engine.h"

namespace fbr {

struct YuvPlanes {
    const u8 *Y, *U, *V;
    s32 scan;
    bool half;
};

// The pixel pairs of row y from x0 to x1 (x0 even, x1 - x0 even), one at a time.
void yuv_pairs(const YuvPlanes& p, Dest16& d, s32 x0, s32 x1, s32 y, s32 px, s32 py, u32 flags);

// Rows y0 .. y1 - 1 (an even count) of columns ax .. bx - 1 (ax even, an even count) of a
// full-size picture: unturned with columns going right (no swap, no mirrored x), or turned
// (swapped axes, either mirror).
void yuv_straight_rows(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 y1, s32 px,
                       s32 py, u32 flags);
void yuv_turned_rows(const YuvPlanes& p, Dest16& d, s32 ax, s32 bx, s32 y0, s32 y1, s32 px, s32 py,
                     u32 flags);

} // namespace fbr

// The form the two use from now on: 0 the portable one (8 lanes), 1 the x86 AVX2 one (16), 2 the
// AVX-512 one (32), 3 the widest the processor has; false (nothing changed) where it lacks the
// form.
bool fbr_yuv_use_lanes(u32 kind);
