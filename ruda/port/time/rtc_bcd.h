// Seconds since the epoch and the real-time clock's BCD fields (two digits each; years 2000-2099
// when read, 1970-2069 when written).
#pragma once

#include "ruda/port/types.h"

struct RtcBcdTime {
    u32 year, month, day, hours, minutes, seconds;
};

u32 bcd_from(u32 value); // 0-99 to two BCD digits
u32 bcd_value(u32 bcd);  // two BCD digits to 0-99

void rtc_seconds_to_bcd(u32 seconds, RtcBcdTime* out);
// 0 for a month outside 1-12.
u32 rtc_bcd_to_seconds(const RtcBcdTime* t);
