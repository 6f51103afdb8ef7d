// Pixel arithmetic of the renderers: RGB565 packing and widening, the 16-bit blend, the 32-bit
// "over" blend of ARGB targets and the component mix of xRGB targets.
#pragma once

#include "ruda/port/types.h"

inline u32 argb_to_565(u32 c) {
    return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}

inline u32 r565(u32 p) {
    return ((p >> 13) | ((p >> 11) << 3)) & 0xFF;
}
inline u32 g565(u32 p) {
    return ((p >> 5) << 2 & 0xFF) | (p >> 9 & 3);
}
inline u32 b565(u32 p) {
    return (p << 3 & 0xFF) | (p >> 2 & 7);
}
// 565 widened to 0x00RRGGBB by repeating each field's top bits.
inline u32 rgb565_to_rgb(u32 p) {
    return r565(p) << 16 | g565(p) << 8 | b565(p);
}

// Source colour s (0x..RRGGBB) over the 565 pixel d with weight a (0-255).
inline u32 blend565(u32 s, u32 d, u32 a) {
    u32 na = 255 - a;
    u32 tr = a * (s >> 16 & 0xFF) + na * r565(d) + 255;
    u32 tg = a * (s >> 8 & 0xFF) + na * g565(d) + 255;
    u32 tb = a * (s & 0xFF) + na * b565(d) + 255;
    return (tr & 0xF800) | ((tg >> 5) & 0x07E0) | ((tb >> 11) & 0x1F);
}

// xRGB target: each component mixed, the top byte 0.
inline u32 blend_xrgb(u32 s, u32 d, u32 a) {
    u32 na = 255 - a, out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        u32 x = (a * (s >> sh & 0xFF) + na * (d >> sh & 0xFF) + 255) >> 8;
        out |= (x & 0xFF) << sh;
    }
    return out;
}

// ARGB target: s over d with effective source alpha l, colours kept unpremultiplied.
inline u32 blend_argb(u32 s, u32 d, u32 l) {
    u32 ad = d >> 24;
    u32 A = (l + (((255 - l) * ad) >> 8)) & 0xFF;
    u32 out = A << 24;
    for (int sh = 0; sh <= 16; sh += 8) {
        u32 x = (l * (s >> sh & 0xFF) + (255 - l) * (d >> sh & 0xFF) + 255) >> 8;
        u32 c = x > A ? 255 : (x * 256) / (A + 1);
        out |= (c & 0xFF) << sh;
    }
    return out;
}

// Weight of a source alpha (or coverage) v drawn with the renderer's alpha.
inline u32 fbr_weight(u32 v, u32 alpha) {
    return (v * (alpha + 1)) >> 8;
}
