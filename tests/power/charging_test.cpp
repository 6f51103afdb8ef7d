// The charging screen at start-up on a simulated handset in virtual time: when it shows at all
// (the charger cable on GPIO 34 and the NV item "charger"), the battery frames it draws for each
// battery state and how long each stays, the power key and an alarm that end it, pulling the
// cable that switches the handset off, and the display going dark 30 s after a key and lit by
// the next. The pictures drawn, the power-off, the NV item and the alarm's wait are replaced at
// link time, so the test sees each call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruda/grl/splash/splash.h"
#include "ruda/omap/3.2/factory-crvl/charging_pictures.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/input/input.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/power_monitor.h"
#include "tests/power/power_kernel.h"
#include "tests/support/archive_files.h"
#include "tests/support/splash_picture.h"

using sim::testing::fail;
using sim::testing::run_kernel;
using sim::testing::RunResult;

namespace {

constexpr u32 kCable = 34, kBusPower = 84, kBusPowerOther = 80; // as the USB model drives them
constexpr u32 kPowerKey = 0xE0AF;
constexpr u64 kMs = 6500;
constexpr s32 kContinue = 8, kOther = -1;
constexpr u32 kWakeWithin = 61; // seconds

struct Draw {
    s32 picture; // 0-7 a battery frame, 8 the continue picture, -1 another
    u64 at;
};
Draw g_draws[4096];
volatile u32 g_draw_count;
volatile u8 g_charger;
volatile u32 g_power_offs;
volatile u64 g_power_off_at;
volatile u32 g_alarm_screens, g_alarm_force;
Semaphore* g_alarm_sem;
volatile u32 g_alarm_result;
volatile u32 g_screen_done;

s32 picture_of(const u8* data) {
    for (u32 i = 0; i < kChargingFrames; i++)
        if (data == charging_frames[i].data) return s32(i);
    return data == charging_continue_picture.data ? kContinue : kOther;
}

} // namespace

extern "C" {
void __real__Z22grl_put_image_centeredPKhj(const u8* data, u32 size);
void __wrap__Z22grl_put_image_centeredPKhj(const u8* data, u32 size) {
    u32 n = g_draw_count;
    if (n < sizeof g_draws / sizeof g_draws[0]) g_draws[n] = {picture_of(data), ticks_now()};
    g_draw_count = n + 1;
    __real__Z22grl_put_image_centeredPKhj(data, size);
}

u8 __wrap__Z14nv_get_chargerv() {
    return g_charger;
}

// The handset is off: the thread that switched it off goes no further.
void __wrap__Z14pmgr_power_offv() {
    if (!g_power_offs) g_power_off_at = ticks_now();
    g_power_offs = g_power_offs + 1;
    for (;;)
        sleep_ticks(3600 * TICKS_PER_SECOND);
}

// The clock's alarm comes when the test signals it.
u32 __wrap__Z18alarm_arm_and_waitv() {
    sem_wait(g_alarm_sem);
    return g_alarm_result;
}

u32 __wrap__Z10alarm_bootj(u32 force) {
    g_alarm_force = force;
    g_alarm_screens = g_alarm_screens + 1;
    return 1;
}
}

