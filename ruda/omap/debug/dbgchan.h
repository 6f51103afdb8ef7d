// The kernel debug channel: the "Kernel Debug" USB device when its setting is on
// (usbdbg_function_enabled), else the board's debug byte port.
#pragma once

#include "ruda/port/board/debug_channel.h"
#include "ruda/port/types.h"

// -1 while the channel is down, else dbgchan_getc.
int dbgchan_read();
// Called by the kernel's memory set-up; nothing to do.
void dbgchan_mmu_hook();
// 1 once the USB device carries the channel.
bool dbgchan_usb_up();
