// The least debug console: kprintf's system call over the debug channel, and the debug
// channel's character device.
#pragma once

#include "ruda/port/chardev.h"

constexpr u32 SWI_DEBUG_PRINT = 0x2b;

// Registers dbgcon_print as the debug-print system call and installs %R and %r.
void con_debug_init();
// Makes the debug channel's character device the standard input, output and error of "init".
void dbgcon_std_init();
// The system call: r0 the format, r1 a va_list*; returns the number of characters formatted.
u64 dbgcon_print(u32 format, u32 args, u32, u32);
// The debug channel as a character device: output bytes go out with "\n" sent as "\r\n"; input
// bytes are read, blocking, from the channel.
extern CharDevice dbgcon_device;