namespace {

// The keypad light and the backlight: devices whose level hook takes the level asked for.
u32 take_level(u32, s32 level);
const DeviceDescriptor kKeypadLight = {
    24, ptr_word("keypad light"), kSystemClass, 0, 0, 0, 0, 0, 0, fn_word(take_level), 0, 0};
const DeviceDescriptor kBacklight = {
    52, ptr_word("backlight"), kSystemClass, 0, 0, 0, 0, 0, 0, fn_word(take_level), 0, 0};
Device* g_lights[2];
u32 take_level(u32 which, s32 level) {
    deviceLevelChanged(g_lights[which], level);
    return 0;
}

// Inside a run: the console with its keys, the two lights, the cable in (or not), bus power, the
// battery state, and nothing drawn yet.
void start(bool cable, bool bus_power, u32 battery_state, u8 charger = 1) {
    power_test::boot(true);
    cache_ops_init();
    devicemgr_init();
    input_system_queue_init();
    con_attach();
    con_flush_input();
    g_lights[0] = deviceRegister(&kKeypadLight, 0, 100, nullptr);
    g_lights[1] = deviceRegister(&kBacklight, 1, 100, nullptr);
    power_test::drive(kCable, cable);
    power_test::drive(kBusPower, bus_power);
    power_test::drive(kBusPowerOther, bus_power);
    power_status.battery_state = battery_state;
    g_charger = charger;
    g_draw_count = 0;
    g_power_offs = 0;
    g_alarm_screens = 0;
    g_alarm_result = 0;
    g_alarm_sem = sem_create();
    g_screen_done = 0;
}

u32 screen_thread(u32) {
    factory_start();
    g_screen_done = 1;
    return 0;
}

void run_screen() {
    kt::spawn(screen_thread, 0, 10);
}

void press(u32 code) {
    input_post_key(input_system_queue, INPUT_KEY_PRESS, code, code);
    input_post_key(input_system_queue, INPUT_KEY_RELEASE, code, code);
}

bool await_end(u32 seconds) {
    for (u32 i = 0; i < seconds * 10 && !g_screen_done; i++)
        sleep_ticks(100 * kMs);
    return g_screen_done;
}

std::vector<Draw> draws() {
    return std::vector<Draw>(g_draws, g_draws + g_draw_count);
}

std::string pictures(const std::vector<Draw>& d) {
    std::string s;
    for (const Draw& x : d)
        s += x.picture < 0 ? '?' : char('0' + x.picture);
    return s;
}

} // namespace

