// A JPEG picture drawn centred at a point of the LCD text console's surface.
#include "ruda/grl/image.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/grl/splash/splash.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

void grl_put_image_at(const u8* data, u32 size, s32 x, s32 y) {
    GrlSurface* s = con_surface();
    if (!s) return;
    if (s->display->mode.format != PIXFMT_RGB565) {
        kprintf("unknown mode in %s\n", "grl_put_image_at");
        return;
    }
    u32 w, h;
    u16* pixels;
    if (!grl_read_jpeg(data, size, 5, 6, 5, &w, &h, &pixels)) {
        kprintf("%s - image failed to load\n", "grl_put_image_at");
        return;
    }
    s16 x0, y0, x1, y1;
    grl_clipbounds(s, &x0, &y0, &x1, &y1);
    if (x < 0) x = x1 / 2;
    if (y < 0) y = y1 / 2;
    // The picture's size as a signed 16-bit region can hold it; larger pictures are cut there.
    s32 cw = w > 0x7FFF ? 0x7FFF : s32(w), ch = h > 0x7FFF ? 0x7FFF : s32(h);
    s32 left = x - cw / 2, top = y - ch / 2;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    s16 bounds[11] = {11, 0, 0, 0, s16(cw), s16(ch), 0, s16(ch), 1, 0, s16(cw)};
    GrlRef bounds_ref = {ptr_word(bounds), 11u << 5};
    GrlRef pixels_ref = {ptr_word(pixels), 0};
    GrlImage image = {};
    image.width = cw;
    image.height = ch;
    image.scanline = s32(w);
    image.bounds = ptr_word(&bounds_ref);
    image.format = PIXFMT_RGB565;
    image.pixels = ptr_word(&pixels_ref);
    grl_put_image(s, left, top, &image);
    grl_surface_flush(s);
    efree(pixels);
}

void grl_put_image_centered(const u8* data, u32 size) {
    grl_put_image_at(data, size, -1, -1);
}
