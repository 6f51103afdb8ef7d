// Rows of RGB565 pixels widened into ARGB rows, several pixels per step, giving exactly what the
// pixel-at-a-time path gives.
#pragma once

#include "ruda/port/types.h"

// Each of the n source pixels stored as 0xFF000000 | its widened colour (each field's top bits
// repeated), except pixels equal to key (a value above 0xFFFF: none), which leave their
// destination as it is.
void fbr_565_to_argb_row(u32* dst, const u16* src, s32 n, u32 key);

// The same through one form of the lanes: 0 the portable one, 1 sixteen lanes of the x86 AVX2
// extension, 2 thirty-two of AVX-512; false (nothing drawn) where the processor lacks the form.
bool fbr_565_to_argb_row_by(u32 kind, u32* dst, const u16* src, s32 n, u32 key);
