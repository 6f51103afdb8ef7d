// Surfaces on a display and the surface drawing calls.
#include "ruda/grl/surface/surface.h"

#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/port/mem/heap.h"

namespace {

struct ClipRecord {
    GrlRef ref;
    s16 region[11];
};

struct DamageRecord {
    GrlRef ref;
    GrlDamage box;
};

bool mirror_x(const GrlSurface* s) {
    return s->flags & FBR_MIRROR_X;
}
bool mirror_y(const GrlSurface* s) {
    return s->flags & FBR_MIRROR_Y;
}
bool swapped(const GrlSurface* s) {
    return s->flags & FBR_SWAP;
}

// A surface point in device coordinates.
void to_device(const GrlSurface* s, s32* x, s32* y) {
    s32 dx = mirror_x(s) ? s->width - *x - 1 : *x;
    s32 dy = mirror_y(s) ? s->height - *y - 1 : *y;
    if (swapped(s)) {
        s32 t = dx;
        dx = dy;
        dy = t;
    }
    *x = dx;
    *y = dy;
}

} // namespace

u32 grl_display_stride(const GrlDisplay* d) {
    return (d->mode.flags & FBR_SWAP) ? d->mode.height : d->mode.width;
}

GrlSurface* grl_surface_create(GrlDisplay* display) {
    u32 f = display->mode.format;
    bool sixteen = f >= 6 && f <= 9;
    bool plain = f == 3 || f == 4 || f == 5 || f == 10 || f == 11 || f == 12 || f == 14;
    if (!sixteen && !plain && f != 1 && f != 2) return nullptr;
    u32 size = sizeof(GrlSurface) + sizeof(Fbr) + (sixteen ? sizeof(GrlReader) : 0);
    u8* block = static_cast<u8*>(emallocz(size));
    if (is_error_ptr(block)) return nullptr;
    GrlSurface* s = reinterpret_cast<GrlSurface*>(block);
    s->renderer = reinterpret_cast<Fbr*>(block + sizeof(GrlSurface));
    s->reader =
        sixteen ? reinterpret_cast<GrlReader*>(block + sizeof(GrlSurface) + sizeof(Fbr)) : nullptr;
    s->display = display;
    s->flags = display->mode.flags;
    s->format = u8(f);
    s->width = display->mode.width;
    s->height = display->mode.height;

    ClipRecord* clip = static_cast<ClipRecord*>(emallocz(sizeof(ClipRecord)));
    if (is_error_ptr(clip)) {
        efree(block);
        return nullptr;
    }
    s16 w = s16(s->width), h = s16(s->height);
    if (swapped(s)) {
        s16 t = w;
        w = h;
        h = t;
    }
    const s16 one[11] = {11, 0, 0, 0, w, h, 0, h, 1, 0, w};
    for (int i = 0; i < 11; i++)
        clip->region[i] = one[i];
    clip->ref = GrlRef{ptr_word(clip->region), 11u << 5};
    s->renderer->clip = ptr_word(&clip->ref);

    if (display->update && display->damage_tracking) {
        DamageRecord* dmg = static_cast<DamageRecord*>(emallocz(sizeof(DamageRecord)));
        if (is_error_ptr(dmg)) {
            efree(clip);
            efree(block);
            return nullptr;
        }
        damage_reset(&dmg->box);
        dmg->ref = GrlRef{ptr_word(&dmg->box), 0};
        s->renderer->damage = ptr_word(&dmg->ref);
    }

    if (sixteen || plain) {
        s->renderer->base = ptr_word(display->pixels);
        s->renderer->stride = s32(grl_display_stride(display));
    }
    if (sixteen) {
        s->reader->base = static_cast<u16*>(display->pixels);
        s->reader->stride = s->renderer->stride;
        s->line = fbr_16_line;
        s->fill = fbr_16_fillrect;
        s->glyph = fbr_16_blitMask1_at;
        s->image = fbr_16_16_blit_at;
        s->read_begin = grl_reader_begin;
        s->read_next = grl_reader_next;
    }
    return s;
}

void grl_surface_free(GrlSurface* s) {
    if (!s) return;
    Fbr* r = s->renderer;
    if (r->damage) efree(word_ptr<DamageRecord>(r->damage));
    if (r->clip) efree(word_ptr<ClipRecord>(r->clip));
    efree(s);
}

void grl_surface_flush(GrlSurface* s) {
    GrlDisplay* d = s->display;
    if (u32 ref = s->renderer->damage) {
        GrlDamage* box = grl_deref<GrlDamage>(ref);
        if (damage_is_empty(box)) return;
        if (d->update) d->update(d, box);
        damage_reset(box);
        return;
    }
    if (d->update) d->update(d, nullptr);
}

void grl_reader_begin(GrlReader* rd, s32 x, s32 y, s32 w, s32 h) {
    rd->cursor = rd->base + (s64(y) * rd->stride + x);
    rd->row_end = rd->cursor + w;
    rd->skip = rd->stride - w;
    rd->rows_left = h;
}

