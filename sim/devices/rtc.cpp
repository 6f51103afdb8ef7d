// The real-time clock: time and alarm in BCD registers, the every-second interrupt on level-2
// line 57 and the alarm on level-2 line 58 (high while the alarm flag and its enable are set).
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/rtc/rtc_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kBase = regblock::rtc.phys;

struct Rtc {
    uint64_t base_seconds = 0; // clock time at base_tick
    uint64_t base_tick = 0;
    uint8_t alarm[RTC_FIELDS] = {};
    uint8_t control = 0, status = RTC_STATUS_POWER_UP, enables = 0, comp_low = 0, comp_high = 0;
    int second_event = 0, alarm_event = 0;
};

Rtc g_rtc;

// Civil calendar on days since 1970-01-01.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = unsigned(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

uint8_t to_bcd(unsigned v) {
    return uint8_t(((v / 10) % 10) << 4 | (v % 10));
}
unsigned from_bcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0xF);
}

// Fields: seconds, minutes, hours, day, month, year (two digits of 2000-2099).
void fields_of(uint64_t s, uint8_t out[RTC_FIELDS]) {
    int64_t y;
    unsigned m, d;
    civil_from_days(int64_t(s / 86400), &y, &m, &d);
    unsigned sod = unsigned(s % 86400);
    out[0] = to_bcd(sod % 60);
    out[1] = to_bcd(sod / 60 % 60);
    out[2] = to_bcd(sod / 3600);
    out[3] = to_bcd(d);
    out[4] = to_bcd(m);
    out[5] = to_bcd(unsigned(y % 100));
}

uint64_t seconds_of(const uint8_t f[RTC_FIELDS]) {
    unsigned m = from_bcd(f[4]), d = from_bcd(f[3]);
    if (m < 1 || m > 12 || d < 1 || d > 31) return 0;
    int64_t days = days_from_civil(2000 + from_bcd(f[5]), m, d);
    return uint64_t(days) * 86400 + from_bcd(f[2]) * 3600u + from_bcd(f[1]) * 60u + from_bcd(f[0]);
}

uint64_t now_seconds() {
    return g_rtc.base_seconds + (ticks() - g_rtc.base_tick) / kTicksPerSecond;
}

// The tick at which the clock reaches second s.
uint64_t tick_of_second(uint64_t s) {
    if (s <= g_rtc.base_seconds) return g_rtc.base_tick;
    return g_rtc.base_tick + (s - g_rtc.base_seconds) * kTicksPerSecond;
}

void update_lines() {
    intc_set_input(IRQ_RTC_ALARM, (g_rtc.status & RTC_STATUS_ALARM) && (g_rtc.enables & RTC_ENABLE_ALARM));
}

void schedule();

void second_tick(void*) {
    models_lock();
    g_rtc.second_event = 0;
    if (g_rtc.enables & RTC_ENABLE_SECOND) intc_pulse(IRQ_RTC_SECOND);
    schedule();
    models_unlock();
}

void alarm_tick(void*) {
    models_lock();
    g_rtc.alarm_event = 0;
    uint64_t at = seconds_of(g_rtc.alarm);
    uint64_t now = now_seconds();
    if (at && now >= at && now < at + 2) {
        g_rtc.status |= RTC_STATUS_ALARM;
        update_lines();
    } else {
        schedule();
    }
    models_unlock();
}

// Events for the next second boundary (while its interrupt is enabled) and for the alarm time.
void schedule() {
    if (g_rtc.second_event) cancel_event(g_rtc.second_event);
    if (g_rtc.alarm_event) cancel_event(g_rtc.alarm_event);
    g_rtc.second_event = g_rtc.alarm_event = 0;
    uint64_t now = now_seconds();
    if (g_rtc.enables & RTC_ENABLE_SECOND)
        g_rtc.second_event = schedule_event(tick_of_second(now + 1), second_tick, nullptr);
    uint64_t at = seconds_of(g_rtc.alarm);
    // The alarm matches when the time reaches it; a time already past never matches.
    if (at > now) g_rtc.alarm_event = schedule_event(tick_of_second(at), alarm_tick, nullptr);
}

void set_seconds(uint64_t s) {
    g_rtc.base_seconds = s;
    g_rtc.base_tick = ticks();
}