// Without the cable, or with the NV item "charger" at 0, the start-up goes on at once: nothing
// is drawn and no key is waited for.
TEST(ChargingScreen, GoesOnAtOnce) {
    struct Case {
        const char* name;
        bool cable;
        u8 charger;
    } cases[] = {{"cable out", false, 1}, {"charger item 0", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run_kernel([&] {
            start(c.cable, true, kBatteryCharging, c.charger);
            u64 began = ticks_now();
            factory_start();
            KCHECK(ticks_now() == began && g_draw_count == 0 && g_power_offs == 0);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// While charging the frames fill in turn, 400 ms each with bus power from USB and 200 ms
// without; the power key ends the screen with the continue picture.
TEST(ChargingScreen, AnimationWhileCharging) {
    struct Case {
        bool bus_power;
        u64 step;
    } cases[] = {{true, 400 * kMs}, {false, 200 * kMs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus_power ? "bus power" : "no bus power");
        RunResult r = run_kernel([&] {
            start(true, c.bus_power, kBatteryCharging);
            run_screen();
            sleep_ticks(c.step * 20 + c.step / 2);
            std::vector<Draw> d = draws();
            std::string seen = pictures(d);
            if (seen.rfind("0123456701234567", 0) != 0) fail("frames %s", seen.c_str());
            for (size_t i = 1; i < d.size(); i++)
                if (d[i].at - d[i - 1].at != c.step)
                    fail("frame %zu after %llu ticks", i,
                         (unsigned long long)(d[i].at - d[i - 1].at));
            press(kPowerKey);
            KCHECK(await_end(2));
            d = draws();
            KCHECK(d.back().picture == kContinue && g_power_offs == 0 && g_alarm_screens == 0);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// A state that stays draws its picture once: the full battery while charged, the empty one in
// any other state; each change of state draws the picture of the new one. The LCD shows the
// picture centred on the console's white.
TEST(ChargingScreen, PictureOfEachState) {
    std::string dir = archive_files::temp_dir();
    Picture full = decoded(CHARGING_PICTURES "/frame7.jpg", dir);
    RunResult r = run_kernel([&] {
        start(true, true, kBatteryCharged);
        run_screen();
        sleep_ticks(5500 * kMs);
        KCHECK(pictures(draws()) == "7");
        std::vector<u16> px;
        unsigned w, h;
        KCHECK(sim::lcd_frame(&px, &w, &h).empty());
        int left = int(w / 2) - full.w / 2, top = int(h / 2) - full.h / 2;
        for (int y = 0; y < full.h; y++)
            for (int x = 0; x < full.w; x++)
                if (px[size_t(top + y) * w + left + x] != full.px565(x, y)) fail("(%d, %d)", x, y);
        KCHECK(px[0] == 0xFFFF && px[px.size() - 1] == 0xFFFF);
        power_status.battery_state = kBatteryNormal;
        sleep_ticks(3000 * kMs);
        power_status.battery_state = kBatteryUnknown;
        sleep_ticks(3000 * kMs);
        power_status.battery_state = kBatteryCharged;
        sleep_ticks(3000 * kMs);
        KCHECK(pictures(draws()) == "7007");
        press(kPowerKey);
        KCHECK(await_end(2) && pictures(draws()) == "70078");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Pulling the cable switches the handset off within 200 ms, whether the frames fill, the full
// battery waits or the display is dark.
TEST(ChargingScreen, PullingTheCableSwitchesOff) {
    struct Case {
        const char* name;
        u32 state;
        bool dark;
    } cases[] = {{"charging", kBatteryCharging, false},
                 {"charged", kBatteryCharged, false},
                 {"display dark", kBatteryCharged, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run_kernel([&] {
            start(true, true, c.state);
            run_screen();
            if (c.dark) {
                press('5');
                sleep_ticks(31 * TICKS_PER_SECOND);
                KCHECK(factory_mode_flags[1] == 1);
            }
            sleep_ticks(1730 * kMs);
            power_test::drive(kCable, false);
            u64 pulled = ticks_now();
            sleep_ticks(1000 * kMs);
            if (g_power_offs != 1 || g_power_off_at - pulled > 200 * kMs)
                fail("power-offs %u, %llu ticks after the pull", g_power_offs,
                     (unsigned long long)(g_power_off_at - pulled));
            KCHECK(!g_screen_done);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// An alarm that comes while the screen shows ends it without a key: the alarm screen runs
// (forced), then the continue picture; the power key the alarm posted is taken by the screen.
// An alarm wait that ends without the alarm (0) changes nothing.
TEST(ChargingScreen, AlarmEndsTheScreen) {
    RunResult r = run_kernel([&] {
        start(true, true, kBatteryCharged);
        run_screen();
        sleep_ticks(2000 * kMs);
        KCHECK(!g_screen_done && g_alarm_screens == 0);
        g_alarm_result = 1;
        sem_signal(g_alarm_sem);
        KCHECK(await_end(3));
        KCHECK(g_alarm_screens == 1 && g_alarm_force == 1 && g_power_offs == 0);
        KCHECK(pictures(draws()) == "78");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    r = run_kernel([&] {
        start(true, true, kBatteryCharged);
        run_screen();
        sleep_ticks(1000 * kMs);
        g_alarm_result = 0;
        sem_signal(g_alarm_sem);
        sleep_ticks(3000 * kMs);
        KCHECK(!g_screen_done && g_alarm_screens == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// 30 s after a key other than the power key the display goes dark (the keypad light and the
// backlight at 0, the power manager's display-off flag set) and the battery is no longer drawn;
// the next key lights it again, and each key starts the 30 s again. Without bus power the dark
// display sleeps the system with a wake-up due within 60 s.
TEST(ChargingScreen, DisplayDarkAfterAKeyAndLitByTheNext) {
    for (bool bus_power : {true, false}) {
        SCOPED_TRACE(bus_power ? "bus power" : "no bus power");
        RunResult r = run_kernel([&] {
            start(true, bus_power, kBatteryCharging);
            run_screen();
            auto lit = [] { return g_lights[0]->level == 100 && g_lights[1]->level == 100; };
            auto dark = [] { return g_lights[0]->level == 0 && g_lights[1]->level == 0; };
            sleep_ticks(40 * TICKS_PER_SECOND);
            KCHECK(lit() && factory_mode_flags[1] == 0); // no key yet: the display stays lit
            press('1');
            sleep_ticks(20 * TICKS_PER_SECOND);
            press('2'); // starts the 30 s again
            sleep_ticks(25 * TICKS_PER_SECOND);
            KCHECK(lit() && factory_mode_flags[1] == 0);
            sleep_ticks(6 * TICKS_PER_SECOND);
            KCHECK(dark() && factory_mode_flags[1] == 1);
            KCHECK(bus_power || rtc_wake_pending_before(kWakeWithin, false));
            sleep_ticks(4 * TICKS_PER_SECOND); // the round of frames under way ends
            u32 drawn = g_draw_count;
            sleep_ticks(10 * TICKS_PER_SECOND);
            KCHECK(g_draw_count == drawn);
            press('3');
            sleep_ticks(1 * TICKS_PER_SECOND);
            KCHECK(lit() && factory_mode_flags[1] == 0 && g_draw_count > drawn);
            press(kPowerKey);
            KCHECK(await_end(2) && draws().back().picture == kContinue && lit());
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}
