// The real-time clock's seconds in and out of the BCD registers and its alarm sleep, over
// rtc_access: the system image's access is a system call (rtc_clock.cpp), the updater's and the
// loader's a direct one (images/kernel/rtc_direct.cpp).
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/rtc/rtc_regs.h"

#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/port/time/timeconv.h"

namespace {

// Seconds since the epoch of the compiler's __DATE__ ("Mmm dd yyyy") and __TIME__ ("hh:mm:ss"),
// the same build time the banner shows.
constexpr u32 build_seconds(const char* date, const char* time) {
    const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    u32 month = 0;
    for (u32 m = 0; m < 12; m++)
        if (date[0] == months[3 * m] && date[1] == months[3 * m + 1] &&
            date[2] == months[3 * m + 2])
            month = m;
    auto digit = [](char c) { return c == ' ' ? 0u : u32(c - '0'); };
    u32 day = digit(date[4]) * 10 + digit(date[5]);
    u32 year = digit(date[7]) * 1000 + digit(date[8]) * 100 + digit(date[9]) * 10 + digit(date[10]);
    constexpr u32 kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    u32 days = (year - 1970) * 365 + (year - 1969) / 4 + kBefore[month] + day - 1;
    if (month > 1 && year % 4 == 0) days++; // leap years up to 2099
    return days * 86400 + (digit(time[0]) * 10 + digit(time[1])) * 3600 +
           (digit(time[3]) * 10 + digit(time[4])) * 60 + digit(time[6]) * 10 + digit(time[7]);
}
static_assert(build_seconds("Dec 16 2025", "00:00:00") == 1765843200);
static_assert(build_seconds("Mar  1 2024", "12:34:56") == 1709296496);

} // namespace

u32 rtc_alarm_flag;
u32 rtc_build_seconds = build_seconds(__DATE__, __TIME__);

void rtc_read_fields(u32 base, RtcBcdTime* t) {
    t->seconds = reg_read8(base + 0);
    t->minutes = reg_read8(base + 1);
    t->hours = reg_read8(base + 2);
    t->day = reg_read8(base + 3);
    t->month = reg_read8(base + 4);
    t->year = reg_read8(base + 5);
}

void rtc_write_fields(u32 base, const RtcBcdTime* t) {
    reg_write8(base + 0, u8(t->seconds));
    reg_write8(base + 1, u8(t->minutes));
    reg_write8(base + 2, u8(t->hours));
    reg_write8(base + 3, u8(t->day));
    reg_write8(base + 4, u8(t->month));
    reg_write8(base + 5, u8(t->year));
}

void rtc_wait_ready() {
    while (reg_read8(dev_base(DEV_RTC) + RTC_STATUS) & RTC_STATUS_BUSY) {
    }
}

void rtc_registers(u32 request, u32 arg) {
    auto* t = word_ptr<RtcBcdTime>(arg);
    switch (request) {
    case RTC_READ_ENABLES:
        *word_ptr<u32>(arg) = reg_read8(dev_base(DEV_RTC) + RTC_ENABLES);
        break;
    case RTC_WRITE_ENABLES:
        reg_write8(dev_base(DEV_RTC) + RTC_ENABLES, u8(*word_ptr<u32>(arg)));
        break;
    case RTC_READ_TIME:
        rtc_read_fields(dev_base(DEV_RTC) + RTC_TIME, t);
        break;
    case RTC_WRITE_TIME:
        rtc_write_fields(dev_base(DEV_RTC) + RTC_TIME, t);
        break;
    case RTC_READ_ALARM:
        rtc_read_fields(dev_base(DEV_RTC) + RTC_ALARM, t);
        break;
    case RTC_WRITE_ALARM:
        rtc_write_fields(dev_base(DEV_RTC) + RTC_ALARM, t);
        break;
    case RTC_WRITE_COMPENSATION:
        reg_write8(dev_base(DEV_RTC) + RTC_COMP_HIGH, u8((arg >> 8) & 0xF));
        reg_write8(dev_base(DEV_RTC) + RTC_COMP_LOW, u8(arg & 0xF));
        break;
    default:
        break;
    }
}

