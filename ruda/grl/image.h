// The records that renderers share with the Java side, word by word: references, images and the
// frame-buffer renderer. Every reference and address in them is a 32-bit word.
#pragma once

#include "ruda/port/types.h"

// A reference: the first word points to an object's field block or an array's first element;
// the second belongs to the virtual machine (for an array: length << 5 | element type), 0 when
// the library made the record itself.
struct GrlRef {
    u32 data;
    u32 meta;
};

template <typename T> inline T* grl_deref(u32 ref_word) {
    if (!ref_word) return nullptr;
    return word_ptr<T>(word_ptr<GrlRef>(ref_word)->data);
}
// Elements of the array a reference names, or 0 when the reference does not say.
inline u32 grl_ref_length(u32 ref_word) {
    return ref_word ? word_ptr<GrlRef>(ref_word)->meta >> 5 : 0;
}
// The same, or -1 when the reference does not say (its second word is 0); a Java array's
// second word always carries its element type, so an empty array says 0.
inline s64 grl_ref_limit(u32 ref_word) {
    if (!ref_word || word_ptr<GrlRef>(ref_word)->meta == 0) return -1;
    return word_ptr<GrlRef>(ref_word)->meta >> 5;
}

// A Java image, or the screen object that owns renderers.
struct GrlImage {
    s32 width;
    s32 height;
    s32 offset;   // first pixel in the pixel array (1-bit blits add it to every bit index)
    s32 scanline; // elements per row (bits for 1-bit images)
    u32 java4, java5;
    u32 bounds;       // reference to a region whose bounding box is the image's extent
    u32 renderers;    // reference to an array of references to renderers
    u32 colour_model; // reference to the colour model object
    u32 format;       // pixel format number
    u32 java10;
    u32 pixels; // reference to the pixel array
};
static_assert(sizeof(GrlImage) == 48);

// Colour model: 16- and 32-bit images keep the transparent value (-1 none) in word 0; 8-bit
// indexed images a reference to the palette in word 0 and the transparent index in word 2.
struct GrlColourModel {
    u32 word0;
    u32 word1;
    u32 transparent_index;
};

enum : u32 { FBR_MODE_CLEAR = 2, FBR_MODE_RAW_PALETTE = 6 };

// A frame-buffer renderer. Kernel surfaces use words 0 to 12; 13 to 19 belong to the XOR and
// texture renderers of the Java side.
struct Fbr {
    u32 colour;
    u32 bg_colour;
    u32 alpha;
    u32 bg_alpha;
    u32 mode;
    u32 clip;   // reference to the clip region, never null
    u32 damage; // reference to a GrlDamage, or 0
    u32 java7, java8, java9;
    u32 target;     // reference to the target image
    u32 base;       // address of pixel (0, 0)
    s32 stride;     // pixels per row
    u32 xor_colour; // XOR colour, or the texture image's reference in texture renderers
    s32 tex_x, tex_y;
    s32 tex_w, tex_h;
    s32 tex_shear;
    u32 texels; // address of the texture's ARGB texels, tex_w * tex_h
};
static_assert(sizeof(Fbr) == 80);

inline u32 grl_pack(s32 x, s32 y) {
    return (u32(y) << 16) | (u32(x) & 0xFFFF);
}
inline s32 grl_unpack_x(u32 p) {
    return s16(p & 0xFFFF);
}
inline s32 grl_unpack_y(u32 p) {
    return s16(p >> 16);
}

u32 grl_image_width(const GrlImage* image);
u32 grl_image_height(const GrlImage* image);
// The field block of renderer [index] of the image's renderers array, or 0.
Fbr* grl_surface_fbr(const GrlImage* image, u32 index);
