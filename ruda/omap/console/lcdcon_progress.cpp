// The console's two-line progress display: a title row, a bar on the row before last and the
// "done/total" counter on the last row, taken from the bottom four rows of the text area.
#include <cstring>

#include "ruda/grl/fbr/pixel.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/console/lcdcon_state.h"
#include "ruda/omap/tick/tick.h"

namespace lcdcon {

namespace {

constexpr u32 kRows = 4;
constexpr u64 kMinInterval = 1625000; // 250 ms
constexpr u32 kGreen = 0xFF00FF00, kBlack = 0xFF000000, kGrey = 0xFF808080;

void fill(u32 argb, s32 x, s32 y, s32 w, s32 h) {
    if (w <= 0 || h <= 0) return;
    g.surface->renderer->colour = argb_to_565(argb);
    grl_fillrect(g.surface, x, y, w, h);
}

} // namespace

void draw_progress_bar() {
    if (!g.surface || g.rows < kRows || g.cols < 3) return;
    s64 done = g.done < 0 ? 0 : g.done;
    s64 total = g.total < 0 ? done + 1000000 : g.total;
    if (done > total) done = total;
    s64 part = total > 0 ? done * 128 / total : 0;
    s32 full = s32(g.cell_w * (g.cols - 2));
    s32 green = s32(s64(g.cell_w) * part * (g.cols - 2) / 128);
    s32 x = s32(g.cell_w), y = s32((g.rows - 2) * g.row_h + 1), h = s32(g.row_h) - 2;
    fill(kGreen, x, y, green, h);
    fill(kBlack, x + green, y, full - green, h);
    g.surface->renderer->colour = argb_to_565(kGrey);
    grl_rect(g.surface, x - 1, y - 1, full + 1, h + 1);
}

} // namespace lcdcon

using namespace lcdcon;

void con_progress(const char* title, s32 done, s32 total) {
    if (!g.chars || g.rows <= kRows) return;
    bool first = !g.progress_shown;
    if (first) {
        u32 last = g.rows - 1 - kRows;
        if (g.row > last) {
            scroll(g.header, g.row + 1, g.row - last);
            g.row = last;
        }
        g.last_row = last;
        g.progress_shown = true;
        g.title[0] = 0;
        g.done = done;
        g.total = total;
    }
    bool changed = first;
    if (title && strncmp(title, g.title, sizeof g.title - 1) != 0) {
        strncpy(g.title, title, sizeof g.title - 1);
        g.title[sizeof g.title - 1] = 0;
        changed = true;
    }
    if (!first) {
        if (done > 0 && done != g.done) {
            g.done = done;
            changed = true;
        }
        if (total > 0 && total != g.total) {
            g.total = total;
            changed = true;
        }
    }
    u64 now = ticks_now();
    if (!changed || (!first && now - g.progress_time < kMinInterval)) return;
    g.progress_time = now;
    u32 title_row = g.rows - kRows, last = g.rows - 1;
    for (u32 r = title_row; r <= last; r++)
        clear_row(r);
    s32 pad = s32(g.cols) - 1 - s32(strlen(g.title));
    con_printat(1, title_row, "%s%*s", g.title, pad > 0 ? pad : 0, "");
    if (g.total < 0)
        con_printat(0, last, "%d/??", g.done);
    else
        con_printat(0, last, "%d/%d", g.done, g.total);
    if (!g.active) return;
    // Only the progress rows: the text area above keeps what it has not flushed yet.
    s32 lo = g.dirty_lo, hi = g.dirty_hi;
    g.dirty_lo = s32(title_row);
    g.dirty_hi = s32(last);
    redraw();
    g.dirty_lo = lo;
    g.dirty_hi = hi;
    surface_flush();
}

void con_progress_end() {
    if (!g.progress_shown) return;
    for (u32 r = g.rows - kRows; r < g.rows; r++)
        clear_row(r);
    g.last_row = g.rows - 1;
    g.progress_shown = false;
    g.title[0] = 0;
    g.done = g.total = 0;
}
