// The least debug console: kprintf's system call over the debug channel, and the debug
// channel's character device.
#pragma once

#include "ruda/port/board/debug_print.h"
#include "ruda/port/dev/chardev.h"

// Makes the debug channel's character device the standard input, output and error of "init".
void dbgcon_std_init();
// The debug console as a character device (transfer dbgcon_io, operation 0x2000 only, else -1):
// output to the USB console when the host has it open, else to the debug channel with "\n" sent
// as "\r\n"; input from the USB console, else polled from the debug channel every 700 ms (an
// interrupted wait gives 0x80800000). The bytes moved.
extern CharDevice dbgcon_device;
s32 dbgcon_io(CharDevice* device, u32 op, IoVector* output, IoVector* input);
// kprintf and kprintf_indent under the names the drivers use.
int dbg_printf(const char* format, ...);
void dbg_indent(int delta);
