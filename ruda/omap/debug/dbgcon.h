// The least debug console: kprintf's system call over the debug channel, and the debug
// channel's character device.
#pragma once

#include "ruda/port/dev/chardev.h"

constexpr u32 SWI_DEBUG_PRINT = 0x2b;

// Registers dbgcon_print as the debug-print system call and installs %R and %r.
void con_debug_init();
// Makes the debug channel's character device the standard input, output and error of "init".
void dbgcon_std_init();
// The system call: r0 the format, r1 a va_list*; returns the number of characters formatted.
u64 dbgcon_print(u32 format, u32 args, u32, u32);
// The debug console as a character device (transfer dbgcon_io, operation 0x2000 only, else -1):
// output to the USB console when the host has it open, else to the debug channel with "\n" sent
// as "\r\n"; input from the USB console, else polled from the debug channel every 700 ms (an
// interrupted wait gives 0x80800000). The bytes moved.
extern CharDevice dbgcon_device;
s32 dbgcon_io(CharDevice* device, u32 op, IoVector* output, IoVector* input);
// kprintf and kprintf_indent under the names the drivers use.
int dbg_printf(const char* format, ...);
void dbg_indent(int delta);
