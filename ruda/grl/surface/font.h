// Bitmap fonts of kernel surfaces, and the built-in 7 x 8 font.
#pragma once

#include "ruda/grl/image.h"

struct GrlGlyph {
    u16 width; // also the advance
    u16 height;
    u16 row_bits; // 1: each glyph row is one byte
    u16 baseline; // height - 1
    const u8* rows;
};

struct GrlFont {
    u16 width, height;
    u16 first, last;
    u16 default_code;
    u16 base;
    u32 count;
    GrlGlyph* glyphs;
    u32 subfont_count;
    GrlFont* subfonts;
};

// Font data: width, height, first code, glyph count, then count x height row bytes.
extern const u8 grl_builtin_font_data[4 + 128 * 8];

// Fill font from font data; the glyph table comes from the kernel heap (null when that fails).
void grl_font_init(GrlFont* font, const u8* data);
// The built-in font for "console", "bitmap", "panic" and "default"; null for any other name or
// when flag is not 0.
GrlFont* grl_font_by_name(const char* name, u32 unused, u32 flag);
const GrlGlyph* grl_font_glyph(const GrlFont* font, u32 code);
const GrlGlyph* grl_font_glyph_or_default(const GrlFont* font, u32 code);
// The 1-bit image record through which a glyph is drawn (bounds 0, 0, width, height).
const GrlImage* grl_glyph_image(const GrlFont* font, const GrlGlyph* glyph);
s32 grl_text_width(const GrlFont* font, const u8* bytes, s32 count);
s32 grl_text_width16(const GrlFont* font, const u16* chars, s32 count);
