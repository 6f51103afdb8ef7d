// Programs that draw text without the FreeType font natives (the scene tool, the library's own
// tests) get the built-in bitmap font's glyphs. The definitions are weak: where the font natives
// are linked, theirs serve.
#include "native/com/veltra/grl/freetype/glyph_lookup.h"

__attribute__((weak)) GlyphRecord* ftsize_mono_glyph(u32, u32 code) {
    return grl_bitmap_font_glyph(code, false);
}

__attribute__((weak)) GlyphRecord* ftsize_gray_glyph(u32, u32 code) {
    return grl_bitmap_font_glyph(code, true);
}
