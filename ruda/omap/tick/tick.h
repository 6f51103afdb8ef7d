// The 6.5 MHz tick source: MPU timer 1 runs free and gives the 64-bit kernel tick count; timer 2
// is the one-shot comparator of the kernel timers (its expiry is level-1 line 30).
#pragma once

#include "ruda/port/board/ticks.h"
#include "ruda/port/types.h"

// Start timer 1 free-running (control 0x23 with load 0xFFFFFFFF) and stop timer 2.
void tick_source_start();

// Wrap word of the 64-bit extension: bit 0 follows bit 31 of the counter, the high word is
// wrap >> 1.
extern u32 tick_wrap;

