#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/prov/config/nq_config.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/klvn/devlayer/devlayer.h"

const char* const gMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const gDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

namespace {

const int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int32_t gMonthNamesResID[12] = {400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411};
const int32_t gDayNamesResID[7] = {412, 413, 414, 415, 416, 417, 418};
enum : int32_t { kResAM = 1, kResPM = 2, kResZone = 419, kResDuration = 432, kResUnits = 420 };

bool leap(int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t leaps_before(int32_t year) { // leap years in [1970, year)
    auto f = [](int64_t y) { return y / 4 - y / 100 + y / 400; };
    return f(year - 1) - f(1969);
}

int64_t days_before(int32_t year) {
    return int64_t(year - 1970) * 365 + leaps_before(year);
}

int month_days(int32_t year, int m) {
    return m == 1 && leap(year) ? 29 : kDaysPerMonth[m];
}

} // namespace

uint32_t nq_timeutil_GetTimeOfDay() {
    return DevGetTimeOfDay();
}

uint32_t nq_timeutil_GetMilliseconds() {
    return DevGetMilliseconds();
}

void nq_timeutil_GetTimeMs64(uint64_t* msecs) {
    if (!NQ_CHECK(msecs)) return;
    *msecs = uint64_t(nq_timeutil_GetTimeOfDay()) * 1000 + nq_timeutil_GetMilliseconds() % 1000;
}

uint32_t nq_timeutil_GetLocalTime() {
    uint8_t buf[4];
    int32_t len = int32_t(sizeof buf);
    if (!NqConfigGetBinaryBuf("phone:localtime", buf, &len) || len != 4) {
        NqAssertFailed("!\"localtime not implemented!\"", __FILE__, __LINE__);
        return 0;
    }
    uint32_t v;
    memcpy(&v, buf, 4);
    return v;
}

int32_t nq_timeutil_GetLocalOffset() {
    return int32_t(nq_timeutil_GetLocalTime() - nq_timeutil_GetTimeOfDay());
}

int32_t nq_timeutil_DayOfYear(int32_t year, int32_t month, int32_t mday) {
    if (month < 0) return mday;
    if (month > 11) return 365;
    int32_t d = 0;
    for (int m = 0; m < month; m++)
        d += month_days(year + 1900, m);
    return d + mday - 1;
}

uint32_t nq_timeutil_mktime(nq_tm* tm) {
    if (!NQ_CHECK(tm)) return 0;
    int32_t year = tm->tm_year + 1900;
    tm->tm_yday = int16_t(nq_timeutil_DayOfYear(tm->tm_year, tm->tm_mon, tm->tm_mday));
    int64_t days = days_before(year) + tm->tm_yday;
    int64_t s = ((days * 24 + tm->tm_hour) * 60 + tm->tm_min) * 60 + tm->tm_sec;
    return uint32_t(s);
}

bool nq_timeutil_gmtime(uint32_t seconds, nq_tm* tp) {
    if (!NQ_CHECK(tp)) return false;
    tp->tm_sec = int8_t(seconds % 60);
    tp->tm_min = int8_t(seconds / 60 % 60);
    tp->tm_hour = int8_t(seconds / 3600 % 24);
    int64_t d = seconds / 86400;
    tp->tm_wday = int8_t((d + 4) % 7);
    int32_t year = int32_t(1970 + d / 365);
    while (days_before(year) > d)
        year--;
    int32_t yday = int32_t(d - days_before(year));
    tp->tm_yday = int16_t(yday);
    int m = 0;
    while (m < 11 && yday >= month_days(year, m))
        yday -= month_days(year, m++);
    tp->tm_mon = int8_t(m);
    tp->tm_mday = int8_t(yday + 1);
    tp->tm_year = int16_t(year - 1900);
    return true;
}

nq_tm* nq_timeutil_localtime(uint32_t seconds, nq_tm* tp) {
    nq_timeutil_gmtime(seconds + uint32_t(nq_timeutil_GetLocalOffset()), tp);
    return tp;
}

// --- parsing ----------------------------------------------------------------------------------

namespace {

constexpr int kMaxTokens = 16;

bool is_sep(char c) {
    return c == ' ' || c == ':' || c == '-' || c == '/';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
int leading_number(const char* t, int maxDigits) {
    int v = 0;
    for (int i = 0; i < maxDigits && is_digit(t[i]); i++)
        v = v * 10 + (t[i] - '0');
    return v;
}

} // namespace

bool nq_timeutil_ParseDateZone(const char* text, nq_tm* tm, int32_t* zoneMinutes) {
    static char sBuffer[32];
    static char sOriginal[32];
    memset(tm, 0, sizeof *tm);
    if (zoneMinutes) *zoneMinutes = 0;
    if (!text) return false;
    size_t n = strnlen(text, 31);
    memcpy(sBuffer, text, n);
    sBuffer[n] = 0;
    memcpy(sOriginal, sBuffer, n + 1);
    char* tokens[kMaxTokens];
    int ntok = 0;
    for (char* p = sBuffer; *p && ntok < kMaxTokens;) {
        while (*p && is_sep(*p))
            *p++ = 0;
        if (!*p) break;
        tokens[ntok++] = p;
        while (*p && !is_sep(*p))
            p++;
    }
    static const int kRfc[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    static const int kAsc[] = {0, 2, 1, 4, 5, 6, 3, 8};
    const int* seq = kRfc;
    int si = 0, ti = 0;
    for (;;) {
        int state = seq[si];
        if (state == 8) break;
        if (ti >= ntok) return false;
        char* tok = tokens[ti];
        switch (state) {
        case 0: {
            int k = 0;
            while (k < 7 && strncmp(tok, gDayNames[k], 3) != 0)
                k++;
            if (k == 7) { // no weekday: the token is the day
                si = 1;
                continue;
            }
            tm->tm_wday = int8_t(k);
            if (tok[strlen(tok) - 1] != ',') seq = kAsc;
            break;
        }
        case 1:
            tm->tm_mday = int8_t(leading_number(tok, 2));
            break;
        case 2: {
            int k = 0;
            while (k < 12 && strcmp(tok, gMonthNames[k]) != 0)
                k++;
            tm->tm_mon = int8_t(k);
            break;
        }
        case 3: {
            int v = leading_number(tok, 9);
            if (v >= 1900)
                v -= 1900;
            else if (v < 51)
                v += 100;
            tm->tm_year = int16_t(v > 32767 ? 32767 : v);
            break;
        }
        case 4:
            tm->tm_hour = int8_t(leading_number(tok, 2));
            break;
        case 5:
            tm->tm_min = int8_t(leading_number(tok, 2));
            break;
        case 6:
            tm->tm_sec = int8_t(leading_number(tok, 2));
            if (zoneMinutes && seq[si + 1] == 7) {
                // The sign is also a separator: read the zone from the text itself.
                const char* z = sOriginal + (tok - sBuffer) + strlen(tok);
                while (*z == ' ')
                    z++;
                if ((*z == '+' || *z == '-') && strnlen(z + 1, 4) == 4 && is_digit(z[1]) &&
                    is_digit(z[2]) && is_digit(z[3]) && is_digit(z[4])) {
                    int32_t hh = (z[1] - '0') * 10 + (z[2] - '0');
                    int32_t mm = (z[3] - '0') * 10 + (z[4] - '0');
                    *zoneMinutes = (*z == '-' ? -1 : 1) * (hh * 60 + mm);
                }
            }
            break;
        case 7:
            break; // the zone token (compared with "GMT" only when no zone is wanted)
        }
        si++;
        ti++;
    }
    return tm->tm_sec < 62 && tm->tm_min < 60 && tm->tm_hour < 24 && tm->tm_mon < 12 &&
           tm->tm_wday < 7 && tm->tm_mday >= 1 && tm->tm_mday <= 31;
}

bool nq_timeutil_ParseDate(const char* text, nq_tm* tm) {
    return nq_timeutil_ParseDateZone(text, tm, nullptr);
}

// --- formatting -------------------------------------------------------------------------------

namespace {

constexpr int kText = 64;

struct Names {
    char marker[kText], day[kText], month[kText], zone[kText];
};

void two(char*& out, int v) {
    *out++ = char('0' + (v / 10) % 10);
    *out++ = char('0' + v % 10);
}

int digits(int v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        n++;
    }
    return n;
}

} // namespace

int32_t nq_timeutil_strftime(char* buf, int32_t smax, const char* fmt, const nq_tm* tp,
                             bool useResources) {
    if (!NQ_CHECK(fmt && tp) || !NQ_CHECK(buf || smax <= 0)) return 0;
    Names names;
    bool res = false;
    if (useResources) {
        bool inRange = tp->tm_wday >= 0 && tp->tm_wday < 7 && tp->tm_mon >= 0 && tp->tm_mon < 12;
        NQ_ASSERT(inRange);
        res = inRange &&
              NqSystemResources_GetText(tp->tm_hour < 12 ? kResAM : kResPM, names.marker, kText) &&
              NqSystemResources_GetText(gDayNamesResID[tp->tm_wday], names.day, kText) &&
              NqSystemResources_GetText(gMonthNamesResID[tp->tm_mon], names.month, kText) &&
              NqSystemResources_GetText(kResZone, names.zone, kText);
        NQ_ASSERT(res && names.marker[0] && names.day[0] && names.month[0] && names.zone[0]);
    }
    if (!res) {
        strcpy(names.marker, tp->tm_hour < 12 ? "AM" : "PM");
        strcpy(names.day, tp->tm_wday >= 0 && tp->tm_wday < 7 ? gDayNames[tp->tm_wday] : "");
        strcpy(names.month, tp->tm_mon >= 0 && tp->tm_mon < 12 ? gMonthNames[tp->tm_mon] : "");
        strcpy(names.zone, "GMT");
    }
    int32_t len = 0;
    for (const char* f = fmt; *f; f++) {
        if (*f != '%') {
            len++;
            continue;
        }
        char c = *++f;
        if (!c) break;
        switch (c) {
        case '%':
            len += 1;
            break;
        case 'H':
        case 'I':
        case 'M':
        case 'S':
        case 'd':
        case 'm':
        case 'y':
            len += 2;
            break;
        case 'Y':
            len += 4;
            break;
        case 'Z':
            len += int32_t(strlen(names.zone));
            break;
        case 'a':
            len += int32_t(strlen(names.day));
            break;
        case 'b':
            len += int32_t(strlen(names.month));
            break;
        case 'p':
            len += int32_t(strlen(names.marker));
            break;
        default:
            break;
        }
    }
    if (!buf) return len;
    if (len >= smax) return 0;
    char* out = buf;
    for (const char* f = fmt; *f; f++) {
        if (*f != '%') {
            *out++ = *f;
            continue;
        }
        char c = *++f;
        if (!c) break;
        int hour12 = tp->tm_hour % 12 == 0 ? 12 : tp->tm_hour % 12;
        switch (c) {
        case '%':
            *out++ = '%';
            break;
        case 'H':
            two(out, tp->tm_hour);
            break;
        case 'I':
            two(out, hour12);
            break;
        case 'M':
            two(out, tp->tm_min);
            break;
        case 'S':
            two(out, tp->tm_sec);
            break;
        case 'd':
            two(out, tp->tm_mday);
            break;
        case 'm':
            two(out, tp->tm_mon + 1);
            break;
        case 'y':
            two(out, (tp->tm_year + 1900) % 100);
            break;
        case 'Y': {
            int y = (tp->tm_year + 1900) % 10000;
            two(out, y / 100);
            two(out, y % 100);
            break;
        }
        case 'Z':
            out = stpcpy(out, names.zone);
            break;
        case 'a':
            out = stpcpy(out, names.day);
            break;
        case 'b':
            out = stpcpy(out, names.month);
            break;
        case 'p':
            out = stpcpy(out, names.marker);
            break;
        default:
            break;
        }
    }
    *out = 0;
    return len;
}

int32_t nq_timeutil_FormatDuration(char* buf, int32_t smax, const nq_tm* tp) {
    if (!NQ_CHECK(buf && tp)) return 0;
    char format[kText];
    if (!NqSystemResources_GetText(kResDuration, format, kText)) return 0;
    // Counts and unit names of %Y %m %d %H %M %S.
    int counts[6] = {tp->tm_year - 70, tp->tm_mon, tp->tm_mday - 1,
                     tp->tm_hour,      tp->tm_min, tp->tm_sec};
    bool plural[6] = {tp->tm_year > 71, tp->tm_mon > 1, tp->tm_mday > 2,
                      tp->tm_hour > 1,  tp->tm_min > 1, tp->tm_sec > 1};
    char units[6][kText];
    for (int u = 0; u < 6; u++)
        if (!NqSystemResources_GetText(kResUnits + 2 * u + (plural[u] ? 1 : 0), units[u], kText))
            units[u][0] = 0;
    auto unit_of = [](char c) {
        switch (c) {
        case 'Y':
            return 0;
        case 'm':
            return 1;
        case 'd':
            return 2;
        case 'H':
            return 3;
        case 'M':
            return 4;
        case 'S':
            return 5;
        default:
            return -1;
        }
    };
    int32_t len = 0;
    for (const char* f = format; *f; f++) {
        if (*f != '%') {
            len++;
            continue;
        }
        char c = *++f;
        if (!c) break;
        int u = unit_of(c);
        if (c == '%')
            len++;
        else if (u >= 0)
            len += int32_t(strlen(units[u])) + (u == 0 ? 6 : 4);
    }
    if (len >= smax) return 0;
    char* out = buf;
    for (const char* f = format; *f; f++) {
        if (*f != '%') {
            *out++ = *f;
            continue;
        }
        char c = *++f;
        if (!c) break;
        int u = unit_of(c);
        if (c == '%') {
            *out++ = '%';
        } else if (u >= 0 && counts[u] > 0) {
            if (u == 0) {
                int v = counts[0] % 1000000;
                for (int i = digits(v) - 1; i >= 0; i--) {
                    int p = 1;
                    for (int k = 0; k < i; k++)
                        p *= 10;
                    *out++ = char('0' + v / p % 10);
                }
            } else {
                two(out, counts[u]);
            }
            *out++ = ' ';
            out = stpcpy(out, units[u]);
            *out++ = ' ';
        }
    }
    *out = 0;
    return len;
}
