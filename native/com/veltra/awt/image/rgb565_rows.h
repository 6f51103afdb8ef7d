// Rows of 4-byte R, G, B, X pixels (libjpeg's JCS_EXT_RGBX) packed into RGB565: each component's
// top bits, no dithering, as libjpeg's own RGB565 output packs them.
#pragma once

#include "ruda/port/types.h"

inline u16 rgbx_to_565(const u8* p) {
    return u16((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
}

// n pixels of rgbx into out.
void rgbx_row_to_565(u16* out, const u8* rgbx, u32 n);
