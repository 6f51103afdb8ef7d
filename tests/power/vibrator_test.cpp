// The vibrator thread: the motor (GPIO 145) runs until the deadline, at most 750 ms; short
// requests and disabling stop it.
#include <gtest/gtest.h>

#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/vibrator.h"
#include "sim/testing/harness.h"
#include "tests/power/power_kernel.h"

using namespace sim::testing;

namespace {

constexpr u64 kMs = 6500;

bool motor_on() {
    return power_test::line_is_output(145) && power_test::line_high(145);
}

// Requests and lets the vibrator thread (priority 19) act on it.
u32 vib(u32 ms) {
    u32 r = vibrate(ms);
    thr_yield();
    return r;
}

void step(u64 ticks) {
    power_test::advance(ticks);
    thr_yield();
}

TEST(Vibrator, RunsUntilTheDeadlineAtMost750Ms) {
    RunResult r = run_kernel([] {
        power_test::boot();
        KCHECK(vib(100) == 0); // no vibrator yet
        vibrator_init();
        KCHECK(!motor_on());
        KCHECK(vib(2000) == 1);
        KCHECK(motor_on());
        step(750 * kMs - 1);
        KCHECK(motor_on());
        step(1);
        KCHECK(!motor_on());
        // A short request stops a running vibration.
        vib(300);
        step(100 * kMs);
        KCHECK(motor_on());
        KCHECK(vib(5) == 1);
        KCHECK(!motor_on());
        vib(300);
        KCHECK((vibrate_stop() == 1 && (thr_yield(), true)) && !motor_on());
        // Disabled: stops and refuses.
        vib(300);
        vibrate_enable(0);
        thr_yield();
        KCHECK(!motor_on() && vib(300) == 0 && !motor_on());
        vibrate_enable(1);
        KCHECK(vib(20) == 1 && motor_on());
        step(20 * kMs);
        KCHECK(!motor_on());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
