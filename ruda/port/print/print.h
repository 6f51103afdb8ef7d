// Formatted output of the kernel (its own engine and conversions, not the C library's).
#pragma once

#include <cstdarg>

#include "ruda/port/print/fmt.h"
#include "ruda/port/types.h"

// Format into buf; returns the characters written (without the zero, which is always stored
// when size > 0). Output that does not fit is cut silently.
int ksnprintf(char* buf, int size, const char* format, ...);
int kvsnprintf(char* buf, int size, const char* format, va_list ap);
// To the kernel debug channel (through the debug-print system call, 0x2b).
int kprintf(const char* format, ...);
int kvprintf(const char* format, va_list ap);
// To the running thread group's standard output device: the length written, or -1 when the
// device took fewer bytes.
int stdio_printf(const char* format, ...);

