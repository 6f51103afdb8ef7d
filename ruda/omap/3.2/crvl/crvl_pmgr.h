// The board's power manager: the board and backlight devices, deep sleep (system call 0x43),
// power-off and the fixed board hooks.
#pragma once

#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/board/power.h"
#include "ruda/port/types.h"

struct Device;

constexpr u32 kSwiDeepSleep = 0x43;

void pmgr_init();
// Deep sleep: 0 after sleeping, -1 (as a word) when refused.
u32 pmgr_sleep();
void pmgr_power_off();
// The power manager's readings, each after a refresh of the sampler: the power source (2 on
// external power, 1 on battery alone), the battery's state code (0 unknown) and its level in
// percent.
u32 pmgr_power_source();
s32 pmgr_battery_status();
s32 pmgr_battery_level();
// Clears the RTC alarm's interrupt enable.
void rtc_alarm_cancel();
u32 pmgr_sleep_count();
Device* pmgr_board_device();
Device* pmgr_backlight_device();

void board_trace(const char* label);
u32 board_debug_option(u32 n);
void board_debug_show(u32 value);
void board_rtc_hook();

// The neighbours of the power manager are declared by their owners: the Bluetooth chip's stop
// command in bluetooth/bluecore.h, the modem's file backup in ruda/omap/3.2/gsm-data/gsm_files.h, the audio path's power-down in
// ruda/omap/3.2/eac-crvl/eac.h, the alarm clock in ruda/omap/alarm/alarm.h and the crash state in
// ruda/arm/crash/crash.h.
