// The display driver's calls used by the board and the backlight blink.
#pragma once

#include "ruda/port/types.h"

struct DisplayBrightnessOps {
    u32 display;
    u32 (*get_brightness)(u32 display);                          // percent
    void (*set_brightness)(u32 display, u32 on, u32 brightness); // null: no backlight control
};

// The display driver's brightness calls (null until a display driver installs them).
extern DisplayBrightnessOps* display_brightness_ops;

void lcd_suspend();
void lcd_resume();
// Posts a press (on) or release (off) of the backlight pseudo-key.
void backlight_post_key(u32 on); // see ruda/grl/surface/display.h
