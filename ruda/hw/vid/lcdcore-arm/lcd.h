// The board's display driver: the LCD controller and its LCD DMA channel, the panels on their
// software-driven serial link, and the backlight. It fills the board's display record.
#pragma once

#include "ruda/grl/surface/display.h"
#include "ruda/port/board/display.h"

// The panel's parameters, as the one mode names them.
struct LcdPanelParams {
    u8 refresh_hz, bits_per_pixel, bus_width, dual_scan, passive, colour, hsync;
    u16 pixels_per_line;
    u8 hback, hfront;
    u16 lines;
    u8 vsync, vback, vfront;
    u8 ac_bias[6];
};

// The board's display record, "ToppolyLcd".
extern GrlDisplay toppoly_lcd;

u32 display_enable(GrlDisplay* display);
void display_disable(GrlDisplay* display);
u32 lcd_set_mode(GrlDisplay* display, const GrlMode* mode);
void lcd_update(GrlDisplay* display, GrlDamage* region);
u32 crvlDisplay_brightness(GrlDisplay* display, u32 on, u32 adjustment);
u32 crvlDisplay_power(GrlDisplay* display, u32 set, u32 on);
void display_backlight(u32 on);

u32 lcd_allocBuffers(GrlDisplay* display, u32 frame_size); // 0 or an error code
void lcd_enable(GrlDisplay* display);
void lcd_disable();
void lcd_stop();
void lcd_start();
u32 lcd_viewfinder_origin(u32 x, u32 y, u32* out_address, u32* out_count);
u32 lcd_viewfinder_done(u32 value);

// The backlight (PWL): the last non-zero percentage, and switching it.
u32 backlight_level();
void backlight_set(u32 on, u32 percentage);

// Panels (lcd_panel.cpp): 1 Toppoly, -1 another panel (driven as the Sony one); read once.
s32 panel_is_toppoly();
void lcd_panel_on();
void lcd_panel_wake();
void lcd_panel_off();
