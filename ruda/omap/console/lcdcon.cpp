// The LCD text console over a surface of the primary display: the cell grid with its colour
// attributes, output with wrapping and scrolling under a fixed header, the cursor and redraw.
#include "ruda/omap/console/lcdcon.h"

#include <cstdarg>
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/grl/fbr/pixel.h"
#include "ruda/omap/console/lcdcon_state.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

CharDevice con_device;

namespace lcdcon {

Console g;

namespace {

constexpr u32 kColours[8] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                             0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
constexpr u32 kGrey = 0xFF808080;

char g_buf[1024];

u8 bg_of(u32 cell) {
    return g.attrs[cell] >> 3 & 7;
}

void newline() {
    g.col = g.margin;
    if (g.row >= g.last_row) {
        scroll(g.header, g.row + 1, 1);
        g.row = g.last_row;
    } else {
        g.row++;
    }
}

// The cursor cell's foreground and background exchanged.
void swap_cursor_cell() {
    if (!g.attrs || g.row >= g.rows || g.col >= g.cols) return;
    u8& a = g.attrs[g.row * g.cols + g.col];
    a = u8((a & 0xC0) | (a & 7) << 3 | (a >> 3 & 7));
    dirty(g.row);
}

} // namespace

u32 colour565(u32 index) {
    return argb_to_565(kColours[index & 7]);
}

void dirty(u32 row) {
    if (g.dirty_lo < 0 || s32(row) < g.dirty_lo) g.dirty_lo = s32(row);
    if (s32(row) > g.dirty_hi) g.dirty_hi = s32(row);
}

void clear_row(u32 row) {
    for (u32 c = 0; c < g.cols; c++) {
        g.chars[row * g.cols + c] = 0;
        g.attrs[row * g.cols + c] = g.attr;
    }
    dirty(row);
}

void scroll(u32 top, u32 bottom, u32 count) {
    if (bottom <= top || count == 0) return;
    u32 n = bottom - top;
    if (count > n) count = n;
    memmove(g.chars + top * g.cols, g.chars + (top + count) * g.cols, (n - count) * g.cols * 2);
    memmove(g.attrs + top * g.cols, g.attrs + (top + count) * g.cols, (n - count) * g.cols);
    for (u32 r = bottom - count; r < bottom; r++)
        clear_row(r);
    for (u32 r = top; r < bottom; r++)
        dirty(r);
}

void redraw() {
    if (!g.surface || g.dirty_lo < 0) return;
    Fbr* f = g.surface->renderer;
    for (s32 r = g.dirty_lo; r <= g.dirty_hi && r < s32(g.rows); r++) {
        u32 y = u32(r) * g.row_h, cell = u32(r) * g.cols;
        u32 h = g.row_h + (u32(r) == g.rows - 1 ? g.bottom_rest : 0);
        for (u32 c = 0; c < g.cols;) {
            u32 bg = bg_of(cell + c), end = c + 1;
            while (end < g.cols && bg_of(cell + end) == bg)
                end++;
            u32 w = (end - c) * g.cell_w + (end == g.cols ? g.right_rest : 0);
            f->colour = colour565(bg);
            grl_fillrect(g.surface, s32(c * g.cell_w), s32(y), s32(w), s32(h));
            c = end;
        }
        for (u32 c = 0; c < g.cols; c++) {
            u16 ch = g.chars[cell + c];
            if (ch <= 32) continue;
            f->colour = colour565(g.attrs[cell + c] & 7);
            grl_drawchar(g.surface, s32(c * g.cell_w), s32(y + g.row_h - 1), ch);
        }
    }
    if (g.header) {
        f->colour = argb_to_565(kGrey);
        grl_hline(g.surface, 0, s32(g.header * g.row_h - 1), s32(g.cols * g.cell_w));
    }
    if (g.progress_shown && g.dirty_hi >= s32(g.rows) - 2) draw_progress_bar();
    g.dirty_lo = -1;
    g.dirty_hi = -1;
}

void surface_flush() {
    if (g.surface) grl_surface_flush(g.surface);
}

} // namespace lcdcon

using namespace lcdcon;

void con_open() {
    if (g.display) return;
    GrlDisplay* d = grl_primary_display;
    if (!d) return;
    if (!d->mode.width) grl_display_start(d);
    if (!d->mode.width) return;
    GrlSurface* s = grl_surface_create(d);
    if (is_error_ptr(s) || !s) return;
    GrlFont* font = grl_setfont(s, "bitmap");
    if (!font) {
        grl_surface_free(s);
        return;
    }
    s->renderer->alpha = 255; // opaque cells and glyphs
    g.display = d;
    g.surface = s;
    g.cell_w = font->width;
    g.row_h = font->height + 1u;
    g.cols = d->mode.width / g.cell_w;
    g.rows = d->mode.height / g.row_h;
    g.right_rest = d->mode.width - g.cols * g.cell_w;
    g.bottom_rest = d->mode.height - g.rows * g.row_h;
    g.chars = static_cast<u16*>(emalloc(g.cols * g.rows * 2));
    g.attrs = static_cast<u8*>(emalloc(g.cols * g.rows));
    if (is_error_ptr(g.chars) || is_error_ptr(g.attrs) || !g.chars || !g.attrs) {
        if (is_error_ptr(g.chars)) g.chars = nullptr;
        if (is_error_ptr(g.attrs)) g.attrs = nullptr;
        con_close();
        return;
    }
    g.attr = 0x38;
    g.col = g.row = g.margin = g.header = 0;
    g.last_row = g.rows - 1;
    g.active = true;
    con_clear();
    con_flush();
}

