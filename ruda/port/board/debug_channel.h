// The kernel debug channel as the kernel core sees it: the board's byte channel to the host that
// the memory set-up starts, the kernel debugger talks over and the crash path writes and polls.
// The board implements it (ruda/omap/debug/dbgchan.h).
#pragma once

// Start the channel: mode 0 at early start, -1 once the memory unit is on. The USB device is
// started only by -1.
void dbgchan_init(int mode);
// Send one character (the USB device drops it while the host has the port closed).
void dbgchan_putc(int c);
// Block until a byte arrives and return it; -1 while the channel is down.
int dbgchan_getc();
// The next received byte, or -1 when none is waiting.
int dbgchan_poll();
