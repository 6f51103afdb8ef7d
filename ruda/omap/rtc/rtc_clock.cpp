// The system image's clock access and clock thread: register access as system call 0x4e, the
// control value 0x85, and the thread that keeps the epoch base in step with the clock and
// calibrates the clock against the clock gauge.
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/rtc/rtc_regs.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/threads/kthread.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

RtcCalibration rtc_calibration = {0, 0, 0, 300, 0, false};
u32 (*board_resume_count)();
void (*board_second_hook)();

namespace {

Semaphore* g_second_sem;

u32 rtc() {
    return dev_base(DEV_RTC);
}
u32 gauge() {
    return dev_base(DEV_CLOCK_GAUGE);
}

u64 access_swi(u32 request, u32 arg, u32, u32) {
    rtc_wait_ready();
    rtc_registers(request, arg);
    return request;
}

} // namespace

u32 rtc_access(u32 request, void* argument) {
    return u32(swi_call(SLOT_RTC_ACCESS, access_swi, request, ptr_word(argument)));
}

// The system image keeps the time of day on the clock itself: nothing to write back.
void rtc_before_reset() {}

s32 rtc_calibration_value() {
    return rtc_calibration.have_value ? rtc_calibration.value : 0;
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
    rtc_set_enables(rtc_enables() | RTC_ENABLE_SECOND);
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
