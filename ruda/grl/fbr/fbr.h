// The renderer operations of the five kinds: 16-bit colour (fbr_16_), texture (fbr_16t_) and
// XOR (fbr_16x_), 32-bit ARGB (fbr_32_) and RGB (fbr_32RGB_). Blits take a source region whose
// bounding box is the part of the image drawn, a packed position and rotation flags; scaled
// blits a destination and a source rectangle (regions whose bounding boxes are used); at-forms
// draw the image's own bounds at (x, y).
#pragma once

#include "ruda/grl/fbr/geometry.h"
#include "ruda/grl/image.h"

#define FBR_BLIT(name) u32 name(Fbr* r, const GrlImage* img, u32 region, u32 position, u32 flags)
#define FBR_SCALE(name) u32 name(Fbr* r, u32 dst_region, const GrlImage* img, u32 src_region)
#define FBR_AT(name) u32 name(Fbr* r, s32 x, s32 y, const GrlImage* img, u32 flags)

FBR_BLIT(fbr_16_blitS32Key);
FBR_BLIT(fbr_16_blitMask1);
FBR_BLIT(fbr_16_blitBitmap1);
FBR_BLIT(fbr_16_16_blit);
FBR_BLIT(fbr_16_16_blitTransRectangular);
FBR_BLIT(fbr_16_blitS32Alpha);
FBR_BLIT(fbr_16_blitMask8);
FBR_BLIT(fbr_16_blitIndexed8);
FBR_SCALE(fbr_16_scaledS32Key);
FBR_SCALE(fbr_16_scaledBitmap1);
FBR_SCALE(fbr_16_scaledS16Key);
FBR_SCALE(fbr_16_scaledS32Alpha);
FBR_SCALE(fbr_16_scaledMask8);
FBR_SCALE(fbr_16_scaledIndexed8);
FBR_AT(fbr_16_blitMask1_at);
FBR_AT(fbr_16_16_blit_at);
FBR_AT(fbr_16_blitS32Alpha_at);
FBR_AT(fbr_16_blitMask8_at);
FBR_AT(fbr_16_blitIndexed8_at);

FBR_BLIT(fbr_16t_blitMask1);
FBR_BLIT(fbr_16t_blitBitmap1);
FBR_BLIT(fbr_16t_blitMask8);
FBR_SCALE(fbr_16t_scaledBitmap1);
FBR_SCALE(fbr_16t_scaledMask8);
FBR_AT(fbr_16t_blitMask1_at);
FBR_AT(fbr_16t_blitMask8_at);

FBR_BLIT(fbr_16x_blitS32Key);
FBR_BLIT(fbr_16x_blitMask1);
FBR_BLIT(fbr_16x_blitBitmap1);
FBR_BLIT(fbr_16x_blitS16);
FBR_BLIT(fbr_16x_blitS16Key);
FBR_BLIT(fbr_16x_blitS32Alpha);
FBR_BLIT(fbr_16x_blitMask8);
FBR_BLIT(fbr_16x_blitIndexed8);
FBR_SCALE(fbr_16x_scaledS32Key);
FBR_SCALE(fbr_16x_scaledBitmap1);
FBR_SCALE(fbr_16x_scaledS16Key);
FBR_SCALE(fbr_16x_scaledS32Alpha);
FBR_SCALE(fbr_16x_scaledMask8);
FBR_SCALE(fbr_16x_scaledIndexed8);
FBR_AT(fbr_16x_blitMask1_at);
FBR_AT(fbr_16x_blitS16_at);
FBR_AT(fbr_16x_blitS32Alpha_at);
FBR_AT(fbr_16x_blitMask8_at);
FBR_AT(fbr_16x_blitIndexed8_at);