uint32_t rtc_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off < RTC_TIME + RTC_FIELDS) {
        uint8_t f[RTC_FIELDS];
        fields_of(now_seconds(), f);
        v = f[off - RTC_TIME];
    } else if (off >= RTC_ALARM && off < RTC_ALARM + RTC_FIELDS) {
        v = g_rtc.alarm[off - RTC_ALARM];
    } else if (off == RTC_CONTROL) {
        v = g_rtc.control;
    } else if (off == RTC_STATUS) {
        v = g_rtc.status;
    } else if (off == RTC_ENABLES) {
        v = g_rtc.enables;
    } else if (off == RTC_COMP_LOW) {
        v = g_rtc.comp_low;
    } else if (off == RTC_COMP_HIGH) {
        v = g_rtc.comp_high;
    }
    models_unlock();
    return v;
}

void rtc_write(void*, uint32_t off, uint32_t value, unsigned) {
    uint8_t v = uint8_t(value);
    models_lock();
    if (off < RTC_TIME + RTC_FIELDS) {
        uint8_t f[RTC_FIELDS];
        fields_of(now_seconds(), f);
        f[off - RTC_TIME] = v;
        set_seconds(seconds_of(f));
    } else if (off >= RTC_ALARM && off < RTC_ALARM + RTC_FIELDS) {
        g_rtc.alarm[off - RTC_ALARM] = v;
    } else if (off == RTC_CONTROL) {
        g_rtc.control = v;
    } else if (off == RTC_STATUS) {
        g_rtc.status &= uint8_t(~(v & (RTC_STATUS_ALARM | RTC_STATUS_POWER_UP)));
    } else if (off == RTC_ENABLES) {
        g_rtc.enables = v;
    } else if (off == RTC_COMP_LOW) {
        g_rtc.comp_low = v & 0xF;
    } else if (off == RTC_COMP_HIGH) {
        g_rtc.comp_high = v & 0xF;
    }
    update_lines();
    schedule();
    models_unlock();
}

const DeviceOps kOps = {rtc_read, rtc_write};

// The clock runs on across a restart: its time and registers go to the next boot.
constexpr const char* kRtcEnv = "HANDSET_RTC";

// Takes over the clock the boot before a restart handed on; false when there is none.
bool take_over() {
    const char* e = getenv(kRtcEnv);
    if (!e) return false;
    unsigned long long seconds = 0;
    unsigned v[5 + RTC_FIELDS];
    int n = sscanf(e, "%llu %u %u %u %u %u %u %u %u %u %u %u", &seconds, &v[0], &v[1], &v[2],
                   &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    unsetenv(kRtcEnv);
    if (n != 12) return false;
    g_rtc.control = uint8_t(v[0]);
    g_rtc.status = uint8_t(v[1]);
    g_rtc.enables = uint8_t(v[2]);
    g_rtc.comp_low = uint8_t(v[3]);
    g_rtc.comp_high = uint8_t(v[4]);
    for (unsigned i = 0; i < RTC_FIELDS; i++)
        g_rtc.alarm[i] = uint8_t(v[5 + i]);
    set_seconds(seconds);
    return true;
}

} // namespace

void rtc_model_before_exec() {
    models_lock();
    char b[160];
    const uint8_t* a = g_rtc.alarm;
    snprintf(b, sizeof b, "%llu %u %u %u %u %u %u %u %u %u %u %u",
             (unsigned long long)now_seconds(), g_rtc.control, g_rtc.status, g_rtc.enables,
             g_rtc.comp_low, g_rtc.comp_high, a[0], a[1], a[2], a[3], a[4], a[5]);
    models_unlock();
    setenv(kRtcEnv, b, 1);
}

void rtc_model_init() {
    g_rtc = Rtc{};
    if (!take_over()) set_seconds(uint64_t(time(nullptr)));
    map_device(kBase, RTC_SIZE, &kOps, nullptr, "real-time clock");
    schedule();
}

void rtc_model_alarm_power_on() {
    models_lock();
    g_rtc.status |= RTC_STATUS_ALARM;
    models_unlock();
}

void rtc_model_set_seconds(uint64_t s) {
    models_lock();
    set_seconds(s);
    schedule();
    models_unlock();
}

uint64_t rtc_model_seconds() {
    models_lock();
    uint64_t s = now_seconds();
    models_unlock();
    return s;
}

RtcState rtc_model_state() {
    models_lock();
    RtcState s{g_rtc.status,   g_rtc.enables,   g_rtc.control,
               g_rtc.comp_low, g_rtc.comp_high, seconds_of(g_rtc.alarm)};
    models_unlock();
    return s;
}

} // namespace sim
