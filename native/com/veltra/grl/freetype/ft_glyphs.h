// Glyph lookups of the sized faces: the per-size caches the renderers' text operations read
// (ruda/grl/glyph.h), the icons of the private-use area and the built-in punctuation of one face.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "native/com/veltra/grl/freetype/glyph_lookup.h"
#include "ruda/port/types.h"

// Word indices of a FreeTypeSize object.
enum SizeWord : u32 {
    kSizeHandle = 1,
    kMonoHead = 2,
    kGreyHead = 3,
    kMonoCount = 4,
    kGreyCount = 5,
    kSizeLock = 6,
    kCacheLock = 7,
    kFallback = 10,
};
// A list grows to this many records before it is cut back to kCacheKeep.
constexpr u32 kCacheLimit = 175, kCacheKeep = 150;

u32 ftface_is_icon_char(u32 code);
u32 ftface_icon_code(u32 code); // the caller has checked ftface_is_icon_char
// Loads the one-bit glyph of code at the face's active size into *slot; 1, or 0 on an error.
// The caller holds ft_lock.
u32 ftface_load_glyph(FT_Face face, u32 code, FT_GlyphSlot* slot);
// Whether the size (its field area) has a glyph for code.
bool ftsize_has_glyph(const u32* size_fields, u32 code);
// Sum of the monochrome advances of chars[max(start, 0) .. min(end, length)).
s32 ftsize_chars_width(u32 size_ref, const u16* chars, s32 length, s32 start, s32 end);
bool ftface_has_punctuation(FT_Face face, u32 code); // the built-in bitmaps serve code
// Frees every record of both lists of the size (the counts stay).
void ftsize_free_caches(u32 size_ref);
