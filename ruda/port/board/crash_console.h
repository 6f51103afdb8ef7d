// What the crash path asks of the board's keypad and display once the system has stopped: a
// key polled without interrupts and the panic screen. The board implements it (ruda/omap/keypad,
// ruda/omap/console).
#pragma once

#include "ruda/port/types.h"

// Key 0 or 1 of the crash combinations: 1 while it is the only key held in its row.
u32 keypad_probe_key(u32 key);
// Writes text on the panic screen at mode: 0 the first row, a positive pixel row, a negative count
// of rows up from the bottom; -1 while there is no screen.
s32 con_panic_print(const char* text, s32 mode);
