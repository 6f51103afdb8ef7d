// Directory-entry dates and times and seconds since 1970.
#include "ruda/port/block/storage_system.h"
#include "ruda/port/fat/fat_internal.h"

namespace {

// Days since 1970-01-01 of a civil date, and back.
s64 days_from_civil(s64 y, u32 m, u32 d) {
    y -= m <= 2;
    s64 era = (y >= 0 ? y : y - 399) / 400;
    u32 yoe = u32(y - era * 400);
    u32 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    u32 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + s64(doe) - 719468;
}

void civil_from_days(s64 z, s64* y, u32* m, u32* d) {
    z += 719468;
    s64 era = (z >= 0 ? z : z - 146096) / 146097;
    u32 doe = u32(z - era * 146097);
    u32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    u32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    u32 mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = s64(yoe) + era * 400 + (*m <= 2);
}

} // namespace

u32 fat_time_decode(u16 date, u16 time) {
    u32 month = (date >> 5) & 0x0F, day = date & 0x1F;
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    if (day < 1) day = 1;
    s64 days = days_from_civil(1980 + (date >> 9), month, day);
    return u32(days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2);
}

void fat_time_now(u16* date, u16* time) {
    fat_time_encode(storage_now_seconds(), date, time);
}

void fat_time_encode(u32 now, u16* date, u16* time) {
    if (now < 315532800u) now = 315532800u; // 1980-01-01
    s64 y;
    u32 m, d;
    civil_from_days(now / 86400, &y, &m, &d);
    if (y > 2107) y = 2107;
    u32 s = now % 86400;
    *date = u16((y - 1980) << 9 | m << 5 | d);
    *time = u16((s / 3600) << 11 | (s / 60 % 60) << 5 | (s % 60) / 2);
}
