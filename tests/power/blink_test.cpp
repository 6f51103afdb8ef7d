// Backlight blink: toggles every 500 ms, ends lit, keeps the keypad awake; refusals.
#include <gtest/gtest.h>

#include <string>

#include "model_devices.h"
#include "ruda/port/board/display.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/backlight_blink.h"
#include "sim/testing/harness.h"
#include "tests/power/power_kernel.h"

using namespace sim::testing;

namespace {

constexpr u64 kMs = 6500;

char states[64];
u32 state_count;
u32 get_brightness(u32) {
    return 70;
}
void set_brightness(u32 display, u32 on, u32 brightness) {
    KCHECK(display == 3 && brightness == 70);
    if (state_count < 63) states[state_count++] = on ? '1' : '0';
}
DisplayBrightnessOps ops = {3, get_brightness, set_brightness};

void run_for(u64 ticks) {
    for (u64 t = 0; t < ticks; t += 10 * kMs) {
        power_test::advance(10 * kMs);
        thr_yield();
    }
}

TEST(BacklightBlink, TogglesEveryHalfSecondAndEndsLit) {
    RunResult r = run_kernel([] {
        power_test::boot();
        devicemgr_init();
        Device* kp = model::add(0, "kp", 20, 20);
        display_brightness_ops = nullptr;
        KCHECK(backlight_blink(3000) == 0); // no brightness operation
        display_brightness_ops = &ops;
        KCHECK(backlight_blink(-5) == 0);
        u64 start = ticks_now();
        KCHECK(backlight_blink(3000) == 1);
        thr_yield();
        KCHECK(kp->last_activity == start);
        run_for(3000 * kMs);
        KCHECK(!strcmp(states, "010101")); // off, on, ... and lit from 2.5 s on
        KCHECK(kp->last_activity >= start + 2500 * kMs);
        // A running blink is extended; 0 stops it at the next step.
        state_count = 0;
        memset(states, 0, sizeof states);
        KCHECK(backlight_blink(10000) == 1);
        thr_yield();
        run_for(1000 * kMs);
        KCHECK(backlight_blink(5000) == 1);
        KCHECK(backlight_blink(0) == 0);
        run_for(1000 * kMs);
        std::string s = states;
        KCHECK(s.size() >= 3 && s.back() == '1');
        u32 n = state_count;
        run_for(2000 * kMs);
        KCHECK(state_count == n);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
