// The real-time clock: register access (one system call in the system image, direct calls in
// the updater and the loader), seconds in and out of the BCD registers, the alarm sleep, and the
// thread that keeps the epoch base in step with the clock (calibrating the clock against the
// clock gauge in the system image).
#pragma once

#include "ruda/omap/rtc/rtc_regs.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/time/rtc_bcd.h"

constexpr u32 SLOT_RTC_ACCESS = 0x4e;
enum RtcRequest : u32 {
    RTC_READ_ENABLES = 0,
    RTC_WRITE_ENABLES = 1,
    RTC_READ_TIME = 2,
    RTC_WRITE_TIME = 3,
    RTC_READ_ALARM = 4,
    RTC_WRITE_ALARM = 5,
    RTC_WRITE_COMPENSATION = 6,
};
constexpr s32 RTC_THREAD_PRIORITY = 19;

// One access to the clock's registers (argument: a word or an RtcBcdTime, as the request says).
u32 rtc_access(u32 request, void* argument);
// Before a restart or a power-off: the updater and the loader write their time of day into the
// clock; the system image keeps its time on the clock and writes nothing.
void rtc_before_reset();
// The access itself, shared by both: waits while the clock is busy, then one request's
// register reads or writes; and the six BCD registers at base.
void rtc_wait_ready();
void rtc_registers(u32 request, u32 argument);
void rtc_read_fields(u32 base, RtcBcdTime* time);
void rtc_write_fields(u32 base, const RtcBcdTime* time);
void rtc_set_seconds(u32 seconds);
// The interrupt enables register (RTC_ENABLE_*).
u32 rtc_enables();
void rtc_set_enables(u32 enables);
void rtc_set_alarm(u32 true_seconds);
void rtc_set_factory_time();
void rtc_read_bytes(u8 out[6]);
s32 rtc_calibration_value();

// Registers slot 0x4e, clears the status flags and enables (rtc_access_init), then starts the RTC
// thread (once the scheduler runs).
void rtc_init();
void rtc_access_init();
extern u32 rtc_alarm_flag; // status bit 6 as found at start

// One pass of the RTC thread after a clock second: correct the epoch base, acknowledge the line,
// calibrate. `sleep_ms` waits for the gauge's measuring time.
void rtc_second(u32 clock_seconds);
u32 rtc_thread_body(u32 arg);
extern u32 (*rtc_sleep_ms)(u32 ms);
extern u32 (*board_resume_count)();
extern void (*board_second_hook)();

// The calibration's state and its arithmetic (sums of the 32 kHz and high-frequency counts).
struct RtcCalibration {
    u64 sum_low, sum_high;
    u32 samples;
    u32 gauge_ms;
    s32 value;
    bool have_value;
};
extern RtcCalibration rtc_calibration;
void rtc_calibration_reset(RtcCalibration* c);
// Adds a sample; returns true when a compensation value is due (from the 11th sample on).
bool rtc_calibration_add(RtcCalibration* c, u32 low_count, u32 high_count);