u32 grl_reader_next(GrlReader* rd) {
    if (rd->cursor == rd->row_end) {
        if (rd->rows_left-- > 0) rd->row_end += rd->stride;
        rd->cursor += rd->skip;
    }
    return *rd->cursor++;
}

u32 grl_pixel_raw(GrlSurface* s, s32 x, s32 y) {
    if (!s->read_begin || !s->read_next) return 0;
    to_device(s, &x, &y);
    s->read_begin(s->reader, x, y, 1, 1);
    return s->read_next(s->reader);
}

u32 grl_getpixel(GrlSurface* s, s32 x, s32 y) {
    return grl_convert_via_table(s->format, PIXFMT_ARGB8888, grl_pixel_raw(s, x, y));
}

void grl_line(GrlSurface* s, s32 x0, s32 y0, s32 x1, s32 y1, u32 pattern) {
    if (!s->line) return;
    to_device(s, &x0, &y0);
    to_device(s, &x1, &y1);
    s->line(s->renderer, x0, y0, x1, y1, pattern);
}

void grl_hline(GrlSurface* s, s32 x0, s32 y, s32 x1) {
    grl_line(s, x0, y, x1, y, 0);
}

void grl_vline(GrlSurface* s, s32 x, s32 y0, s32 y1) {
    grl_line(s, x, y0, x, y1, 0);
}

void grl_rect(GrlSurface* s, s32 x, s32 y, s32 w, s32 h) {
    if (w < 0 || h < 0) return;
    grl_hline(s, x, y, x + w);
    grl_vline(s, x, y, y + h);
    grl_vline(s, x + w, y, y + h);
    grl_hline(s, x, y + h, x + w);
}

void grl_fillrect(GrlSurface* s, s32 x, s32 y, s32 w, s32 h) {
    if (!s->fill) return;
    if (mirror_x(s)) x = s->width - w - x;
    if (mirror_y(s)) y = s->height - h - y;
    if (swapped(s)) {
        s32 t = x;
        x = y;
        y = t;
        t = w;
        w = h;
        h = t;
    }
    s->fill(s->renderer, x, y, w, h);
}

void grl_clearrect(GrlSurface* s, s32 x, s32 y, s32 w, s32 h) {
    u32 colour = s->renderer->colour;
    s->renderer->colour = s->renderer->bg_colour;
    grl_fillrect(s, x, y, w, h);
    s->renderer->colour = colour;
}

// The image's own origin goes where the surface point (x, y) lands on the device; the glyph
// operation turns the image about that origin with the surface's flags.
void grl_blit_image(GrlSurface* s, s32 x, s32 y, const GrlImage* image) {
    if (!s->glyph || !image) return;
    to_device(s, &x, &y);
    s->glyph(s->renderer, x, y, image, s->flags);
}

void grl_put_image(GrlSurface* s, s32 x, s32 y, const GrlImage* image) {
    if (!s->image || !image) return;
    s->image(s->renderer, x, y, image, s->flags);
}

void grl_clipbounds(GrlSurface* s, s16* x0, s16* y0, s16* x1, s16* y1) {
    if (!s->renderer->clip) {
        *x0 = *y0 = *x1 = *y1 = 0x7FFF;
        return;
    }
    s16 a, b, c, d;
    region_bounds(s->renderer->clip, &a, &b, &c, &d);
    if (swapped(s)) {
        s16 t = a;
        a = b;
        b = t;
        t = c;
        c = d;
        d = t;
    }
    if (mirror_x(s)) {
        s16 t = a;
        a = s16(s->width - c);
        c = s16(s->width - t);
    }
    if (mirror_y(s)) {
        s16 t = b;
        b = s16(s->height - d);
        d = s16(s->height - t);
    }
    *x0 = a;
    *y0 = b;
    *x1 = c;
    *y1 = d;
}

s32 grl_drawchar(GrlSurface* s, s32 x, s32 y, u32 code) {
    const GrlGlyph* g = grl_font_glyph_or_default(s->font, code);
    if (!g) return 0;
    grl_blit_image(s, x, y - g->baseline, grl_glyph_image(s->font, g));
    return g->width;
}

s32 grl_drawstring(GrlSurface* s, s32 x, s32 y, const u8* bytes, s32 count) {
    s32 w = 0;
    for (s32 i = 0; i < count; i++)
        w += grl_drawchar(s, x + w, y, bytes[i]);
    return w;
}

s32 grl_drawstring16(GrlSurface* s, s32 x, s32 y, const u16* chars, s32 count) {
    s32 w = 0;
    for (s32 i = 0; i < count; i++)
        w += grl_drawchar(s, x + w, y, chars[i]);
    return w;
}

GrlFont* grl_setfont(GrlSurface* s, const char* name) {
    s->font = grl_font_by_name(name, 0, 0);
    return s->font;
}

void grl_setfont_ptr(GrlSurface* s, GrlFont* font) {
    s->font = font;
}
