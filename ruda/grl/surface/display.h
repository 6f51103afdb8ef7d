// The display record a panel driver fills, and its mode record. The display calls (start, mode
// set, power, screen update) come with the display driver; the surfaces read the fields here.
#pragma once

#include "ruda/grl/region.h"

struct GrlMode {
    const char* name;
    u8 flags;  // rotation flags
    u8 format; // pixel format
    u16 width, height;
    const void* panel;
};

struct GrlDisplay {
    const char* name;
    const char* java_class;
    const GrlMode* modes;
    u8 mode_count;
    u8 mode_index;
    u8 damage_tracking;
    u8 enabled;
    u32 power_state;
    GrlMode mode; // the mode set (width 0: none yet)
    void* pixels;
    u32 frame_size;
    void* frame_end;
    u16 width_mm, height_mm;
    u16 resolution_x, resolution_y;
    u32 (*enable)(GrlDisplay*);
    void (*disable)(GrlDisplay*);
    void (*unused1)();
    u32 (*set_mode)(GrlDisplay*, const GrlMode*);
    void (*update)(GrlDisplay*, GrlDamage*);
    void (*mode_hook)(GrlDisplay*, u32);
    u32 (*brightness)(GrlDisplay*, u32 on, u32 adjustment);
    void (*unused2)();
    u32 (*power)(GrlDisplay*, u32 set, u32 on);
    void (*backlight)(u32 on);
    void* allocation_base;
};

// The frame buffer's row length in pixels: the height when the axes are swapped, else the width.
u32 grl_display_stride(const GrlDisplay* display);

// The primary display ("ToppolyLcd"), set by the board's display driver.
extern GrlDisplay* grl_primary_display;

void grl_display_start(GrlDisplay* display);
void grl_display_enable(GrlDisplay* display);
void grl_display_disable(GrlDisplay* display);
u32 grl_display_set_mode(GrlDisplay* display, const GrlMode* mode); // 1, or 0 when it failed
void grl_display_power_on(GrlDisplay* display);
void grl_display_power_off(GrlDisplay* display);
// The display-power (0xE096) and backlight (0xE097) pseudo-keys: press for on, release for off.
void display_power_post_key(u32 on);
void backlight_post_key(u32 on);
