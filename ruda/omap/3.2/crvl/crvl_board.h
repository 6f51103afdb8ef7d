// The board file: status LED pulse generator, vibrator motor, die identification.
#pragma once

#include "ruda/port/board/power.h"
#include "ruda/port/types.h"

void led_pulse_config(u32 on, u32 a, u32 b);
void led_enable();
void led_disable();
// Writes mode & 3 into the LED output selection; returns the previous selection.
u32 led_output_select(u32 mode);
void board_led_init();
u64 chip_die_id();
