// Fatal stops of the system.
#pragma once

#include "ruda/port/types.h"

// The format is the kernel print engine's (ksnprintf), not the C library's.
[[noreturn]] void panic(const char* file, int line, const char* format, ...);
[[noreturn]] void assert_failed(const char* file, int line, const char* expression);

#define KASSERT(e) ((e) ? (void)0 : assert_failed(__FILE__, __LINE__, #e))

// Registers system calls 2 and 3, which carry a panic or a failed assertion raised in user mode
// over to system mode.
void panic_swi_register();
