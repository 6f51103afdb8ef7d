// Glyph records of the built-in bitmap font: one-bit glyphs, and grey glyphs of coverage 0 or 255,
// made once per code (codes above 127 draw the space).
#include <cstring>

#include "ruda/grl/glyph.h"
#include "ruda/grl/surface/font.h"
#include "ruda/port/mem/heap.h"

namespace {

GlyphRecord* g_cache[2][128];

} // namespace

GlyphRecord* grl_bitmap_font_glyph(u32 code, bool grey) {
    if (code >= 128) code = 32;
    GlyphRecord*& slot = g_cache[grey][code];
    if (slot) return slot;
    GrlFont* font = grl_font_by_name("bitmap", 0, 0);
    const GrlGlyph* g = grl_font_glyph_or_default(font, code);
    if (!g) return nullptr;
    u32 pitch = grey ? g->width : 1;
    auto* rec = static_cast<GlyphRecord*>(emallocz(sizeof(GlyphRecord) + pitch * g->height));
    if (is_error_ptr(rec)) return nullptr;
    rec->code = code;
    rec->pixel_mode = grey ? 2 : 1;
    rec->left = 0;
    rec->top = s16(g->baseline);
    rec->width = g->width;
    rec->rows = g->height;
    rec->pitch = u16(pitch);
    rec->advance_x = s16(g->width);
    rec->valid = 1;
    u8* bits = reinterpret_cast<u8*>(rec + 1);
    for (u32 y = 0; y < g->height; y++) {
        if (!grey)
            bits[y] = g->rows[y];
        else
            for (u32 x = 0; x < g->width; x++)
                bits[y * pitch + x] = (g->rows[y] >> (7 - x) & 1) ? 255 : 0;
    }
    slot = rec;
    return rec;
}
