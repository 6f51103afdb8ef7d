// The LCD text console: a grid of character cells with a colour attribute each, drawn in the
// "bitmap" font on the primary display, a cursor, a scrolling area under a fixed header, key
// input from the system input queue, and its character device.
#pragma once

#include <cstdarg>

#include "ruda/port/board/crash_console.h"
#include "ruda/port/dev/chardev.h"
#include "ruda/port/types.h"

void con_open();
void con_close();
void con_reopen();
void con_attach();
void con_flush();
void con_resume();
void con_release();
u32 con_is_active();
void con_clear();
void con_clearline(u32 row);
void con_clear_area(u32 col, u32 row, u32 width, u32 height);
void con_setcol(u32 col);
void con_setrow(u32 row);
void con_gotoxy(u32 col, u32 row);
u32 con_getcol();
u32 con_getrow();
u32 con_width();
u32 con_rows();
u32 con_nextline();
void con_set_margin(u32 col);
u32 con_setcolor(u32 colour);
u32 con_setbgcolor(u32 colour);
void con_putc(u32 c);
void con_write(const u8* bytes, u32 length);
void con_printf(const char* format, ...);
void con_vprintf(const char* format, va_list ap);
u32 con_writeat(u32 col, u32 row, const u8* bytes, u32 length);
u32 con_printat(u32 col, u32 row, const char* format, ...);
u32 con_vprintat(u32 col, u32 row, const char* format, va_list ap);
void con_gotoline(u32 row);
// The progress display on the last four rows: a title (null keeps the current one), done of
// total ("%d/??" while the total is negative); values of 0 or less keep the shown ones.
void con_progress(const char* title, s32 done, s32 total);
void con_progress_end();
// The cursor cell's colours swapped (once) and back.
void con_cursor_on();
void con_cursor_off();
u32 con_getkey();
void con_flush_input();

// The console's drawing surface (null while the console is closed).
struct GrlSurface;
GrlSurface* con_surface();

// A new child of "init" named name whose standard output and error are the console device, for
// a driver thread that prints on the LCD (or an ErrorCode).
struct ThreadGroup;
ThreadGroup* con_driver_group(const char* name);

// The console's character device (transfer: grl_console_transfer).
extern CharDevice con_device;
s32 grl_console_transfer(CharDevice* device, u32 op, IoVector* output, IoVector* input);
