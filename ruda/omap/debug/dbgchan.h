// The kernel debug channel: the "Kernel Debug" USB device when its setting is on
// (usbdbg_function_enabled), else the board's debug byte port.
#pragma once

#include "ruda/port/types.h"

// Start the channel: mode 0 at early start, -1 once the memory unit is on. The USB device is
// started only by -1.
void dbgchan_init(int mode);
// Send one character (the USB device drops it while the host has the port closed).
void dbgchan_putc(int c);
// Block until a byte arrives and return it; -1 while the channel is down.
int dbgchan_getc();
// -1 while the channel is down, else dbgchan_getc.
int dbgchan_read();
// The next received byte, or -1 when none is waiting.
int dbgchan_poll();
// Called by the kernel's memory set-up; nothing to do.
void dbgchan_mmu_hook();
// 1 once the USB device carries the channel.
bool dbgchan_usb_up();