FBR_BLIT(fbr_32_blitS32Key);
FBR_BLIT(fbr_32_blitMask1);
FBR_BLIT(fbr_32_blitBitmap1);
FBR_BLIT(fbr_32_blitS16Key);
FBR_BLIT(fbr_32_blitS32Alpha);
FBR_BLIT(fbr_32_blitMask8);
FBR_BLIT(fbr_32_blitIndexed8);
FBR_SCALE(fbr_32_scaledS32Key);
FBR_SCALE(fbr_32_scaledBitmap1);
FBR_SCALE(fbr_32_scaledS16Key);
FBR_SCALE(fbr_32_scaledS32Alpha);
FBR_SCALE(fbr_32_scaledMask8);
FBR_SCALE(fbr_32_scaledIndexed8);
FBR_AT(fbr_32_blitMask1_at);
FBR_AT(fbr_32_blitS32Alpha_at);
FBR_AT(fbr_32_blitMask8_at);
FBR_AT(fbr_32_blitIndexed8_at);

FBR_BLIT(fbr_32RGB_32RGB_blit);
FBR_BLIT(fbr_32RGB_32RGB_blitTransRectangular);
FBR_BLIT(fbr_32RGB_blitMask1);
FBR_BLIT(fbr_32RGB_blitBitmap1);
FBR_BLIT(fbr_32RGB_blitS16Key);
FBR_BLIT(fbr_32RGB_blitS32Alpha);
FBR_BLIT(fbr_32RGB_blitMask8);
FBR_BLIT(fbr_32RGB_blitIndexed8);
FBR_SCALE(fbr_32RGB_scaledS32Key);
FBR_SCALE(fbr_32RGB_scaledBitmap1);
FBR_SCALE(fbr_32RGB_scaledS16Key);
FBR_SCALE(fbr_32RGB_scaledS32Alpha);
FBR_SCALE(fbr_32RGB_scaledMask8);
FBR_SCALE(fbr_32RGB_scaledIndexed8);
FBR_AT(fbr_32RGB_32RGB_blit_at);
FBR_AT(fbr_32RGB_blitMask1_at);
FBR_AT(fbr_32RGB_blitS32Alpha_at);
FBR_AT(fbr_32RGB_blitMask8_at);
FBR_AT(fbr_32RGB_blitIndexed8_at);

// Drawing primitives of every kind.
#define FBR_PRIMITIVES(k)                                                                          \
    void k##span(Fbr* r, s32 x0, s32 x1, s32 y);                                                   \
    void k##fillrect(Fbr* r, s32 x, s32 y, s32 w, s32 h);                                          \
    void k##fillrect_pattern(Fbr* r, s32 x, s32 y, s32 w, s32 h, u32 pattern);                     \
    void k##line(Fbr* r, s32 x0, s32 y0, s32 x1, s32 y1, u32 pattern);                             \
    void k##polygon(Fbr* r, const s32* xs, const s32* ys, s32 count, s32 dx, s32 dy);              \
    void k##triangle(Fbr* r, s32 x0, s32 y0, s32 x1, s32 y1, s32 x2, s32 y2);                      \
    void k##arc(Fbr* r, s32 x, s32 y, s32 w, s32 h, s32 start, s32 extent);                        \
    void k##ellipse_arc(Fbr* r, s32 x, s32 y, s32 w, s32 h, s32 start, s32 extent, u32 pattern);   \
    void k##text(Fbr* r, u32 font, const u16* chars, s32 count, u32 position, bool anti_alias,     \
                 u32 flags, bool underline)

FBR_PRIMITIVES(fbr_16_);
FBR_PRIMITIVES(fbr_16t_);
FBR_PRIMITIVES(fbr_16x_);
FBR_PRIMITIVES(fbr_32_);
FBR_PRIMITIVES(fbr_32RGB_);

// YUV 4:2:0 pictures into an RGB565 renderer.
u32 fbr_yuv_to_565(u32 y, u32 u, u32 v);
u32 fbr_16_yuv420_blit(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scanline, u32 region,
                       u32 position, u32 flags);
void fbr_16_yuv420_rect(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scanline, u32 top_left,
                        u32 bottom_right, u32 position, u32 flags);
u32 fbr_16_yuv_half_blit(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scanline, u32 region,
                         u32 position, u32 flags);
void fbr_16_yuv_half_rect(Fbr* r, const u8* Y, const u8* U, const u8* V, s32 scanline, u32 top_left,
                          u32 bottom_right, u32 position, u32 flags);

// The image filters into 16-bit and 32-bit RGB off-screen images are in ruda/grl/draw/filters.h.
