// The board's power manager over register files: deep sleep (refused while threads are ready,
// registers restored after), the board device in a suspend walk, the backlight device,
// power-off and reset.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/arm/regs.h"
#include "ruda/arm/swi.h"
#include "ruda/omap/crvl_board.h"
#include "ruda/omap/crvl_pmgr.h"
#include "ruda/omap/display.h"
#include "ruda/port/board.h"
#include "ruda/port/devicemgr.h"
#include "ruda/port/neighbour_standins.h"
#include "ruda/port/neighbours.h"
#include "ruda/port/power_monitor.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

struct RegFile {
    u32 base;
    u8 bytes[0x140];
    u32 writes;
};
RegFile files[] = {{0xFFFE0800u, {}, 0}, {0xFFFE1000u, {}, 0}, {0xFFFECB00u, {}, 0},
                   {0xFFFE0000u, {}, 0}, {0xFFFB7800u, {}, 0}, {0xFFFECA00u, {}, 0},
                   {0xFFFED300u, {}, 0}, {0xFFFECC00u, {}, 0}, {0xFFFBA800u, {}, 0}};

u32 rf_read(void* ctx, u32 off, unsigned size) {
    u32 v = 0;
    memcpy(&v, static_cast<RegFile*>(ctx)->bytes + off, size);
    return v;
}
void rf_write(void* ctx, u32 off, u32 value, unsigned size) {
    auto* f = static_cast<RegFile*>(ctx);
    memcpy(f->bytes + off, &value, size);
    f->writes++;
}
const sim::DeviceOps kOps = {rf_read, rf_write};

u32 clock_runner(u32) {
    for (;;) {
        timer_standin_advance(6500);
        thr_yield();
    }
}

u32 total_writes() {
    u32 n = 0;
    for (auto& f : files)
        n += f.writes;
    return n;
}

// Every register the sleep saves, with a distinct value before the sleep.
const u32 kSleepRegs[] = {0xFFFECE04, 0xFFFECE08, 0xFFFECE14, 0xFFFECE24, 0xFFFE0834, 0xFFFE0850,
                          0xFFFE0868, 0xFFFE0904, 0xFFFB7806, 0xFFFB781A, 0xFFFECA08, 0xFFFED308};
const u32 kSleepRegs32[] = {0xFFFE1010, 0xFFFE1014, 0xFFFE10B4, 0xFFFECC0C, 0xFFFECB04, 0xFFFE0004};

void boot() {
    kt::boot();
    for (auto& f : files)
        sim::map_device(f.base, 0x140, &kOps, &f, "test registers");
    osEventInit();
    standin_reset();
    standin_state()->modem_running = true;
    standin_state()->voltages[0] = 3900;
    standin_state()->voltage_count = 1;
    devicemgr_init();
}

// Lets the idle thread take priority 0, so that only it is ready while the test runs.
void settle_idle() {
    thr_set_priority(thr_current(), 0);
    thr_yield();
    thr_set_priority(thr_current(), 10);
}

void fill_registers() {
    u32 v = 0x1111;
    for (u32 a : kSleepRegs)
        reg_write16(a, u16(v += 0x0101));
    for (u32 a : kSleepRegs32)
        reg_write32(a, v += 0x01010101);
}

bool registers_as_filled() {
    u32 v = 0x1111;
    for (u32 a : kSleepRegs)
        if (reg_read16(a) != u16(v += 0x0101)) return false;
    for (u32 a : kSleepRegs32)
        if (reg_read32(a) != (v += 0x01010101)) return false;
    return true;
}

// The processor's low-level idle, seen from the board: the sleep settings are in place.
u32 idles;
bool sleep_settings_ok;
u32 mdoc_calls[2];

} // namespace

void (*on_idle)();
void deep_idle() {
    idles++;
    if (on_idle) on_idle();
    sleep_settings_ok = reg_read16(0xFFFECE04) == 0x17C7 && reg_read16(0xFFFECE08) == 0x1C6 &&
                        reg_read16(0xFFFECE24) == 0x3E && reg_read16(0xFFFE0834) == 0 &&
                        (reg_read16(0xFFFE0850) & 0x211) == 0x211 && reg_read32(0xFFFE10B4) == 2 &&
                        (reg_read32(0xFFFECB04) & 0x42000000u) == 0x42000000u &&
                        (reg_read32(0xFFFE0004) & 0x02000000u) == 0x02000000u &&
                        reg_read16(0xFFFB7806) == 0x8000 && reg_read16(0xFFFB781A) == 0 &&
                        (reg_read16(0xFFFECA08) & 3) == 0 && reg_read16(0xFFFE0928) == 3;
}
void mdoc_power_down(u32 enter) {
    mdoc_calls[enter ? 1 : 0]++;
}

u32 test_nesting;
u32 panic_nesting_count() {
    return test_nesting;
}
void gsm_shutdown(u32) {
    out("[gsm_shutdown]");
}
void gsm_ffs_backup(u32) {
    out("[ffs_backup]");
}
u32 gsm_alive() {
    return 1;
}
u32 mbox64[3];
void gsm_mbox_command64(u32 a, u32 b, u32 c) {
    mbox64[0] = a, mbox64[1] = b, mbox64[2] = c;
}

