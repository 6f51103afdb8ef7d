// The board's power hardware as the portable services see it: the battery gauge and the
// charger, the vibrator motor and the board's filter of key codes. The board implements it
// (ruda/omap/3.2/crvl).
#pragma once

#include "ruda/port/types.h"

// The battery's charge in percent, the board's battery code and the charger state.
s32 battery_percent();
s32 battery_code();
u32 charger_state();
// Follows the charge current to the charger state.
void charge_current_update();
// Switches the vibrator motor; returns 1 (the board has a vibrator).
u32 vibrator_set(u32 on);
// The board's filter of a key code before the input queue takes it.
u32 board_key_filter(u32 key);
