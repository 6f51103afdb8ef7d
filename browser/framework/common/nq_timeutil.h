// The suite's calendar: seconds since 1970 (UTC) to and from a compact broken-down time, local
// time from the configuration, the date layouts of HTTP and mail headers (RFC 1123, RFC 850,
// asctime), and formatting of dates and durations with the system resources' names.
#pragma once

#include <cstdint>

struct nq_tm {
    int8_t tm_sec;   // 0-61
    int8_t tm_min;   // 0-59
    int8_t tm_hour;  // 0-23
    int8_t tm_mday;  // 1-31
    int8_t tm_mon;   // 0-11
    int8_t tm_wday;  // 0 = Sunday
    int16_t tm_year; // years since 1900
    int16_t tm_yday; // 0-365
};

extern const char* const gMonthNames[12];
extern const char* const gDayNames[7];

uint32_t nq_timeutil_GetTimeOfDay();
uint32_t nq_timeutil_GetMilliseconds();
void nq_timeutil_GetTimeMs64(uint64_t* msecs);
uint32_t nq_timeutil_GetLocalTime();
int32_t nq_timeutil_GetLocalOffset();
int32_t nq_timeutil_DayOfYear(int32_t year, int32_t month, int32_t mday); // year since 1900
uint32_t nq_timeutil_mktime(nq_tm* tm);
bool nq_timeutil_gmtime(uint32_t seconds, nq_tm* tp);
nq_tm* nq_timeutil_localtime(uint32_t seconds, nq_tm* tp);
// Not reentrant (works in a static buffer).
bool nq_timeutil_ParseDateZone(const char* text, nq_tm* tm, int32_t* zoneMinutes);
bool nq_timeutil_ParseDate(const char* text, nq_tm* tm);
int32_t nq_timeutil_strftime(char* buf, int32_t smax, const char* fmt, const nq_tm* tp,
                             bool useResources);
int32_t nq_timeutil_FormatDuration(char* buf, int32_t smax, const nq_tm* tp);

