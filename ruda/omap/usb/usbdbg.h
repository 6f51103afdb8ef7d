// The polled "Kernel Debug" USB device: one ACM function (interfaces 0 and 1, endpoints 8 in,
// 9 out, 15 notifications) run only from the debug channel's calls, with busy waits on the tick
// counter and no heap, locks or interrupts after start.
#pragma once

#include "ruda/port/types.h"

// The setting that routes the kernel debug channel to this device (off: the board's debug port).
extern bool usbdbg_function_enabled;

void usbdbg_init();
// 1, or 0 when the host does not have the port open (the bytes are dropped).
u32 usbdbg_write(const u8* bytes, u32 count);
// Sends pending output, then reads exactly count bytes, polling in 50 ms steps; 1 when read.
u32 usbdbg_read(u8* buffer, u32 count);
// Sends pending output, runs one polling pass; 1 when one byte was read.
u32 usbdbg_poll_char(u8* buffer);

// Sends the output buffer on endpoint 8 and runs the event handling once.
void usbdbg_flush();
// Takes up to count received bytes from the receive list, used-up chunks back to the free list;
// the bytes taken.
u32 usbdbg_read_list(u8* buffer, u32 count);

// Polling pass modes: 1 one pass, 2 until data has arrived (or the limit), else until the limit.
void usbdbg_poll(u32 mode, u64 limit_ticks);
bool usbdbg_host_open();
bool usbdbg_configured();
