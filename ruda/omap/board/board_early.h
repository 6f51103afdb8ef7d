// The board's first init routine and the board feature tests.
#pragma once

#include "ruda/port/types.h"

// Quiets the interrupt controllers, starts the debug channel, prints the build banner, sizes
// SDRAM into the page map, marks the RAM above the image as reset-surviving pages and sets the
// board bits. Runs with the memory unit off (physical addresses).
void board_early_init();
// The image's end, rounded up to a page.
u32 board_image_end();
// Top of the RAM whose pages survive a reset (the safe pages run from the image's end up to it):
// the board's fixed top, or 4 MB past the image's end when the image reaches near or past that
// top, so that a large image still leaves the RAM file system pages.
u32 board_safe_ram_end();
// The build banner's six strings, in the order the banner prints them.
struct BuildInfo {
    const char* system;
    const char* release;
    const char* when;
    const char* user;
    const char* host;
    const char* compiler;
    const char* label;
    const char* bluetooth_fingerprint; // revision of the Bluetooth component's sources
    const char* telephony_fingerprint; // revision of the telephony component's sources
};
extern const BuildInfo build_info;

// The routine that stands in for absent board parts, and the tests whether a board routine is
// present (differs from it).
void board_absent_part();
u32 board_has_feature_hook();
u32 board_has_keypad();
u32 board_has_touchscreen();
// The board's radio ("none" when it names none) and form factor.
const char* board_radio_name();
const char* board_form_factor();
