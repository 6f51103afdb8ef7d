#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/rtc/rtc_regs.h"

#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/threads/kthread.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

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
RtcCalibration rtc_calibration = {0, 0, 0, 300, 0, false};
u32 (*board_resume_count)();
void (*board_second_hook)();

namespace {

constexpr u32 kInterrupted = 0x80800000u;


LockWord g_alarm_lock;
Semaphore* g_sleep_sem; // the running alarm sleep's semaphore
bool g_sleep_cancelled;
Semaphore* g_second_sem;

u32 rtc() {
    return dev_base(DEV_RTC);
}
u32 gauge() {
    return dev_base(DEV_CLOCK_GAUGE);
}

void read_fields(u32 base, RtcBcdTime* t) {
    t->seconds = reg_read8(base + 0);
    t->minutes = reg_read8(base + 1);
    t->hours = reg_read8(base + 2);
    t->day = reg_read8(base + 3);
    t->month = reg_read8(base + 4);
    t->year = reg_read8(base + 5);
}

void write_fields(u32 base, const RtcBcdTime* t) {
    reg_write8(base + 0, u8(t->seconds));
    reg_write8(base + 1, u8(t->minutes));
    reg_write8(base + 2, u8(t->hours));
    reg_write8(base + 3, u8(t->day));
    reg_write8(base + 4, u8(t->month));
    reg_write8(base + 5, u8(t->year));
}

u64 access_swi(u32 request, u32 arg, u32, u32) {
    while (reg_read8(rtc() + RTC_STATUS) & RTC_STATUS_BUSY) {
    }
    auto* t = word_ptr<RtcBcdTime>(arg);
    switch (request) {
    case RTC_READ_ENABLES:
        *word_ptr<u32>(arg) = reg_read8(rtc() + RTC_ENABLES);
        break;
    case RTC_WRITE_ENABLES:
        reg_write8(rtc() + RTC_ENABLES, u8(*word_ptr<u32>(arg)));
        break;
    case RTC_READ_TIME:
        read_fields(rtc() + RTC_TIME, t);
        break;
    case RTC_WRITE_TIME:
        write_fields(rtc() + RTC_TIME, t);
        break;
    case RTC_READ_ALARM:
        read_fields(rtc() + RTC_ALARM, t);
        break;
    case RTC_WRITE_ALARM:
        write_fields(rtc() + RTC_ALARM, t);
        break;
    case RTC_WRITE_COMPENSATION:
        reg_write8(rtc() + RTC_COMP_HIGH, u8((arg >> 8) & 0xF));
        reg_write8(rtc() + RTC_COMP_LOW, u8(arg & 0xF));
        break;
    default:
        break;
    }
    return request;
}

u32 enables() {
    u32 e = 0;
    rtc_access(RTC_READ_ENABLES, &e);
    return e;
}

void set_enables(u32 e) {
    rtc_access(RTC_WRITE_ENABLES, &e);
}

void write_alarm_seconds(u32 clock_seconds) {
    RtcBcdTime t;
    rtc_seconds_to_bcd(clock_seconds, &t);
    rtc_access(RTC_WRITE_ALARM, &t);
}

} // namespace

