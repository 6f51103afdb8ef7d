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
// Clears the RTC alarm's interrupt enable.
void rtc_alarm_cancel();
u32 pmgr_sleep_count();
Device* pmgr_board_device();
Device* pmgr_backlight_device();

void board_trace(const char* label);
u32 board_debug_option(u32 n);
void board_debug_show(u32 value);
void board_rtc_hook();

// Neighbours of the power manager that are not linked in yet (weak stand-ins in
// crvl_pmgr_standins.cpp): the Bluetooth chip, the alarm clock and the crash state. The modem
// link itself is ruda/omap/3.2/gsm-omap/gsm.h, the audio path's power-down
// ruda/omap/3.2/eac-crvl/eac.h.
u32 gsm_ffs_backup(u32 flag);
void eac_power_down();
void bluecore_power_down();
void alarm_power_off_prepare();
u32 panic_nesting_count();
u32 crash_dump_in_progress();
void panic_short_delay(u32 loops);
