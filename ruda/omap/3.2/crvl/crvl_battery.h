// Battery and charger sampling of the board: the battery voltage from the modem, the charger on
// GPIO lines, the board battery code, the status LED and the RTC wake-up interval.
#pragma once

#include "ruda/port/board/power.h"
#include "ruda/port/types.h"

void battery_sample();
u32 battery_voltage();
s32 voltage_to_percent(s32 mv);
u32 charge_source_present();
void battery_led_update();
void sleep_wake_interval(s32 a, s32 b);
// Charger pins and thread (called by pmgr_init).
void charger_init();

// The sampler's view for checks: curve, average, ring fill and charge status.
struct BatterySamplerView {
    u32 curve;
    u32 average_mv;
    u32 charge_reference_mv;
    u32 ring_filled;
    s32 smoothed_percent;
    u32 charge_status;
};
BatterySamplerView battery_sampler_view();
