// Display calls: start, enable and disable, mode set with the resolution and the first power-up,
// the power calls, and the pseudo-keys that tell the Java side of display power and backlight.
#include "ruda/grl/surface/display.h"

#include "ruda/port/input/input.h"
#include "ruda/port/time/timer.h"

void con_release();
void con_reopen();

namespace {

void post_key(u32 on, u16 code) {
    if (!input_system_queue) return;
    input_post_key(input_system_queue, on ? INPUT_KEY_PRESS : INPUT_KEY_RELEASE, code, code);
}

} // namespace

void display_power_post_key(u32 on) {
    post_key(on, 0xE096);
}

void backlight_post_key(u32 on) {
    post_key(on, 0xE097);
}

void grl_display_enable(GrlDisplay* d) {
    if (!d->enabled && d->enable) d->enable(d);
    d->enabled = 1;
}

void grl_display_disable(GrlDisplay* d) {
    if (d->enabled && d->disable) d->disable(d);
    d->enabled = 0;
}

void grl_display_start(GrlDisplay* d) {
    grl_display_enable(d);
    grl_display_set_mode(d, &d->modes[d->mode_index]);
}

u32 grl_display_set_mode(GrlDisplay* d, const GrlMode* mode) {
    d->resolution_x = d->resolution_y = 0;
    bool first = d->mode.width == 0;
    bool same = false;
    if (!first) {
        con_release();
        same = d->mode.width == mode->width && d->mode.height == mode->height && d->mode.panel == mode->panel;
    }
    if (!same) {
        if (!d->set_mode || !(d->set_mode(d, mode) & 0xFF)) return 0;
        con_reopen();
    }
    if (d->width_mm && d->height_mm) {
        d->resolution_x = u16((127u * d->mode.width / d->width_mm) / 5);
        d->resolution_y = u16((127u * d->mode.height / d->height_mm) / 5);
    } else {
        d->resolution_x = d->resolution_y = 72;
    }
    if (!first) return 1;
    bool primary = d == grl_primary_display;
    if (d->power) {
        d->power_state = 2;
        if (primary) display_power_post_key(1);
        d->power(d, 1, 1);
    }
    if (d->mode_hook) d->mode_hook(d, 1);
    if (d->brightness) {
        if (primary) backlight_post_key(1);
        d->brightness(d, 2, 1);
    }
    return 1;
}

void grl_display_power_on(GrlDisplay* d) {
    if (!d->power) return;
    d->power_state = 2;
    if (d == grl_primary_display) display_power_post_key(1);
    d->power(d, 1, 1);
}

void grl_display_power_off(GrlDisplay* d) {
    sleep_ticks(216666);
    if (!d->power) return;
    d->power_state = 0;
    if (d == grl_primary_display) display_power_post_key(0);
    d->power(d, 1, 0);
}
