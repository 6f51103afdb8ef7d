// jrun's class path, read on the host before the handset starts, and its output channels.
#pragma once

#include "ruda/port/types.h"

// The bytes of the class file of the slash-form name on the class path, or null.
const u8* jrun_findClassFile(const char* name, u32* length);
// Program output: 1 standard output, 2 standard error.
void jrun_write(int which, const char* text, u32 length);
