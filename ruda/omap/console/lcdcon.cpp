// The LCD text console over a surface of the primary display.
#include "ruda/omap/console/lcdcon.h"

#include <cstdarg>
#include <cstring>

#include "ruda/arm/group.h"
#include "ruda/grl/surface/display.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/port/errors.h"
#include "ruda/port/heap.h"
#include "ruda/port/input/input.h"
#include "ruda/port/print.h"

CharDevice con_device;

namespace {

constexpr u32 kColours[8] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                             0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

struct Console {
    GrlDisplay* display;
    GrlSurface* surface;
    u32 cell_w, row_h, cols, rows, right_rest, bottom_rest;
    u16* chars;
    u8* attrs;
    u8 attr;
    u32 col, row, margin, header, last_row;
    s32 dirty_lo, dirty_hi;
    bool active, ready;
} g;

char g_buf[1024];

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

void newline() {
    g.col = g.margin;
    if (g.row >= g.last_row) {
        scroll(g.header, g.row + 1, 1);
        g.row = g.last_row;
    } else {
        g.row++;
    }
}

void redraw() {
    if (!g.surface || g.dirty_lo < 0) return;
    Fbr* f = g.surface->renderer;
    for (s32 r = g.dirty_lo; r <= g.dirty_hi && r < s32(g.rows); r++) {
        u32 y = u32(r) * g.row_h;
        u32 h = g.row_h + (u32(r) == g.rows - 1 ? g.bottom_rest : 0);
        for (u32 c = 0; c < g.cols;) {
            u32 bg = g.attrs[u32(r) * g.cols + c] >> 3 & 7, end = c + 1;
            while (end < g.cols && (g.attrs[u32(r) * g.cols + end] >> 3 & 7) == bg)
                end++;
            u32 w = (end - c) * g.cell_w + (end == g.cols ? g.right_rest : 0);
            f->colour = kColours[bg];
            grl_fillrect(g.surface, s32(c * g.cell_w), s32(y), s32(w), s32(h));
            c = end;
        }
        for (u32 c = 0; c < g.cols; c++) {
            u16 ch = g.chars[u32(r) * g.cols + c];
            if (ch <= 32) continue;
            f->colour = kColours[g.attrs[u32(r) * g.cols + c] & 7];
            grl_drawchar(g.surface, s32(c * g.cell_w), s32(y + g.row_h - 1), ch);
        }
    }
    if (g.header) {
        f->colour = 0xFF808080;
        grl_hline(g.surface, 0, s32(g.header * g.row_h - 1), s32(g.cols * g.cell_w));
    }
    g.dirty_lo = -1;
    g.dirty_hi = -1;
}

void surface_flush() {
    if (g.display && g.display->update) g.display->update(g.display, nullptr);
}

} // namespace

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
    if (!g.chars || !g.attrs) {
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
    for (int which = 1; which <= 2; which++)
        group_set_std_device(&group_init_record, which, ptr_word(&con_device));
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
}
void con_release() {
    g.active = false;
}
u32 con_is_active() {
    return g.active;
}

void con_clear() {
    for (u32 r = 0; r < g.rows; r++)
        clear_row(r);
}
void con_clearline(u32 row) {
    if (row < g.rows) clear_row(row);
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

void con_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(g_buf, sizeof g_buf, format, ap);
    va_end(ap);
    con_write(reinterpret_cast<const u8*>(g_buf), u32(n));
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

u32 con_printat(u32 col, u32 row, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(g_buf, sizeof g_buf, format, ap);
    va_end(ap);
    return con_writeat(col, row, reinterpret_cast<const u8*>(g_buf), u32(n));
}

void con_gotoline(u32 row) {
    if (row > g.rows) row = g.rows;
    if (g.row < row) g.row = row;
    for (u32 r = g.header; r < row; r++)
        clear_row(r);
    g.header = row;
}

u32 con_getkey() {
    con_flush();
    InputQueue* q = input_system_queue;
    if (!q) return 0;
    for (;;) {
        InputEvent* e = input_queue_get(q);
        if (!e) return 0;
        u32 type = e->type, ch = e->character, x = e->x, y = e->y;
        input_event_free(q, e);
        if (type == INPUT_KEY_PRESS || type == INPUT_KEY_REPEAT) return ch;
        if (type != INPUT_POINTER_CLICK || !g.display) continue;
        u32 w = g.display->mode.width, h = g.display->mode.height;
        bool l = x < w / 4, rt = x > 3 * w / 4, t = y < h / 4, b = y > 3 * h / 4;
        if (u32(l) + rt + t + b != 1) continue;
        return l ? 0xE0B4 : rt ? 0xE0B5 : t ? 0xE0B2 : 0xE0B3;
    }
}

void con_flush_input() {
    InputQueue* q = input_system_queue;
    while (q && !msgq_is_empty(&q->events)) {
        InputEvent* e = input_queue_get(q);
        if (e) input_event_free(q, e);
    }
}

s32 con_panic_print(const char* text, s32 mode) {
    if (!g.ready || !g.surface) return -1;
    Fbr* f = g.surface->renderer;
    s32 y = mode == 0 ? s32(g.row_h) : mode > 0 ? mode : s32(g.display->mode.height) + mode * s32(g.row_h);
    s32 x = 0;
    f->colour = 0xFFFFFFFF;
    for (const char* p = text; *p && y < s32(g.display->mode.height); p++) {
        if (*p == '\n' || x + s32(g.cell_w) > s32(g.display->mode.width)) {
            x = 0;
            y += s32(g.row_h);
            if (*p == '\n') continue;
        }
        x += grl_drawchar(g.surface, x, y + s32(g.row_h) - 1, u8(*p));
    }
    surface_flush();
    return y + s32(g.row_h);
}

s32 grl_console_transfer(CharDevice*, u32 op, IoVector* output, IoVector* input) {
    if (op != CHARDEV_TRANSFER) return 0;
    s32 moved = 0;
    // One {buffer, length, 0} vector on each side, as the debug console takes them.
    if (output && output->buffer) {
        con_write(word_ptr<const u8>(output->buffer), output->length);
        moved += s32(output->length);
        con_flush();
    }
    if (input && input->buffer) {
        u8* d = word_ptr<u8>(input->buffer);
        for (u32 i = 0; i < input->length; i++)
            d[i] = u8(con_getkey());
        moved += s32(input->length);
    }
    return moved;
}
