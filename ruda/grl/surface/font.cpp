// Bitmap fonts: glyph records over font data, glyph lookup with sub-fonts and fallback, and the
// one built-in font.
#include "ruda/grl/surface/font.h"

#include <cstring>

#include "ruda/port/mem/heap.h"

namespace {

// Drawing a glyph needs an image record with references to its bounds and rows; they are made
// once per glyph, after the glyph table in the same block.
struct GlyphImage {
    GrlImage image;
    GrlRef bounds_ref;
    GrlRef pixels_ref;
    s16 bounds[11];
};

GlyphImage* images_of(const GrlFont* font) {
    return reinterpret_cast<GlyphImage*>(font->glyphs + font->count);
}

GrlFont g_builtin;
bool g_builtin_ready;

} // namespace

void grl_font_init(GrlFont* font, const u8* data) {
    font->width = data[0];
    font->height = data[1];
    font->first = data[2];
    font->count = data[3];
    font->last = u16(font->first + font->count - 1);
    font->default_code = 32;
    font->base = font->first;
    font->subfont_count = 0;
    font->subfonts = nullptr;
    u32 n = font->count;
    void* block = emallocz(n * (sizeof(GrlGlyph) + sizeof(GlyphImage)));
    if (is_error_ptr(block)) {
        font->glyphs = nullptr;
        return;
    }
    font->glyphs = static_cast<GrlGlyph*>(block);
    GlyphImage* images = images_of(font);
    for (u32 i = 0; i < n; i++) {
        GrlGlyph& g = font->glyphs[i];
        g.width = font->width;
        g.height = font->height;
        g.row_bits = 1;
        g.baseline = u16(font->height - 1);
        g.rows = data + 4 + i * font->height;
        GlyphImage& gi = images[i];
        const s16 bounds[11] = {
            11, 0, 0, 0, s16(g.width), s16(g.height), 0, s16(g.height), 1, 0, s16(g.width)};
        memcpy(gi.bounds, bounds, sizeof bounds);
        gi.bounds_ref = GrlRef{ptr_word(gi.bounds), 0};
        gi.pixels_ref = GrlRef{ptr_word(g.rows), u32(g.height) << 5};
        gi.image.width = g.width;
        gi.image.height = g.height;
        gi.image.scanline = 1;
        gi.image.bounds = ptr_word(&gi.bounds_ref);
        gi.image.pixels = ptr_word(&gi.pixels_ref);
        gi.image.colour_model = 0;
        gi.image.format = 1;
    }
}

GrlFont* grl_font_by_name(const char* name, u32, u32 flag) {
    if (flag != 0 || !name) return nullptr;
    if (strcmp(name, "console") && strcmp(name, "bitmap") && strcmp(name, "panic") &&
        strcmp(name, "default"))
        return nullptr;
    if (!g_builtin_ready) {
        grl_font_init(&g_builtin, grl_builtin_font_data);
        g_builtin_ready = g_builtin.glyphs != nullptr;
    }
    return g_builtin_ready ? &g_builtin : nullptr;
}

const GrlGlyph* grl_font_glyph(const GrlFont* font, u32 code) {
    if (!font || code < font->first || code > font->last) return nullptr;
    u32 i = code - font->base;
    if (i < font->count && font->glyphs) return &font->glyphs[i];
    for (u32 k = 0; k < font->subfont_count; k++) {
        const GrlGlyph* g = grl_font_glyph(&font->subfonts[k], code);
        if (g) return g;
    }
    return nullptr;
}

const GrlGlyph* grl_font_glyph_or_default(const GrlFont* font, u32 code) {
    const GrlGlyph* g = grl_font_glyph(font, code);
    return g ? g : grl_font_glyph(font, font ? font->default_code : 32);
}

const GrlImage* grl_glyph_image(const GrlFont* font, const GrlGlyph* glyph) {
    // The glyph belongs to this font or to one of its sub-fonts.
    for (const GrlFont* f = font; f;) {
        if (f->glyphs && glyph >= f->glyphs && glyph < f->glyphs + f->count)
            return &images_of(f)[glyph - f->glyphs].image;
        const GrlFont* next = nullptr;
        for (u32 k = 0; k < f->subfont_count && !next; k++) {
            const GrlImage* im = grl_glyph_image(&f->subfonts[k], glyph);
            if (im) return im;
        }
        f = next;
    }
    return nullptr;
}

s32 grl_text_width(const GrlFont* font, const u8* bytes, s32 count) {
    s32 w = 0;
    for (s32 i = 0; i < count; i++) {
        const GrlGlyph* g = grl_font_glyph_or_default(font, bytes[i]);
        if (g) w += g->width;
    }
    return w;
}

s32 grl_text_width16(const GrlFont* font, const u16* chars, s32 count) {
    s32 w = 0;
    for (s32 i = 0; i < count; i++) {
        const GrlGlyph* g = grl_font_glyph_or_default(font, chars[i]);
        if (g) w += g->width;
    }
    return w;
}
