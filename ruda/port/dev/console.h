// Console line input of the kernel's text menus, read from the running thread group's standard
// input device with echo to its standard output.
#pragma once

#include "ruda/port/types.h"

constexpr u32 CONSOLE_LINE_UNITS = 240;

// One UTF-16 unit decoded from the standard input's UTF-8 bytes, or -1 when a read fails.
int console_getc();
// The next unit of the current input line (reading and editing a new line when it is used up),
// or -1 when the line is empty.
int console_getline_char();
// Up to size - 1 units of a line (as bytes, without its newline) and a terminating zero; 0 only
// when nothing was stored and the last read failed.
char* console_gets(char* buffer, int size);
