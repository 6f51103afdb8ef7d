// The USB console port "usbcons" as the kernel's debug console uses it.
#pragma once

#include "ruda/port/types.h"

// While the host has the console open: writes the text (every newline as "\r\n") and returns 1;
// else 0 and nothing is written.
u32 usbcons_putstr(const char* text, u32 count);
// Reads exactly count bytes from the console: 1 when done (or a wait was interrupted), 0 when
// the host does not have the console open or closes it.
u32 usbcons_read(void* buffer, u32 count);
