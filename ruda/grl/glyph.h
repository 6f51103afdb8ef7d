// Cached glyphs of the FreeType font natives as the renderers' text operations read them (the
// lookups: native/com/veltra/grl/freetype/glyph_lookup.h).
#pragma once

#include "ruda/port/types.h"

struct GlyphRecord {
    u32 code;
    u32 next;
    u16 pixel_mode; // 1 one bit per pixel, 2 eight-bit grey
    s16 left, top;  // bitmap offset from the pen, top counted upwards
    u16 width, rows, pitch;
    s16 advance_x, advance_y;
    u8 valid;
    u8 pad[3];
    // the bitmap follows: |pitch * rows| bytes
    const u8* bitmap() const { return reinterpret_cast<const u8*>(this + 1); }
};
static_assert(sizeof(GlyphRecord) == 28);

// The built-in bitmap font's glyph of code, made once (null when the heap is exhausted).
GlyphRecord* grl_bitmap_font_glyph(u32 code, bool grey);
