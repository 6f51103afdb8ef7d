// Rows of ARGB pixels drawn over an ARGB row with the "over" rule of blend_argb, several pixels
// per step, giving exactly what the pixel-at-a-time path gives.
#pragma once

#include "ruda/port/types.h"

// Each of the n source pixels drawn over the destination pixel below it with the weight
// (As x (alpha + 1)) >> 8 of its own alpha As: weight 0 leaves the pixel, 255 stores the source,
// anything between blends. alpha is at most 255.
void fbr_blend_argb_row(u32* dst, const u32* src, s32 n, u32 alpha);

// The same through one form of the lanes: 0 the portable one, 1 eight lanes of the x86 AVX2
// extension, 2 sixteen of AVX-512; false (nothing drawn) where the processor lacks the form.
bool fbr_blend_argb_row_by(u32 kind, u32* dst, const u32* src, s32 n, u32 alpha);

// q[i] = floor(x[i] x 256 / (A + 1)) for x[i] <= A <= 255, and 255 for x[i] > A, as the lanes
// of one form compute it (for the tests); n is a multiple of 16. False where the processor lacks
// the form.
bool fbr_blend_lane_divide_by(u32 kind, u32* q, const u32* x, s32 n, u32 A);

// Each of the n ARGB source pixels drawn over the RGB565 pixel below it with blend565 and the
// weight (As x (alpha + 1)) >> 8 (0 leaves the pixel, 255 stores the source packed), exactly as
// the pixel-at-a-time path draws it. alpha is at most 255.
void fbr_blend_argb_565_row(u16* dst, const u32* src, s32 n, u32 alpha);

// The same through one form of the lanes (0 portable, 1 AVX2, 2 AVX-512), as above.
bool fbr_blend_argb_565_row_by(u32 kind, u16* dst, const u32* src, s32 n, u32 alpha);