namespace {

constexpr u32 kInterrupted = 0x80800000u;

LockWord g_alarm_lock;
Semaphore* g_sleep_sem; // the running alarm sleep's semaphore
bool g_sleep_cancelled;

u32 rtc() {
    return dev_base(DEV_RTC);
}

void write_alarm_seconds(u32 clock_seconds) {
    RtcBcdTime t;
    rtc_seconds_to_bcd(clock_seconds, &t);
    rtc_access(RTC_WRITE_ALARM, &t);
}

} // namespace

u32 rtc_enables() {
    u32 e = 0;
    rtc_access(RTC_READ_ENABLES, &e);
    return e;
}

void rtc_set_enables(u32 e) {
    rtc_access(RTC_WRITE_ENABLES, &e);
}

u32 rtc_get_seconds() {
    RtcBcdTime t;
    rtc_access(RTC_READ_TIME, &t);
    return rtc_bcd_to_seconds(&t);
}

void rtc_set_seconds(u32 seconds) {
    RtcBcdTime t;
    rtc_seconds_to_bcd(seconds, &t);
    rtc_access(RTC_WRITE_TIME, &t);
}

u32 rtc_get_true_seconds() {
    return time_rtc_to_true(rtc_get_seconds());
}

void rtc_set_alarm(u32 true_seconds) {
    u32 clock = time_true_to_rtc(true_seconds);
    rtc_set_enables(rtc_enables() & ~RTC_ENABLE_ALARM);
    write_alarm_seconds(clock);
    rtc_set_enables(rtc_enables() | RTC_ENABLE_ALARM);
}

void rtc_set_factory_time() {
    rtc_set_seconds(946684800);
} // 2000-01-01 00:00:00

void rtc_read_bytes(u8 out[6]) {
    RtcBcdTime t;
    rtc_access(RTC_READ_TIME, &t);
    out[0] = u8(t.seconds);
    out[1] = u8(t.minutes);
    out[2] = u8(t.hours);
    out[3] = u8(t.day);
    out[4] = u8(t.month);
    out[5] = u8(t.year);
}

u32 rtc_sleep_until(u32 true_seconds) {
    lock_acquire(&g_alarm_lock);
    if (true_seconds == 0) {
        rtc_set_enables(rtc_enables() & ~RTC_ENABLE_ALARM);
        write_alarm_seconds(0);
        g_sleep_sem = nullptr;
        lock_release(&g_alarm_lock);
        return 0;
    }
    if (rtc_enables() & RTC_ENABLE_ALARM) {
        lock_release(&g_alarm_lock);
        return kInterrupted;
    }
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) {
        lock_release(&g_alarm_lock);
        return ptr_word(s);
    }
    irq_set_edge(IRQ_RTC_ALARM, IRQ_LEVEL_HIGH);
    irq_attach(s, IRQ_RTC_ALARM);
    u32 clock = time_true_to_rtc(true_seconds);
    u32 result = 0;
    if (rtc_get_seconds() < clock) {
        write_alarm_seconds(clock);
        g_sleep_sem = s;
        g_sleep_cancelled = false;
        rtc_set_enables(rtc_enables() | RTC_ENABLE_ALARM);
        lock_release(&g_alarm_lock);
        result = sem_wait(s);
        lock_acquire(&g_alarm_lock);
        rtc_set_enables(rtc_enables() & ~RTC_ENABLE_ALARM);
        reg_write8(rtc() + RTC_STATUS, RTC_STATUS_ALARM);
        g_sleep_sem = nullptr;
    }
    irq_detach(s, IRQ_RTC_ALARM);
    sem_destroy(s);
    lock_release(&g_alarm_lock);
    return result;
}

void rtc_cancel_sleep() {
    lock_acquire(&g_alarm_lock);
    if (g_sleep_sem && !g_sleep_cancelled) {
        g_sleep_cancelled = true;
        sem_signal_noyield(g_sleep_sem);
    }
    lock_release(&g_alarm_lock);
}

