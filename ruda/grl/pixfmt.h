// Pixel formats: the 18 format descriptors, the matrix of colour converters between them and the
// per-format pixel getters that read one pixel of an image as 8-bit components.
#pragma once

#include "ruda/port/types.h"

struct GrlImage;

enum : u8 {
    PIXFMT_NONE = 0,
    PIXFMT_INDEXED1 = 1,
    PIXFMT_GRAY1 = 2,
    PIXFMT_INDEXED8 = 3,
    PIXFMT_GRAY8 = 4,
    PIXFMT_RGB332 = 5,
    PIXFMT_RGB565 = 6,
    PIXFMT_GRAY16 = 7,
    PIXFMT_RGB444 = 8,
    PIXFMT_RGB16 = 9,
    PIXFMT_RGB888 = 10,
    PIXFMT_ARGB8888 = 11,
    PIXFMT_XRGB8888 = 12,
    PIXFMT_YUV420 = 14,
    PIXFMT_COUNT = 18,
};

enum : u8 {
    PIXKIND_INDEXED = 0,
    PIXKIND_GRAY = 1,
    PIXKIND_RGB = 2,
    PIXKIND_ARGB = 3,
    PIXKIND_YUV = 4
};

struct PixelFormat {
    u8 kind;
    u8 planes;
    u8 container_bits;
    u8 depth;
    u32 mask[4];
    u8 shift[4];
    u8 width[4];
};
static_assert(sizeof(PixelFormat) == 28);

extern const PixelFormat grl_pixel_formats[PIXFMT_COUNT];

using GrlConverter = u32 (*)(u32 src, u32 dst, u32 value);
// Entry [source * 18 + destination]; callers always convert through it.
extern GrlConverter grl_converters[PIXFMT_COUNT * PIXFMT_COUNT];
u32 grl_convert(u32 src, u32 dst, u32 value);
// Conversion through the matrix; a format number outside the table converts to 0.
u32 grl_convert_via_table(u32 src, u32 dst, u32 value);

using FbrPixelGetter = void (*)(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g,
                                u32* b);
extern const FbrPixelGetter fbr_pixel_getters[PIXFMT_COUNT];

void fbr_get_rgb_indexed8(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b);
void fbr_get_rgb_565(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b);
void fbr_get_rgb_555(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b);
void fbr_get_rgb_32(const GrlImage* image, s32 x, s32 y, u32* a, u32* r, u32* g, u32* b);

u16 fbr_pixel16_at(const GrlImage* image, s32 x, s32 y);
u32 fbr_pixel32_at(const GrlImage* image, s32 x, s32 y);
