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

// ceil(2^32 / (a + 1)): x * 256 / (a + 1) is (x * kReciprocal[a]) >> 24 for every x <= 255
// (the product's error stays below 2^-16, and the quotient's fraction below 1 - 1/256).
struct AlphaReciprocals {
    u32 v[256];
    constexpr AlphaReciprocals() : v() {
        for (u32 a = 0; a < 256; a++)
            v[a] = u32(((u64(1) << 32) + a) / (a + 1));
    }
};
inline constexpr AlphaReciprocals kAlphaReciprocals{};

// ARGB target: s over d with effective source alpha l, colours kept unpremultiplied: each
// component mixed, then divided by the resulting alpha A as x * 256 / (A + 1), 255 beyond A.
// Red and blue are mixed together in one word (each sum stays below 2^16).
inline u32 blend_argb(u32 s, u32 d, u32 l) {
    u32 nl = 255 - l;
    u32 A = (l + ((nl * (d >> 24)) >> 8)) & 0xFF;
    u32 rb = (((s & 0xFF00FF) * l + (d & 0xFF00FF) * nl + 0xFF00FF) >> 8) & 0xFF00FF;
    u32 g = ((s >> 8 & 0xFF) * l + (d >> 8 & 0xFF) * nl + 255) >> 8;
    u64 m = kAlphaReciprocals.v[A];
    auto divide = [A, m](u32 x) { return x > A ? 255u : u32((x * m) >> 24); };
    return A << 24 | divide(rb >> 16) << 16 | divide(g) << 8 | divide(rb & 0xFF);
}

// Weight of a source alpha (or coverage) v drawn with the renderer's alpha.
inline u32 fbr_weight(u32 v, u32 alpha) {
    return (v * (alpha + 1)) >> 8;
}