namespace {

#define EXPECT_RUN_OK(r) EXPECT_EQ((r).exit_code, 0) << (r).output << (r).errors

TEST(DeepSleep, RefusedWhileAnotherThreadIsReady) {
    RunResult r = run_kernel([] {
        boot();
        settle_idle();
        fill_registers();
        u32 before = total_writes();
        kt::spawn([](u32) -> u32 { return 0; }, 0, 3); // ready, not yet run
        KCHECK(pmgr_sleep() == 0xFFFFFFFFu);
        KCHECK(total_writes() == before && idles == 0 && pmgr_sleep_count() == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(DeepSleep, RestoresEveryRegisterAndCountsTheSleep) {
    RunResult r = run_kernel([] {
        boot();
        settle_idle();
        fill_registers();
        SwiHandler sleep = [](u32, u32, u32, u32) -> u64 { return pmgr_sleep(); };
        swi_register(kSwiDeepSleep, sleep);
        KCHECK(u32(swi_call(kSwiDeepSleep, sleep)) == 0);
        KCHECK(idles == 1 && sleep_settings_ok && pmgr_sleep_count() == 1);
        KCHECK(registers_as_filled());
        KCHECK(mdoc_calls[1] == 1 && mdoc_calls[0] == 1);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(DeepSleep, FactoryModeForcesTheSleep) {
    RunResult r = run_kernel([] {
        boot();
        factory_mode_flags[1] = 1;
        kt::spawn([](u32) -> u32 { return 0; }, 0, 3);
        KCHECK(pmgr_sleep() == 0 && idles == 1);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(BoardDevice, SystemSuspendSleepsOnceAndArmsTheWakeup) {
    RunResult r = run_kernel([] {
        boot();
        pmgr_init();
        wakeupModuleRegister([](u32, u32 b) -> u32 { return b; }, 0, nullptr, 0); // stay up
        settle_idle();
        timer_standin_advance(10 * 6500000ull);
        Device* board = pmgr_board_device();
        KCHECK(deviceLookup(11) == board && deviceLookup(52) == pmgr_backlight_device());
        KCHECK(deviceCountByClass(10) == 2);
        systemStateChange(0, 10);
        KCHECK(idles == 1 && pmgr_sleep_count() == 1 && board->suspend_state == kDeviceRunning);
        KCHECK(standin_state()->wake_adds == 1); // battery at 3900 mV: 1800 s
        KCHECK(standin_state()->wake_pending_at == standin_state()->rtc_seconds + 1800);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

// The battery monitor's wake-up module: a LOW battery keeps the handset awake after a wake-up,
// a NORMAL one lets it sleep again.
TEST(BoardDevice, BatteryStateDecidesWhetherToSleepAgain) {
    RunResult r = run_kernel([] {
        boot();
        pmgr_init();
        battery_monitor_start();
        kt::spawn(clock_runner, 0, 5); // the wake-up check waits 100 ms
        factory_mode_flags[0] = 1;     // sleep although the clock thread is ready
        power_status.battery_state = kBatteryNormal;
        on_idle = [] {
            if (idles == 2) power_status.battery_state = kBatteryLow;
        };
        timer_standin_advance(10 * 6500000ull);
        systemStateChange(0, 10);
        KCHECK(idles == 2 && pmgr_sleep_count() == 2);
        return 0;
    });
    EXPECT_RUN_OK(r);
    size_t first = r.output.find("Woke up due to RTC interrupt");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(r.output.find("Woke up due to RTC interrupt", first + 1), std::string::npos);
}

struct BrightnessLog {
    u32 calls, on, brightness;
} blog;
DisplayBrightnessOps test_ops = {7, [](u32) -> u32 { return 65; },
                                 [](u32 display, u32 on, u32 brightness) {
                                     KCHECK(display == 7);
                                     blog.calls++, blog.on = on, blog.brightness = brightness;
                                 }};

TEST(BoardDevice, BacklightLevelsSwitchTheBacklight) {
    RunResult r = run_kernel([] {
        boot();
        pmgr_init();
        display_brightness_ops = &test_ops;
        kt::spawn(clock_runner, 0, 5); // the power-off sleeps 10 ms
        Device* bl = pmgr_backlight_device();
        deviceChangeLevel(bl, 0);
        KCHECK(blog.calls == 1 && blog.on == 0 && blog.brightness == 65 && bl->level == 0);
        deviceChangeLevel(bl, 100);
        KCHECK(blog.calls == 2 && blog.on == 1 && blog.brightness == 65 && bl->level == 100);
        devicePowerOffAll(); // includes the board's power-off
        KCHECK(blog.on == 0 && blog.brightness == 0);
        KCHECK(mbox64[0] == 1 && mbox64[1] == 30 && mbox64[2] == 1);
        StandinState* st = standin_state();
        KCHECK(st->gpio_output[81] && !st->gpio_level[81] && st->gpio_output[1] &&
               !st->gpio_level[1]);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(Board, LedSelectionAndDieId) {
    RunResult r = run_kernel([] {
        boot();
        board_led_init();
        KCHECK(led_output_select(2) == 0);
        KCHECK(led_output_select(1) == 2);
        KCHECK(led_output_select(7) == 1 && led_output_select(0) == 3);
        reg_write32(0xFFFE1008, 0x12345678);
        reg_write32(0xFFFE100C, 0x9ABCDEF0);
        KCHECK(chip_die_id() == 0x123456789ABCDEF0ull);
        KCHECK(board_debug_option(1) == 0 && board_key_filter(5) == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(Board, RebootByPanicNesting) {
    struct Case {
        u32 nesting;
        const char* calls;
    };
    const Case cases[] = {
        {0, "[ffs_backup][gsm_shutdown]"},
        {1, "[ffs_backup][gsm_shutdown]"}, // modem alive: the full path
        {2, "[ffs_backup]"},               // nested crash: the modem is left alone
    };
    for (const Case& c : cases) {
        static u32 nesting;
        nesting = c.nesting;
        RunResult r = run_kernel([] {
            boot();
            test_nesting = nesting;
            out("<");
            board_reboot();
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << c.nesting << r.output;
        std::string tail = r.output.substr(r.output.find('<') + 1);
        EXPECT_EQ(tail, c.calls) << c.nesting;
    }
}

} // namespace
