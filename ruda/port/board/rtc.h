// The real-time clock as the portable services see it: the wall clock in seconds and the alarm
// sleep until a clock second. The board's RTC driver implements it (ruda/omap/rtc).
#pragma once

#include "ruda/port/types.h"

// Seconds since the epoch on the wall clock, and on the clock itself (without the epoch base's
// correction).
u32 rtc_get_seconds();
u32 rtc_get_true_seconds();
// Sleeps until the clock reaches true_seconds.
u32 rtc_sleep_until(u32 true_seconds); // 0, or 0x80800000 (interrupted, or another sleep runs)
void rtc_cancel_sleep();
// The image's build time, seconds since the epoch: the wall clock until the first clock second.
extern u32 rtc_build_seconds;
