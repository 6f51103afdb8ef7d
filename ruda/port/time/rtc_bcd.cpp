#include "ruda/port/time/rtc_bcd.h"

namespace {

constexpr u32 kDaysBefore[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

bool leap(u32 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Leap days in the years 1970 .. y-1.
u32 leap_days_before(u32 y) {
    auto upto = [](u32 n) { return n / 4 - n / 100 + n / 400; }; // leap years in 1..n
    return upto(y - 1) - upto(1969);
}

} // namespace

u32 bcd_from(u32 v) {
    return ((v / 10) % 10) << 4 | (v % 10);
}
u32 bcd_value(u32 b) {
    return ((b >> 4) & 0xF) * 10 + (b & 0xF);
}

void rtc_seconds_to_bcd(u32 seconds, RtcBcdTime* out) {
    u32 days = seconds / 86400, sod = seconds % 86400;
    u32 year = 1970;
    for (;;) {
        u32 n = leap(year) ? 366 : 365;
        if (days < n) break;
        days -= n;
        year++;
    }
    const u32* table = kDaysBefore[leap(year) ? 1 : 0];
    u32 month = 11;
    while (table[month] > days)
        month--;
    out->year = bcd_from(year >= 2000 ? year - 2000 : year - 1900);
    out->month = bcd_from(month + 1);
    out->day = bcd_from(days - table[month] + 1);
    out->hours = bcd_from(sod / 3600);
    out->minutes = bcd_from(sod / 60 % 60);
    out->seconds = bcd_from(sod % 60);
}

u32 rtc_bcd_to_seconds(const RtcBcdTime* t) {
    u32 year = 2000 + bcd_value(t->year);
    u32 month = bcd_value(t->month);
    if (month < 1 || month > 12) return 0;
    u32 days = 365 * (year - 1970) + leap_days_before(year) +
               kDaysBefore[leap(year) ? 1 : 0][month - 1] + bcd_value(t->day) - 1;
    return days * 86400 + bcd_value(t->hours) * 3600 + bcd_value(t->minutes) * 60 +
           bcd_value(t->seconds);
}
