// The vibrator: runs for a requested time (at most 750 ms) on its own thread.
#pragma once

#include "ruda/port/types.h"

u32 vibrate(u32 ms);
u32 vibrate_stop();
void vibrate_enable(u32 on);
void vibrator_init();
