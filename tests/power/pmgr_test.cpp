// The board's power manager over register files: deep sleep (refused while threads are ready,
// registers restored after), the board device in a suspend walk, the backlight device,
// power-off and reset.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/regs.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/display.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/neighbours/neighbour_standins.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/power_monitor.h"
#include "sim/testing/harness.h"
#include "tests/power/power_kernel.h"
#include "tests/support/dev_regs.h"

using namespace sim::testing;

namespace {

struct RegFile {
    u32 base;
    u8 bytes[0x140];
    u32 writes;
};
// The interrupt controllers stay the board's own: the kernel timers and the RTC alarm need them.
RegFile files[] = {{0xFFFE0800u, {}, 0}, {0xFFFE1000u, {}, 0}, {0xFFFB7800u, {}, 0},
                   {0xFFFECA00u, {}, 0}, {0xFFFED300u, {}, 0}, {0xFFFECC00u, {}, 0},
                   {0xFFFBA800u, {}, 0}};
enum { kUlpd, kConfig, kBlock7800, kBlockCa00, kBlockD300, kTraffic };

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

u32 total_writes() {
    u32 n = 0;
    for (auto& f : files)
        n += f.writes;
    return n;
}

// Every register the sleep saves, with a distinct value before the sleep.
const u32 kSleepRegs[] = {0xFFFECE04, 0xFFFECE08, 0xFFFECE14, 0xFFFECE24, 0xFFFE0834, 0xFFFE0850,
                          0xFFFE0868, 0xFFFE0904, 0xFFFB7806, 0xFFFB781A, 0xFFFECA08, 0xFFFED308};
const u32 kSleepRegs32[] = {0xFFFE1010, 0xFFFE1014, 0xFFFE10B4, 0xFFFECC0C};

void boot() {
    power_test::boot(true);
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

u32 masks_before[2]; // the interrupt controllers' masks are kept as they are
void fill_registers() {
    masks_before[0] = sim::intc_state(0).mask;
    masks_before[1] = sim::intc_state(1).mask;
    u32 v = 0x1111;
    for (u32 a : kSleepRegs)
        reg_write16(dev_reg(a), u16(v += 0x0101));
    for (u32 a : kSleepRegs32)
        reg_write32(dev_reg(a), v += 0x01010101);
}

bool registers_as_filled() {
    if (sim::intc_state(0).mask != masks_before[0] || sim::intc_state(1).mask != masks_before[1])
        return false;
    u32 v = 0x1111;
    for (u32 a : kSleepRegs)
        if (reg_read16(dev_reg(a)) != u16(v += 0x0101)) return false;
    for (u32 a : kSleepRegs32)
        if (reg_read32(dev_reg(a)) != (v += 0x01010101)) return false;
    return true;
}

u16 file16(u32 file, u32 off) {
    return u16(rf_read(&files[file], off, 2));
}

// The handset while asleep, looked at every virtual second by a board-side probe: how often it
// was seen asleep, whether the sleep settings were in place each time, and a hook for the test.
u32 asleep_seen;
bool sleep_settings_ok = true;
u32 last_sleep_count;
void (*on_asleep)(u32 sleep_count);

// The sleep pin table: line 8 an input, lines 38, 68-70, 81 and 133 outputs driven high.
bool sleep_pins_in_place() {
    using power_test::line_high, power_test::line_is_output;
    for (u32 line : {38u, 68u, 69u, 70u, 81u, 133u})
        if (!line_is_output(line) || !line_high(line)) return false;
    return !line_is_output(8);
}

bool sleep_settings_in_place() {
    return file16(kUlpd, 0x34) == 0 && (file16(kUlpd, 0x50) & 0x211) == 0x211 &&
           rf_read(&files[kConfig], 0xB4, 4) == 2 &&
           (sim::intc_state(0).mask & 0x42000000u) == 0x42000000u &&
           (sim::intc_state(1).mask & 0x02000000u) == 0x02000000u &&
           file16(kBlock7800, 0x06) == 0x8000 && file16(kBlock7800, 0x1A) == 0 &&
           (file16(kBlockCa00, 0x08) & 3) == 0 && (file16(kBlockD300, 0x08) & 3) == 0 &&
           file16(kUlpd, 0x128) == 3 && file16(kUlpd, 0x124) == 0 &&
           rf_read(&files[kTraffic], 0x0C, 4) == 0xC && // the SDRAM clock as the deep idle sets it
           sleep_pins_in_place();
}

void probe(void*) {
    // Asleep: a sleep was counted and the low-level idle has the SDRAM clock switched.
    if (pmgr_sleep_count() != last_sleep_count && rf_read(&files[kTraffic], 0x0C, 4) == 0xC) {
        last_sleep_count = pmgr_sleep_count();
        asleep_seen++;
        sleep_settings_ok = sleep_settings_ok && sleep_settings_in_place();
        if (on_asleep) on_asleep(last_sleep_count);
    }
    sim::schedule_event(sim::ticks() + sim::kTicksPerSecond, probe, nullptr);
}
void start_probe() {
    sim::schedule_event(sim::ticks() + sim::kTicksPerSecond, probe, nullptr);
}

} // namespace

u32 test_nesting;
u32 panic_nesting_count() {
    return test_nesting;
}
void gsm_shutdown(u32) {
    out("[gsm_shutdown]");
}
u32 gsm_ffs_backup(u32) {
    out("[ffs_backup]");
    return 1;
}
void gsm_ffs_backup_disable() {}
u32 gsm_alive() {
    return 1;
}
u32 mbox64[3];
void gsm_mbox_command64(u32 a, u32 b, u32 c) {
    mbox64[0] = a, mbox64[1] = b, mbox64[2] = c;
}
// The audio path's power-down (in the reset path) reads the baseband's amplifier register.
s32 gsm_abb_read(u32, u32, u16*) {
    return -1;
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
        KCHECK(total_writes() == before && pmgr_sleep_count() == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(DeepSleep, RestoresEveryRegisterAndCountsTheSleep) {
    RunResult r = run_kernel([] {
        boot();
        settle_idle();
        fill_registers();
        gpio_set_output(8);
        KCHECK(rtc_wake_add_in(5) == 0); // the RTC alarm ends the sleep
        thr_yield();                     // the wake-up list's thread programs the alarm
        u32 clock_before = rtc_get_true_seconds();
        start_probe();
        SwiHandler sleep = [](u32, u32, u32, u32) -> u64 { return pmgr_sleep(); };
        swi_register(kSwiDeepSleep, sleep);
        KCHECK(u32(swi_call(kSwiDeepSleep, sleep)) == 0);
        KCHECK(asleep_seen == 1 && sleep_settings_ok && pmgr_sleep_count() == 1);
        KCHECK(rtc_get_true_seconds() - clock_before >= 4);
        KCHECK(registers_as_filled());
        KCHECK(!power_test::line_is_output(81) && power_test::line_is_output(8)); // pins restored
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(DeepSleep, FactoryModeForcesTheSleep) {
    RunResult r = run_kernel([] {
        boot();
        factory_mode_flags[1] = 1;
        kt::spawn([](u32) -> u32 { return 0; }, 0, 3);
        KCHECK(rtc_wake_add_in(5) == 0);
        thr_yield();
        KCHECK(pmgr_sleep() == 0 && pmgr_sleep_count() == 1);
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
        power_test::advance(10 * 6500000ull);
        Device* board = pmgr_board_device();
        KCHECK(deviceLookup(11) == board && deviceLookup(52) == pmgr_backlight_device());
        KCHECK(deviceCountByClass(10) == 2);
        // Battery at 3900 mV: the board's suspend arms a wake-up in 1800 s, and the handset
        // sleeps until the RTC alarm rings for it.
        u32 clock_before = rtc_get_true_seconds();
        start_probe();
        systemStateChange(0, 10);
        u32 slept = rtc_get_true_seconds() - clock_before;
        KCHECK(pmgr_sleep_count() == 1 && board->suspend_state == kDeviceRunning);
        KCHECK(asleep_seen == 1 && sleep_settings_ok);
        KCHECK(slept >= 1800 && slept <= 1802);
        KCHECK(rtc_wake_pending_before(rtc_get_true_seconds() + 3600, true) == 0); // fired
        return 0;
    });
    EXPECT_RUN_OK(r);
}

// A thread that waits for a wall-clock time below the suspending thread's priority (as the
// charging screen's alarm check waits below its display thread) wakes with the RTC alarm: it is
// ready when the board would sleep again, so the handset stays awake for it.
TEST(BoardDevice, AThreadWokenByItsAlarmEndsTheSleep) {
    RunResult r = run_kernel([] {
        boot();
        pmgr_init();
        settle_idle();
        power_test::advance(10 * 6500000ull);
        static u32 due, woke_at;
        due = rtc_get_true_seconds() + 60;
        kt::spawn(
            [](u32) -> u32 {
                KCHECK(wake_list_sleep_until(due) == 0);
                woke_at = rtc_get_true_seconds();
                return 0;
            },
            0, 5);
        sleep_ticks(6500); // it starts waiting
        systemStateChange(0, 10);
        u32 back = rtc_get_true_seconds();
        sleep_ticks(6500); // it runs
        KCHECK(back >= due && back <= due + 2);
        KCHECK(woke_at >= due && woke_at <= due + 2);
        KCHECK(pmgr_sleep_count() == 1);
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("Woke up due to RTC interrupt"), std::string::npos);
}

// The battery monitor's wake-up module: a LOW battery keeps the handset awake after a wake-up,
// a NORMAL one lets it sleep again.
TEST(BoardDevice, BatteryStateDecidesWhetherToSleepAgain) {
    RunResult r = run_kernel([] {
        boot();
        pmgr_init();
        battery_monitor_start();
        factory_mode_flags[0] = 1; // sleep although service threads are ready
        power_status.battery_state = kBatteryNormal;
        on_asleep = [](u32 count) {
            if (count == 2) power_status.battery_state = kBatteryLow;
        };
        power_test::advance(10 * 6500000ull);
        start_probe();
        systemStateChange(0, 10);
        KCHECK(asleep_seen == 2 && pmgr_sleep_count() == 2);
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
        Device* bl = pmgr_backlight_device();
        deviceChangeLevel(bl, 0);
        KCHECK(blog.calls == 1 && blog.on == 0 && blog.brightness == 65 && bl->level == 0);
        deviceChangeLevel(bl, 100);
        KCHECK(blog.calls == 2 && blog.on == 1 && blog.brightness == 65 && bl->level == 100);
        devicePowerOffAll(); // includes the board's power-off
        KCHECK(blog.on == 0 && blog.brightness == 0);
        KCHECK(mbox64[0] == 1 && mbox64[1] == 30 && mbox64[2] == 1);
        using power_test::line_high, power_test::line_is_output;
        KCHECK(line_is_output(81) && !line_high(81) && line_is_output(1) && !line_high(1));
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
        reg_write32(dev_reg(0xFFFE1008), 0x12345678);
        reg_write32(dev_reg(0xFFFE100C), 0x9ABCDEF0);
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
