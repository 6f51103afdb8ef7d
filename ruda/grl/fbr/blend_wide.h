// The AVX-512 form of the ARGB-over-ARGB rows (x86-64 with the byte and word instructions):
// sixteen pixels a step, the row's last few through masked lanes, exactly blend_argb.
#pragma once

#include "ruda/port/types.h"

#if defined(__x86_64__)
// As fbr_blend_argb_row; only where the processor has AVX-512F and AVX-512BW.
void fbr_blend_argb_row_512(u32* dst, const u32* src, s32 n, u32 alpha);

// q[i] = floor(x[i] x 256 / (A + 1)) for x[i] <= A, else 255, through this form's quotient step
// (for the tests); n is a multiple of 16.
void fbr_blend_lane_divide_512(u32* q, const u32* x, s32 n, u32 A);
#endif
