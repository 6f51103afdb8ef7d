// Drawing surfaces on a display, and the calls through which kernel code draws on them in
// surface coordinates (turned into device coordinates by the surface's rotation flags).
#pragma once

#include "ruda/grl/surface/display.h"
#include "ruda/grl/surface/font.h"

struct GrlReader {
    u16* base;
    u16* cursor;
    u16* row_end;
    s32 stride;
    s32 skip;
    s32 rows_left;
};

struct GrlSurface {
    GrlDisplay* display;
    GrlFont* font;
    u8 flags;
    u8 format;
    u16 width, height; // the mode's, not swapped
    void (*line)(Fbr*, s32 x0, s32 y0, s32 x1, s32 y1, u32 pattern);
    void (*fill)(Fbr*, s32 x, s32 y, s32 w, s32 h);
    u32 (*glyph)(Fbr*, s32 x, s32 y, const GrlImage* image, u32 flags);
    u32 (*image)(Fbr*, s32 x, s32 y, const GrlImage* image, u32 flags);
    void (*read_begin)(GrlReader*, s32 x, s32 y, s32 w, s32 h);
    u32 (*read_next)(GrlReader*);
    Fbr* renderer;
    GrlReader* reader;
};

// A surface for the display's current mode: its renderer draws into the display's frame
// buffer, clipped to the whole screen. Null when memory runs out.
GrlSurface* grl_surface_create(GrlDisplay* display);
void grl_surface_free(GrlSurface* surface);
// Pushes the surface's damaged box to the display (nothing when it is empty), or the whole
// screen when the surface keeps no damage box.
void grl_surface_flush(GrlSurface* surface);
void grl_reader_begin(GrlReader* reader, s32 x, s32 y, s32 w, s32 h);
u32 grl_reader_next(GrlReader* reader);

u32 grl_pixel_raw(GrlSurface* s, s32 x, s32 y);
u32 grl_getpixel(GrlSurface* s, s32 x, s32 y);
void grl_line(GrlSurface* s, s32 x0, s32 y0, s32 x1, s32 y1, u32 pattern);
void grl_hline(GrlSurface* s, s32 x0, s32 y, s32 x1);
void grl_vline(GrlSurface* s, s32 x, s32 y0, s32 y1);
void grl_rect(GrlSurface* s, s32 x, s32 y, s32 w, s32 h);
void grl_fillrect(GrlSurface* s, s32 x, s32 y, s32 w, s32 h);
void grl_clearrect(GrlSurface* s, s32 x, s32 y, s32 w, s32 h);
void grl_blit_image(GrlSurface* s, s32 x, s32 y, const GrlImage* image);
void grl_put_image(GrlSurface* s, s32 x, s32 y, const GrlImage* image);
void grl_clipbounds(GrlSurface* s, s16* x0, s16* y0, s16* x1, s16* y1);
s32 grl_drawchar(GrlSurface* s, s32 x, s32 y, u32 code);
s32 grl_drawstring(GrlSurface* s, s32 x, s32 y, const u8* bytes, s32 count);
s32 grl_drawstring16(GrlSurface* s, s32 x, s32 y, const u16* chars, s32 count);
GrlFont* grl_setfont(GrlSurface* s, const char* name);
void grl_setfont_ptr(GrlSurface* s, GrlFont* font);
