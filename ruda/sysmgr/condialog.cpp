// The system manager's console dialogs: one list dialog with scrolling, the boxes built on it,
// and the progress lines.
#include "ruda/sysmgr/condialog.h"

#include <cstring>

#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kTextColour = 0, kHighlight = 17;
const char* const kConfirm[] = {"NO", "YES"};
const char* const kOk[] = {"OK"};
const char kMore[] = "... more ...";

struct Dialog {
    bool opened;
    s32 preset; // default choice of the next dialog
    s32 current, scroll;
    const char* const* choices;
    s32 count;
    const char* title;
    const char* message;
} g;

u32 text_rows(u32 col, u32 row, const char* text) {
    return con_writeat(col, row, reinterpret_cast<const u8*>(text), u32(strlen(text)));
}

// A choice on its row, cut to the width less one.
void choice_row(u32 row, const char* text, bool highlighted) {
    u32 n = u32(strlen(text)), room = con_width() ? con_width() - 1 : 0;
    con_setcolor(highlighted ? kHighlight : kTextColour);
    con_writeat(1, row, reinterpret_cast<const u8*>(text), n < room ? n : room);
    con_setcolor(kTextColour);
}

void draw() {
    u32 bottom = con_nextline(), width = con_width();
    for (u32 r = 0; r < bottom; r++)
        con_clearline(r);
    con_setcolor(kTextColour);
    u32 len = u32(strlen(g.title));
    u32 last = 2 + text_rows(len < width ? (width - len) / 2 : 0, 2, g.title) - 1;
    if (g.message) last = last + 2 + text_rows(2, last + 2, g.message) - 1;
    u32 first = last + 2;
    s32 room = s32(bottom) - s32(first) - 2;
    if (room < 1) room = 1;
    // Rows for choices from scroll position s: a "... more ..." line takes one row above when
    // choices are hidden above, one below when some are hidden below.
    auto rows_from = [&](s32 s) {
        s32 rows = room - (s > 0 ? 1 : 0);
        if (s + rows < g.count) rows--;
        return rows < 1 ? 1 : rows;
    };
    if (g.current < g.scroll) g.scroll = g.current;
    while (g.current >= g.scroll + rows_from(g.scroll))
        g.scroll++;
    u32 row = first;
    if (g.scroll > 0) choice_row(row++, kMore, false);
    s32 shown = rows_from(g.scroll);
    for (s32 i = g.scroll; i < g.count && i < g.scroll + shown; i++)
        choice_row(row++, g.choices[i], i == g.current);
    if (g.scroll + shown < g.count) choice_row(row, kMore, false);
    con_flush();
}

constexpr s32 kNoKeys = -2;

// Up and down move the choice, select or Enter return it, cancel returns -1; kNoKeys when no key
// can come (there is no input queue, or the wait was interrupted).
s32 key_loop(bool redraw) {
    for (;;) {
        u32 key = con_getkey();
        if (key == 0) return kNoKeys;
        if (key == kDialogUp || key == kDialogDown) {
            s32 next = g.current + (key == kDialogUp ? -1 : 1);
            if (next >= 0 && next < g.count) {
                g.current = next;
                if (redraw) draw();
            }
        } else if (key == kDialogSelect || key == 10 || key == 13) {
            return g.current;
        } else if (key == kDialogCancel) {
            return -1;
        }
    }
}

void finish() {
    g.choices = nullptr;
    g.count = 0;
    g.title = g.message = nullptr;
    g.current = g.scroll = 0;
    con_gotoline(0);
    con_clear();
    con_flush();
}

} // namespace

void con_dialog_open() {
    if (g.opened) return;
    con_open();
    g.opened = true;
}

void con_dialog_set_default(s32 index) {
    g.preset = index;
}

void con_dialog_clear() {
    con_clear();
    con_flush();
}

s32 con_dialog(const char* title, const char* message, const char* const* choices, s32 count) {
    con_dialog_open();
    if (count <= 0 || !choices) return -1;
    g.current = g.preset >= 0 && g.preset < count ? g.preset : count - 1;
    g.preset = 0;
    g.scroll = 0;
    g.choices = choices;
    g.count = count;
    g.title = title ? title : "";
    g.message = message;
    draw();
    s32 result = key_loop(true);
    finish();
    return result == kNoKeys ? -1 : result;
}

bool con_confirm(const char* message) {
    return con_dialog("Are you sure?", message, kConfirm, 2) == 1;
}

void con_message(const char* text) {
    con_message(nullptr, text);
}

void con_message(const char* title, const char* text) {
    for (;;) {
        con_dialog_open();
        g.preset = 0;
        g.current = 0;
        g.scroll = 0;
        g.choices = kOk;
        g.count = 1;
        g.title = title ? title : "";
        g.message = text;
        draw();
        s32 result = key_loop(true);
        finish();
        if (result != -1) return; // "OK", or no key can come
    }
}

void con_error(const char* text) {
    con_message("ERROR", text);
}

void con_error_code(const char* text, ErrorCode code) {
    kprintf("%R\n", code);
    con_error(text);
}

void con_warning(const char* text) {
    con_dialog_open();
    u32 bottom = con_nextline(), width = con_width();
    for (u32 r = 0; r < bottom; r++)
        con_clearline(r);
    con_setcolor(kTextColour);
    u32 len = u32(strlen("WARNING"));
    u32 last = 2 + text_rows((width - len) / 2, 2, "WARNING") - 1;
    last = last + 3 + text_rows(1, last + 3, text ? text : "") - 1;
    if (last + 1 >= bottom) kprintf("Error: print area beyond display size\n");
    con_setcolor(kHighlight);
    text_rows(1, last + 1, "OK");
    con_setcolor(kTextColour);
    con_flush();
    g.current = 0;
    g.count = 1;
    key_loop(false);
    finish();
}

void con_progress_show(const char* title, s32 done, s32 total) {
    con_dialog_open();
    con_progress(title, done, total);
}

void con_progress_done() {
    con_progress_end();
    con_flush();
}
