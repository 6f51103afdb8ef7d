// Image filters into off-screen 16-bit (RGB565) and 32-bit RGB images: affine transform,
// convolution and lookup tables. Every read and write is checked against the images' sizes.
#pragma once

#include "ruda/grl/fbr/fbr.h"

u32 fbr_16_transform(const GrlImage* src, GrlImage* dst, const s32* matrix, const s32* rect);
u32 fbr_32RGB_transform(const GrlImage* src, GrlImage* dst, const s32* matrix, const s32* rect);
u32 fbr_16_convolve(const GrlImage* src, GrlImage* dst, s32 kw, s32 kh, const s32* kernel,
                    u32 edge);
u32 fbr_32RGB_convolve(const GrlImage* src, GrlImage* dst, s32 kw, s32 kh, const s32* kernel,
                       u32 edge);
u32 fbr_16_lookup(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset);
u32 fbr_32RGB_lookup(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset);
u32 fbr_16_lookup8(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset);
u32 fbr_32RGB_lookup8(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset);
