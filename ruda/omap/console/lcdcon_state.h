// The console's one state record, shared by the files of the console (grid and output, progress,
// crash screen, input and device).
#pragma once

#include "ruda/grl/surface/display.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/port/types.h"

namespace lcdcon {

struct Console {
    GrlDisplay* display;
    GrlSurface* surface;
    u32 cell_w, row_h, cols, rows, right_rest, bottom_rest;
    u16* chars;
    u8* attrs;
    u8 attr;
    u32 col, row, margin, header, last_row;
    s32 dirty_lo, dirty_hi;
    bool active, ready, cursor_shown;
    // The progress display.
    bool progress_shown;
    char title[64];
    s32 done, total;
    u64 progress_time;
};

extern Console g;

// The eight colours as RGB565 pixels (the 16-bit renderer's colour word).
u32 colour565(u32 index);
void dirty(u32 row);
void clear_row(u32 row);
void scroll(u32 top, u32 bottom, u32 count);
void redraw();
// The display's update operation for the whole screen.
void surface_flush();
// The progress bar over the row before last (drawn by redraw while the display is shown).
void draw_progress_bar();

} // namespace lcdcon