u32 rtc_access(u32 request, void* argument) {
    return u32(swi_call(SLOT_RTC_ACCESS, access_swi, request, ptr_word(argument)));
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
    set_enables(enables() & ~RTC_ENABLE_ALARM);
    write_alarm_seconds(clock);
    set_enables(enables() | RTC_ENABLE_ALARM);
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

s32 rtc_calibration_value() {
    return rtc_calibration.have_value ? rtc_calibration.value : 0;
}

u32 rtc_sleep_until(u32 true_seconds) {
    lock_acquire(&g_alarm_lock);
    if (true_seconds == 0) {
        set_enables(enables() & ~RTC_ENABLE_ALARM);
        write_alarm_seconds(0);
        g_sleep_sem = nullptr;
        lock_release(&g_alarm_lock);
        return 0;
    }
    if (enables() & RTC_ENABLE_ALARM) {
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
        set_enables(enables() | RTC_ENABLE_ALARM);
        lock_release(&g_alarm_lock);
        result = sem_wait(s);
        lock_acquire(&g_alarm_lock);
        set_enables(enables() & ~RTC_ENABLE_ALARM);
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

void rtc_calibration_reset(RtcCalibration* c) {
    c->sum_low = c->sum_high = 0;
    c->samples = 0;
}

bool rtc_calibration_add(RtcCalibration* c, u32 low, u32 high) {
    if (high == GAUGE_HIGH_LIMIT) {
        c->gauge_ms -= c->gauge_ms > 10 ? 10 : 0;
        return false;
    }
    if (c->gauge_ms < 300) c->gauge_ms += 10;
    c->sum_low += low;
    c->sum_high += high;
    c->samples++;
    if (c->samples < 11 || c->sum_high == 0) return false;
    // 32768 Hz against 13 MHz gives 32768 x 3600 = 117,964,800: compensation 0.
    unsigned __int128 scaled = (unsigned __int128)c->sum_low * 46800000000ull;
    c->value = s32(s64(u64(scaled / c->sum_high)) - 117964800);
    c->have_value = true;
    return true;
}

namespace {

void calibrate(u32 clock_seconds) {
    RtcCalibration* c = &rtc_calibration;
    u32 sec = clock_seconds % 60;
    if (sec == 0 || sec == 59) {
        rtc_calibration_reset(c);
        return;
    }
    u32 resumes = board_resume_count ? board_resume_count() : 0;
    reg_write16(gauge() + GAUGE_START, 1);
    if (rtc_sleep_ms) rtc_sleep_ms(c->gauge_ms);
    reg_write16(gauge() + GAUGE_START, 0);
    if (board_resume_count && board_resume_count() != resumes) return;
    while (reg_read16(gauge() + GAUGE_STATUS) & 1) {
    }
    u32 a = u32(reg_read16(gauge() + GAUGE_LOW_LO)) | u32(reg_read16(gauge() + GAUGE_LOW_HI)) << 16;
    u32 b = u32(reg_read16(gauge() + GAUGE_HIGH_LO)) | u32(reg_read16(gauge() + GAUGE_HIGH_HI)) << 16;
    if (rtc_calibration_add(c, a, b)) rtc_access(RTC_WRITE_COMPENSATION, word_ptr(u32(c->value)));
}

u32 sleep_ms_default(u32 ms) {
    return sleep_ticks(ticks_from_ms(ms));
}

} // namespace

u32 (*rtc_sleep_ms)(u32 ms) = sleep_ms_default;

void rtc_second(u32 clock_seconds) {
    s64 candidate = s64(clock_seconds) * s64(TICKS_PER_SECOND) - s64(ticks_now());
    s64 d = candidate - epoch_base_ticks;
    if (d > s64(TICKS_PER_MS) || d < -s64(TICKS_PER_MS))
        epoch_base_ticks = candidate;
    else
        epoch_base_ticks += d / 2;
    irq_ack(IRQ_RTC_SECOND);
    if (board_second_hook) board_second_hook();
    calibrate(clock_seconds);
}

u32 rtc_thread_body(u32) {
    epoch_base_ticks = s64(rtc_build_seconds) * s64(TICKS_PER_SECOND) - s64(ticks_now());
    g_second_sem = sem_create();
    irq_set_edge(IRQ_RTC_SECOND, IRQ_RISING);
    irq_attach(g_second_sem, IRQ_RTC_SECOND);
    irq_ack(IRQ_RTC_SECOND);
    set_enables(enables() | RTC_ENABLE_SECOND);
    for (;;) {
        sem_wait(g_second_sem);
        rtc_second(rtc_get_seconds());
    }
}

void rtc_init() {
    rtc_access_init();
    kernel_thread_start(rtc_thread_body, RTC_THREAD_PRIORITY);
}

void rtc_access_init() {
    swi_register(SLOT_RTC_ACCESS, access_swi);
    u8 status = reg_read8(rtc() + RTC_STATUS);
    rtc_alarm_flag = status & RTC_STATUS_ALARM;
    reg_write8(rtc() + RTC_CONTROL, 0x85);
    reg_write8(rtc() + RTC_STATUS, u8(status | RTC_STATUS_ALARM | RTC_STATUS_POWER_UP));
    u32 none = 0;
    rtc_access(RTC_WRITE_ENABLES, &none);
}
