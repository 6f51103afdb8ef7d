// The board's debug console as the print engine sees it: kprintf's system call, whose handler
// formats onto the kernel debug channel (ruda/omap/debug).
#pragma once

#include "ruda/port/types.h"

constexpr u32 SWI_DEBUG_PRINT = 0x2b;
// The system call: r0 the format, r1 a va_list*; returns the number of characters formatted.
u64 dbgcon_print(u32 format, u32 args, u32, u32);
// Change the indentation of kprintf lines after a newline by delta blanks.
void kprintf_indent(int delta);
// Registers dbgcon_print as the debug-print system call and installs %R and %r (the scheduler's
// start calls it).
void con_debug_init();
