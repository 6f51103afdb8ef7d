// Formatted output of the kernel (its own engine and conversions, not the C library's).
#pragma once

#include <cstdarg>

#include "ruda/port/types.h"

int ksnprintf(char* buf, int size, const char* format, ...);
int kvsnprintf(char* buf, int size, const char* format, va_list ap);
// To the kernel debug channel.
int kprintf(const char* format, ...);
int kvprintf(const char* format, va_list ap);
