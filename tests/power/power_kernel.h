// The kernel of the power tests: booted with the interrupt controller and the kernel timers and
// run in virtual time, where the clock jumps to the next deadline as soon as every thread waits.
// The board's GPIO lines are read and driven through the GPIO model.
#pragma once

#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/neighbours/neighbour_standins.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/time/timer.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace power_test {

constexpr u32 kClockStart = 1767225600; // 2026-01-01 00:00:00

// with_clock: the RTC's system call and the RTC wake-up list with its thread as well.
inline void boot(bool with_clock = false) {
    sim::rtc_model_set_seconds(kClockStart);
    kt::boot(true);
    if (with_clock) {
        rtc_access_init();
        timed_callback_init();
        thr_yield();
    }
}

// Lets the caller sleep until exactly `ticks` from now, so that every thread due meanwhile runs.
inline void advance(u64 ticks) {
    u64 until = ticks_now() + ticks;
    while (ticks_now() < until)
        sleep_ticks(until - ticks_now());
}

// A line as the board drives it (the data-out bit) and whether it is an output.
inline bool line_high(u32 line) {
    return (sim::gpio_bank_state(line / 32).data_out >> (line % 32)) & 1;
}
inline bool line_is_output(u32 line) {
    return !((sim::gpio_bank_state(line / 32).direction >> (line % 32)) & 1);
}
// The level the outside world drives on an input line.
inline void drive(u32 line, bool level) {
    sim::gpio_drive(line, level);
}

// Runs body in a fresh kernel with the OS event queue, the neighbours' models reset, the clock at
// 100 s and the device manager started.
inline sim::testing::RunResult run_with_device_manager(int (*body)()) {
    return sim::testing::run_kernel([body] {
        boot();
        osEventInit();
        standin_reset();
        advance(100 * TICKS_PER_SECOND);
        devicemgr_init();
        return body();
    });
}

} // namespace power_test
