// The real-time clock driver against the clock and gauge models: register access, seconds in
// BCD, the alarm sleep, the epoch base's correction and the calibration.
#include <gtest/gtest.h>

#include <ctime>

#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/time/timeconv.h"
#include "sim/devices/devices.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

constexpr u32 kRtc = 0xFFFB4800u;
constexpr u32 kStart = 1767225600; // 2026-01-01 00:00:00

// The scheduler, the kernel timers and the clock's register access; the RTC thread only where a
// test starts it.
void start() {
    sim::rtc_model_set_seconds(kStart);
    boot(true);
    rtc_access_init();
}

u32 wait_ms(u32 ms) {
    return sleep_ticks(ticks_from_ms(ms));
}

// The image's build time comes from the build: a moment before now, not a fixed old date.
TEST(Rtc, BuildTimeIsTheImagesOwn) {
    s64 now = s64(time(nullptr));
    EXPECT_LE(s64(rtc_build_seconds), now + 86400); // the build's local time
    EXPECT_GT(s64(rtc_build_seconds), now - 90 * 86400);
}

TEST(Rtc, RegistersSecondsAndRequests) {
    RunResult r = run_kernel([] {
        start();
        KCHECK(rtc_get_seconds() == kStart);
        RtcBcdTime t;
        KCHECK(rtc_access(RTC_READ_TIME, &t) == RTC_READ_TIME);
        KCHECK(t.year == 0x26 && t.month == 0x01 && t.day == 0x01 && t.seconds == 0);
        rtc_set_seconds(946684799); // 1999-12-31 23:59:59 stores 99, read back as 2099
        u8 bytes[6];
        rtc_read_bytes(bytes);
        KCHECK(bytes[0] == 0x59 && bytes[2] == 0x23 && bytes[5] == 0x99);
        KCHECK(rtc_get_seconds() == 4102444799u);
        rtc_set_factory_time();
        KCHECK(rtc_get_seconds() == 946684800);
        time_set_rtc_drift(-30);
        KCHECK(rtc_get_true_seconds() == 946684770);
        time_set_rtc_drift(0);
        u32 e = RTC_ENABLE_SECOND;
        rtc_access(RTC_WRITE_ENABLES, &e);
        e = 0;
        rtc_access(RTC_READ_ENABLES, &e);
        KCHECK(e == RTC_ENABLE_SECOND && sim::rtc_model_state().enables == RTC_ENABLE_SECOND);
        rtc_access(RTC_WRITE_COMPENSATION, word_ptr(0xA05u));
        KCHECK(sim::rtc_model_state().comp_high == 0xA && sim::rtc_model_state().comp_low == 0x5);
        KCHECK(rtc_access(99, nullptr) == 99); // unknown requests do nothing
        rtc_set_alarm(946684900);
        KCHECK(sim::rtc_model_state().alarm_seconds == 946684900);
        KCHECK(sim::rtc_model_state().enables & RTC_ENABLE_ALARM);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Rtc, StartClearsFlagsAndEnables) {
    RunResult r = run_kernel([] {
        reg_write8(kRtc + 0x12, 0xC);
        start();
        sim::RtcState s = sim::rtc_model_state();
        KCHECK(s.control == 0x85 && s.enables == 0 && (s.status & 0xC0) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Rtc, SleepUntilTheAlarm) {
    RunResult r = run_kernel([] {
        start();
        time_set_rtc_drift(100); // true time is 100 s ahead of the clock
        u32 now_true = rtc_get_true_seconds();
        KCHECK(rtc_sleep_until(now_true + 5) == 0);
        KCHECK(rtc_get_seconds() == kStart + 5);
        KCHECK(!(sim::rtc_model_state().enables & RTC_ENABLE_ALARM));
        KCHECK(!(sim::rtc_model_state().status & 0x40));
        // Already past: at once.
        u64 t = ticks_now();
        KCHECK(rtc_sleep_until(now_true) == 0 && ticks_now() == t);
        // Another sleep running (its alarm enabled): refused without touching the alarm.
        rtc_set_alarm(now_true + 50);
        KCHECK(rtc_sleep_until(now_true + 20) == 0x80800000u);
        KCHECK(sim::rtc_model_state().alarm_seconds == kStart + 50);
        // Cancelling: the alarm is off and its time is second 0.
        KCHECK(rtc_sleep_until(0) == 0);
        KCHECK(!(sim::rtc_model_state().enables & RTC_ENABLE_ALARM));
        KCHECK(rtc_sleep_until(now_true + 10) == 0 && rtc_get_seconds() == kStart + 10);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Rtc, EpochBaseFollowsTheClock) {
    RunResult r = run_kernel([] {
        start();
        epoch_base_ticks = 0;
        rtc_second(kStart); // far off: taken as it is
        s64 base = s64(kStart) * 6500000 - s64(ticks_now());
        KCHECK(epoch_base_ticks - base < 10 && base - epoch_base_ticks < 10);
        KCHECK(time_raw_ms() / 1000 == kStart);
        epoch_base_ticks = base + 1000; // within 1 ms: moved half way
        rtc_second(kStart);
        s64 off = epoch_base_ticks - (s64(kStart) * 6500000 - s64(ticks_now()));
        KCHECK(off >= 490 && off <= 510);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Rtc, CalibrationAgainstTheGauge) {
    struct Case {
        double low_hz, hf_hz;
        s32 expect_min, expect_max;
    } cases[] = {
        {32768, 13000000, -100, 100},             // nominal: converges to 0
        {32768 * 1.0001, 13000000, 11700, 11900}, // 100 ppm fast: +11,796
    };
    for (const Case& c : cases) {
        static Case cur;
        cur = c;
        RunResult r = run_kernel([] {
            start();
            sim::gauge_set_clocks(cur.low_hz, cur.hf_hz);
            rtc_sleep_ms = wait_ms;
            KCHECK(rtc_calibration_value() == 0);
            for (u32 s = 1; s <= 11; s++)
                rtc_second(kStart + s);
            KCHECK(rtc_calibration.samples == 11);
            s32 v = rtc_calibration_value();
            out("value=%d\n", v);
            KCHECK(v >= cur.expect_min && v <= cur.expect_max);
            sim::RtcState st = sim::rtc_model_state();
            KCHECK(st.comp_low == (u32(v) & 0xF) && st.comp_high == ((u32(v) >> 8) & 0xF));
            rtc_second(kStart + 59); // the minute's end clears the sums
            KCHECK(rtc_calibration.samples == 0);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

TEST(Rtc, GaugeOverflowShortensTheMeasurement) {
    RunResult r = run_kernel([] {
        start();
        sim::gauge_set_clocks(32768, 30000000); // 300 ms x 30 MHz overflows 22 bits
        rtc_sleep_ms = wait_ms;
        rtc_second(kStart + 1);
        KCHECK(rtc_calibration.samples == 0 && rtc_calibration.gauge_ms == 290);
        for (u32 s = 2; s < 20 && rtc_calibration.samples == 0; s++)
            rtc_second(kStart + s);
        KCHECK(rtc_calibration.samples == 1 && rtc_calibration.gauge_ms <= 140);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

u32 g_resumes;
u32 resume_count() {
    return g_resumes;
}
u32 sleep_through_suspend(u32 ms) {
    g_resumes++;
    return wait_ms(ms);
}

TEST(Rtc, SampleAcrossSuspendIsDropped) {
    RunResult r = run_kernel([] {
        start();
        board_resume_count = resume_count;
        rtc_sleep_ms = sleep_through_suspend;
        for (u32 s = 1; s <= 20; s++)
            rtc_second(kStart + s);
        KCHECK(rtc_calibration.samples == 0 && rtc_calibration_value() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The RTC thread itself: the every-second interrupt keeps the wall clock on the clock's time and
// the calibration settles at 0 against a 13 MHz gauge.
TEST(Rtc, ThreadFollowsTheClockAndCalibrates) {
    RunResult r = run_kernel([] {
        sim::rtc_model_set_seconds(kStart + 30);
        boot(true);
        rtc_init();
        thr_yield();                                       // the RTC thread starts
        KCHECK(time_raw_ms() / 1000 == rtc_build_seconds); // before the first clock second
        KCHECK(sleep_ticks(20 * TICKS_PER_SECOND) == 0);
        KCHECK(sim::rtc_model_state().enables & RTC_ENABLE_SECOND);
        s64 diff = s64(time_raw_ms()) - s64(sim::rtc_model_seconds()) * 1000;
        KCHECK(diff >= 0 && diff < 1000);
        KCHECK(rtc_calibration.samples >= 11);
        s32 v = rtc_calibration_value();
        out("value=%d samples=%u\n", v, rtc_calibration.samples);
        KCHECK(v >= -100 && v <= 100);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