void con_close() {
    if (g.surface) grl_surface_free(g.surface);
    if (g.chars) efree(g.chars);
    if (g.attrs) efree(g.attrs);
    bool ready = g.ready;
    memset(&g, 0, sizeof g);
    g.ready = ready;
    g.dirty_lo = g.dirty_hi = -1;
}

void con_reopen() {
    if (!g.display) return;
    con_close();
    con_open();
}

void con_attach() {
    con_open();
    con_device.transfer = fn_word(grl_console_transfer);
    group_set_std_device(&group_init_record, 1, ptr_word(&con_device));
    group_set_std_device(&group_init_record, 2, ptr_word(&con_device));
    if (ThreadGroup* cur = group_current(); cur && cur != &group_init_record) {
        group_set_std_device(cur, 1, ptr_word(&con_device));
        group_set_std_device(cur, 2, ptr_word(&con_device));
    }
    g.ready = g.display != nullptr;
}

void con_flush() {
    if (!g.active) return;
    redraw();
    surface_flush();
}

void con_resume() {
    g.active = true;
    for (u32 r = 0; r < g.rows; r++)
        dirty(r);
    redraw();
    surface_flush();
}
void con_release() {
    g.active = false;
}
u32 con_is_active() {
    return g.active;
}

void con_clear() {
    for (u32 r = 0; r < g.rows && g.chars; r++)
        clear_row(r);
}
void con_clearline(u32 row) {
    if (row < g.rows && g.chars) clear_row(row);
}
void con_clear_area(u32 col, u32 row, u32 width, u32 height) {
    if (!g.chars) return;
    for (u32 r = row; r < g.rows && r - row < height; r++) {
        for (u32 c = col; c < g.cols && c - col < width; c++) {
            g.chars[r * g.cols + c] = 0;
            g.attrs[r * g.cols + c] = g.attr;
        }
        dirty(r);
    }
}
void con_setcol(u32 col) {
    g.col = col < g.cols ? col : g.cols - 1;
}
void con_setrow(u32 row) {
    g.row = row <= g.rows ? row : g.rows;
}
void con_gotoxy(u32 col, u32 row) {
    con_setcol(col);
    con_setrow(row);
}
u32 con_getcol() {
    return g.col;
}
u32 con_getrow() {
    return g.row;
}
u32 con_width() {
    return g.cols;
}
u32 con_rows() {
    return g.rows;
}
u32 con_nextline() {
    return g.last_row + 1;
}
void con_set_margin(u32 col) {
    g.margin = col;
}
u32 con_setcolor(u32 colour) {
    g.attr = u8((g.attr & ~7u) | (colour & 7));
    return colour;
}
u32 con_setbgcolor(u32 colour) {
    g.attr = u8((g.attr & ~0x38u) | (colour & 7) << 3);
    return colour;
}

void con_cursor_on() {
    if (g.cursor_shown) return;
    swap_cursor_cell();
    g.cursor_shown = true;
}

void con_cursor_off() {
    if (!g.cursor_shown) return;
    swap_cursor_cell();
    g.cursor_shown = false;
}

void con_putc(u32 c) {
    if (!g.chars) return;
    if (c == '\r') {
        g.col = g.margin;
    } else if (c == '\n') {
        newline();
    } else if (c == 8) {
        if (g.col) g.col--;
    } else {
        if (g.row >= g.rows) return;
        g.chars[g.row * g.cols + g.col] = u16(c);
        g.attrs[g.row * g.cols + g.col] = g.attr;
        dirty(g.row);
        if (++g.col >= g.cols) newline();
    }
}

void con_write(const u8* bytes, u32 length) {
    for (u32 i = 0; i < length; i++)
        con_putc(bytes[i]);
}

void con_vprintf(const char* format, va_list ap) {
    int n = kvsnprintf(g_buf, sizeof g_buf, format, ap);
    con_write(reinterpret_cast<const u8*>(g_buf), u32(n));
}

void con_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    con_vprintf(format, ap);
    va_end(ap);
}

u32 con_writeat(u32 col, u32 row, const u8* bytes, u32 length) {
    if (!g.chars) return 0;
    u32 c = col, r = row, used = 1;
    for (u32 i = 0; i < length && r < g.rows; i++) {
        if (bytes[i] == '\n' || c >= g.cols) {
            c = col;
            r++;
            used++;
            if (bytes[i] == '\n' || r >= g.rows) continue;
        }
        g.chars[r * g.cols + c] = bytes[i];
        g.attrs[r * g.cols + c] = g.attr;
        dirty(r);
        c++;
    }
    return used;
}

u32 con_vprintat(u32 col, u32 row, const char* format, va_list ap) {
    int n = kvsnprintf(g_buf, sizeof g_buf, format, ap);
    return con_writeat(col, row, reinterpret_cast<const u8*>(g_buf), u32(n));
}

u32 con_printat(u32 col, u32 row, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    u32 rows = con_vprintat(col, row, format, ap);
    va_end(ap);
    return rows;
}

void con_gotoline(u32 row) {
    if (row > g.rows) row = g.rows;
    if (g.row < row) g.row = row;
    for (u32 r = g.header; r < row && g.chars; r++)
        clear_row(r);
    g.header = row;
}
