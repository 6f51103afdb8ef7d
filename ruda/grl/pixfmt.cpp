// Pixel-format descriptors, the generic converter and the pixel getters.
#include "ruda/grl/pixfmt.h"

#include "ruda/grl/image.h"

const PixelFormat grl_pixel_formats[PIXFMT_COUNT] = {
    {0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {0, 1, 1, 1, {2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {1, 1, 1, 1, {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},
    {0, 1, 8, 8, {0x100, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {1, 1, 8, 8, {0xFF, 0, 0, 0}, {0, 0, 0, 0}, {8, 0, 0, 0}},
    {2, 1, 8, 8, {0, 0x07, 0x38, 0xC0}, {0, 0, 3, 6}, {0, 3, 3, 2}},
    {2, 1, 16, 16, {0, 0xF800, 0x07E0, 0x001F}, {0, 11, 5, 0}, {0, 5, 6, 5}},
    {1, 1, 16, 16, {0xFFFF, 0, 0, 0}, {0, 0, 0, 0}, {16, 0, 0, 0}},
    {2, 1, 16, 12, {0, 0xF000, 0x0780, 0x001E}, {0, 12, 7, 1}, {0, 4, 4, 4}},
    {2, 1, 16, 16, {0, 0xF800, 0x07E0, 0x001F}, {0, 11, 5, 0}, {0, 5, 6, 5}},
    {2, 1, 24, 24, {0, 0xFF0000, 0xFF00, 0xFF}, {0, 16, 8, 0}, {0, 8, 8, 8}},
    {3, 1, 32, 32, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {24, 16, 8, 0}, {8, 8, 8, 8}},
    {2, 1, 32, 24, {0, 0xFF0000, 0xFF00, 0xFF}, {0, 16, 8, 0}, {0, 8, 8, 8}},
    {},
    {4, 3, 8, 12, {0, 0xFF, 0xFF, 0xFF}, {0, 0, 8, 16}, {0, 8, 8, 8}},
    {},
    {},
    {},
};

namespace {

// Shifts of 32 or more (and negative amounts, which come from widths above 8) give 0.
u32 shl(u32 v, int n) {
    return (n < 0 || n >= 32) ? 0 : v << n;
}
u32 shr(u32 v, int n) {
    return (n < 0 || n >= 32) ? 0 : v >> n;
}

} // namespace

u32 grl_convert(u32 s, u32 d, u32 v) {
    if (s >= PIXFMT_COUNT || d >= PIXFMT_COUNT) return 0;
    const PixelFormat& S = grl_pixel_formats[s];
    const PixelFormat& D = grl_pixel_formats[d];
    u32 out = 0;
    for (int i = 0; i < 4; i++) {
        u32 c = shr(v & S.mask[i], S.shift[i]);
        // A width of 0 is an absent channel: a shift of 8 - 0 keeps c, so force it out.
        if (S.width[i] == 0 || D.width[i] == 0) continue;
        u32 e = shl(c, 8 - S.width[i]);
        e |= shr(e, S.width[i]);
        u32 n = shr(e, 8 - D.width[i]);
        out |= shl(n, D.shift[i]) & D.mask[i];
    }
    return out;
}

#define GRL_ROW18                                                                                  \
    grl_convert, grl_convert, grl_convert, grl_convert, grl_convert, grl_convert, grl_convert,     \
        grl_convert, grl_convert, grl_convert, grl_convert, grl_convert, grl_convert, grl_convert, \
        grl_convert, grl_convert, grl_convert, grl_convert

GrlConverter grl_converters[PIXFMT_COUNT * PIXFMT_COUNT] = {
    GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18,
    GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18,
    GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18, GRL_ROW18,
};

u32 grl_convert_via_table(u32 s, u32 d, u32 v) {
    if (s >= PIXFMT_COUNT || d >= PIXFMT_COUNT) return 0;
    return grl_converters[s * PIXFMT_COUNT + d](s, d, v);
}

namespace {

template <typename T> const T* pixel_array(const GrlImage* image) {
    return grl_deref<T>(image->pixels);
}

} // namespace

u16 fbr_pixel16_at(const GrlImage* image, s32 x, s32 y) {
    return pixel_array<u16>(image)[x + y * image->scanline];
}

u32 fbr_pixel32_at(const GrlImage* image, s32 x, s32 y) {
    return pixel_array<u32>(image)[x + y * image->scanline];
}

void fbr_get_rgb_indexed8(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b) {
    u32 index = pixel_array<u8>(image)[x + y * image->scanline];
    const u32* model = grl_deref<u32>(image->colour_model);
    u32 colour = 0;
    if (model) {
        u32 palette_ref = model[0];
        s64 n = grl_ref_limit(palette_ref);
        const u32* palette = grl_deref<u32>(palette_ref);
        // A palette whose length the reference gives is not read past its end.
        if (palette && (n < 0 || index < n)) colour = palette[index];
    }
    *a = 255;
    *r = colour >> 16 & 0xFF;
    *g = colour >> 8 & 0xFF;
    *b = colour & 0xFF;
}

void fbr_get_rgb_565(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b) {
    u32 p = fbr_pixel16_at(image, x, y);
    *a = 255;
    *r = ((p >> 13) | ((p >> 11) << 3)) & 0xFF;
    *g = ((p >> 5) << 2 & 0xFF) | (p >> 9 & 3);
    *b = (p << 3 & 0xFF) | (p >> 2 & 7);
}

void fbr_get_rgb_555(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b) {
    u32 p = fbr_pixel16_at(image, x, y);
    *a = 255;
    *r = (p >> 7) & 0xF8;
    *g = (p >> 2) & 0xF8;
    *b = (p << 3) & 0xF8;
}

void fbr_get_rgb_32(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b) {
    u32 p = fbr_pixel32_at(image, x, y);
    *a = 255;
    *r = p >> 16 & 0xFF;
    *g = p >> 8 & 0xFF;
    *b = p & 0xFF;
}

const FbrPixelGetter fbr_pixel_getters[PIXFMT_COUNT] = {
    nullptr,        nullptr,         nullptr,         fbr_get_rgb_indexed8,
    nullptr,        nullptr,         fbr_get_rgb_565, nullptr,
    nullptr,        fbr_get_rgb_555, nullptr,         fbr_get_rgb_32,
    fbr_get_rgb_32, nullptr,         nullptr,         nullptr,
    nullptr,        nullptr,
};
