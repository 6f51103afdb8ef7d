// The LCD text console: a grid of character cells with a colour attribute each, drawn in the
// "bitmap" font on the primary display, a cursor, a scrolling area under a fixed header, key
// input from the system input queue, and its character device.
#pragma once

#include "ruda/port/chardev.h"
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
void con_setcol(u32 col);
void con_setrow(u32 row);
void con_gotoxy(u32 col, u32 row);
u32 con_getcol();
u32 con_getrow();
u32 con_width();
u32 con_nextline();
void con_set_margin(u32 col);
u32 con_setcolor(u32 colour);
u32 con_setbgcolor(u32 colour);
void con_putc(u32 c);
void con_write(const u8* bytes, u32 length);
void con_printf(const char* format, ...);
u32 con_writeat(u32 col, u32 row, const u8* bytes, u32 length);
u32 con_printat(u32 col, u32 row, const char* format, ...);
void con_gotoline(u32 row);
u32 con_getkey();
void con_flush_input();
s32 con_panic_print(const char* text, s32 mode);

// The console's character device (transfer: grl_console_transfer).
extern CharDevice con_device;
s32 grl_console_transfer(CharDevice* device, u32 op, IoVector* output, IoVector* input);
