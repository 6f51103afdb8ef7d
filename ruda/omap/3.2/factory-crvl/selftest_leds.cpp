// The Self Test "LEDs" menu: six toggles of the lights and the vibrator, put back on leaving.
#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/board/power.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/condialog.h"

namespace {

constexpr u32 kKeypadLight = 75, kCameraFlash = 8;
constexpr u32 kRed = 1, kGreen = 2;
constexpr u32 kToggles = 6;
u8 g_state[kToggles] = {1, 1, 1, 1, 1, 1};

void led(u32 which, bool on) {
    led_enable();
    led_output_select(which);
    led_pulse_config(on ? 1 : 0, 0, 0);
}

// Acts by the toggle's state, then flips it.
void toggle(u32 i) {
    bool one = g_state[i] != 0;
    switch (i) {
    case 0:
        backlight_set(one ? 0 : 1, one ? 50 : 99);
        break;
    case 1:
        gpio_write(kKeypadLight, one ? 0 : 1);
        break;
    case 2:
        led(kGreen, one);
        break;
    case 3:
        led(kRed, one);
        break;
    case 4:
        vibrator_set(one ? 1 : 0);
        break;
    case 5:
        gpio_write(kCameraFlash, one ? 1 : 0);
        break;
    }
    g_state[i] = one ? 0 : 1;
}

void put_back() {
    backlight_set(1, 99);
    gpio_write(kCameraFlash, 0);
    gpio_write(kKeypadLight, 0);
    vibrator_set(0);
    led(kRed, false);
    led(kGreen, false);
    for (u8& s : g_state)
        s = 1;
}

} // namespace

void selftest_leds() {
    static const char* const kEntries[] = {
        "LCD backlight toggle",   "Keypad backlight toggle", "Green LED toggle",
        "Red LED toggle",         "Vibrator toggle",         "Camera Flash toggle",
        "Back to Self-test Menu",
    };
    if (burn_mode) {
        for (u32 i = 0; i < kToggles; i++)
            toggle(i);
        sleep_ticks(3000 * 6500);
    } else {
        for (;;) {
            s32 chosen = con_dialog("LED Test Menu", nullptr, kEntries, kToggles + 1);
            if (chosen < 0 || chosen >= s32(kToggles)) break;
            toggle(u32(chosen));
            con_dialog_set_default(chosen);
        }
    }
    put_back();
}
