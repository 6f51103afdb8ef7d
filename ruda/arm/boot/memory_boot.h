// The memory layer brought up as the early init routines do: the page map of SDRAM, virtual
// memory on, the vector page, the system calls, the data-abort entry, the heap and the debug
// console as the standard devices of "init". For programs that run kernel code without the
// whole start-up (host tools, tests).
#pragma once

#include "ruda/port/types.h"

// With safe_end, the pages from the image's end up to safe_end are marked safe first (as the
// board does), so that the RAM file system's pages that a reset left are kept.
void memory_boot(u32 sdram_base, u32 sdram_bytes, u32 safe_end = 0);
