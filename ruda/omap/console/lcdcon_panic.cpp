// The crash screen: the picture on the console's surface dimmed (or tinted), then the crash
// text in white over it, line by line.
#include "ruda/grl/fbr/pixel.h"
#include "ruda/grl/region.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/console/lcdcon_state.h"

namespace {

using lcdcon::g;

// Every pixel of the clip box re-coloured: mode > 0 tints all but pure white, mode 0 darkens.
void recolour(s32 mode) {
    Fbr* f = g.surface->renderer;
    s16 x0, y0, x1, y1;
    if (!region_bounds(f->clip, &x0, &y0, &x1, &y1)) return;
    u16* base = word_ptr<u16>(f->base);
    for (s32 y = y0; y < y1; y++) {
        u16* row = base + s64(y) * f->stride;
        for (s32 x = x0; x < x1; x++) {
            u32 rgb = rgb565_to_rgb(row[x]);
            if (mode > 0) {
                if (rgb == 0xFFFFFF) continue;
                rgb = (rgb & 0x7F7F7F) | 0x800080;
            } else {
                rgb = (rgb >> 1 & 0x7F7F7F) | 0x8000;
            }
            row[x] = u16(argb_to_565(rgb));
        }
    }
}

} // namespace

s32 con_panic_print(const char* text, s32 mode) {
    if (!g.ready || !g.surface) return -1;
    if (mode >= 0) recolour(mode);
    s16 bx0, by0, bx1, by1;
    grl_clipbounds(g.surface, &bx0, &by0, &bx1, &by1);
    s32 row_h = s32(g.row_h), cell_w = s32(g.cell_w);
    s32 y = mode == 0 ? by0 + row_h : mode > 0 ? mode : by1 + mode * row_h;
    s32 x = bx0;
    Fbr* f = g.surface->renderer;
    f->colour = argb_to_565(0xFFFFFFFF);
    for (const char* p = text; *p && y + row_h <= by1; p++) {
        if (*p == '\n' || x + cell_w > bx1) {
            x = bx0;
            y += row_h;
            if (*p == '\n' || y + row_h > by1) continue;
        }
        x += grl_drawchar(g.surface, x, y + row_h - 1, u8(*p));
    }
    grl_surface_flush(g.surface);
    return y + row_h;
}
