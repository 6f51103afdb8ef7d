// Blinking of the display backlight for a while (every 500 ms), on its own thread.
#pragma once

#include "ruda/port/types.h"

// 1 when blinking starts or continues, 0 otherwise (ms = 0 stops at the next step).
u32 backlight_blink(s32 ms);
