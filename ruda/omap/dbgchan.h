// The kernel debug channel ("Kernel Debug" on the USB port).
#pragma once

#include "ruda/port/types.h"

// Start the channel if it is not running; mode 0 at early start, -1 once the memory unit is on.
void dbgchan_init(int mode);
// Send one character, waiting while the channel is busy.
void dbgchan_putc(int c);
// Block until a byte arrives and return it.
int dbgchan_getc();
// The next received byte, or -1 when none is waiting.
int dbgchan_poll();
