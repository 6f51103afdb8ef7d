// The board's battery sampler, charger thread, LED indication and the monitor thread, over a
// modem that answers the battery-voltage command and register files for the LED blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/omap/3.2/crvl/crvl_battery.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_desc.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/neighbours/neighbour_standins.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/power_monitor.h"
#include "sim/testing/harness.h"
#include "tests/power/power_kernel.h"

using namespace sim::testing;

namespace {

constexpr u64 kMs = 6500;

// A register file at the LED pulse generator that keeps the control byte's writes in order; the
// LED output selection is read from the board's configuration registers.
struct RegFile {
    u8 bytes[0x120];
    u8 writes[16];
    u32 write_count;
};
RegFile led_regs;

u32 rf_read(void* ctx, u32 off, unsigned size) {
    u32 v = 0;
    memcpy(&v, static_cast<RegFile*>(ctx)->bytes + off, size);
    return v;
}
void rf_write(void* ctx, u32 off, u32 value, unsigned size) {
    auto* f = static_cast<RegFile*>(ctx);
    memcpy(f->bytes + off, &value, size);
    if (f == &led_regs && off == 0 && f->write_count < 16) f->writes[f->write_count++] = u8(value);
}
const sim::DeviceOps kRegOps = {rf_read, rf_write};

u32 led_selection() {
    return (sim::regfile_peek(0xFFFE1010u) >> 28) & 3;
}
bool led_enabled() {
    return led_regs.bytes[1] != 0;
}
u8 led_control() {
    return led_regs.bytes[0];
}

void boot(std::initializer_list<u16> voltages, bool modem = true) {
    power_test::boot(true);
    sim::map_device(0xFFFBA800u, 0x10, &kRegOps, &led_regs, "test LED");
    standin_reset();
    StandinState* st = standin_state();
    st->modem_running = modem;
    for (u16 v : voltages)
        st->voltages[st->voltage_count++] = v;
    devicemgr_init();
}

#define EXPECT_RUN_OK(r) EXPECT_EQ((r).exit_code, 0) << (r).output << (r).errors

TEST(BatterySampler, MeasuresOncePer50MsUnlessALineChanges) {
    RunResult r = run_kernel([] {
        boot({3900});
        battery_sample();
        battery_sample();
        KCHECK(standin_state()->voltage_queries == 1 && battery_voltage() == 3900);
        power_test::advance(50 * kMs);
        battery_sample();
        KCHECK(standin_state()->voltage_queries == 2);
        power_test::drive(34, true); // charger plugged in: measured at once
        battery_sample();
        KCHECK(standin_state()->voltage_queries == 3 && charger_state() == 2);
        // Each measurement ends with the second mailbox command (byte 4 = 1).
        KCHECK(standin_state()->mailbox_commands == 6);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(BatterySampler, ModemNotRunningGivesUnknown) {
    RunResult r = run_kernel([] {
        boot({}, false);
        KCHECK(battery_code() == kBatteryUnknown && battery_voltage() == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(BatterySampler, ZeroReadingIsRetriedAfterASecondThenReplacedByTheAverage) {
    struct Case {
        u16 first, second;
        u32 voltage;
    };
    static const Case cases[] = {{0, 3800, 3800}, {0, 0, 4166}};
    for (const Case& c : cases) {
        static const Case* cur;
        cur = &c;
        RunResult r = run_kernel([] {
            boot({cur->first, cur->second});
            u64 before = ticks_now();
            KCHECK(battery_voltage() == cur->voltage);
            KCHECK(ticks_now() - before >= 1000 * kMs && standin_state()->voltage_queries == 2);
            return 0;
        });
        EXPECT_RUN_OK(r);
    }
}

TEST(BatterySampler, FarReadingSelectsTheCurveClosestToTheSmoothedPercent) {
    RunResult r = run_kernel([] {
        boot({3895, 3895, 3700});
        KCHECK(battery_percent() == 71); // first sample: from the reading on curve 0
        power_test::advance(50 * kMs);
        KCHECK(battery_percent() == 71 && battery_sampler_view().ring_filled == 1);
        power_test::advance(50 * kMs);
        // 3700 mV is 97 mV below the average: curves give 20, 40 and 60 %; 60 is nearest 71.
        KCHECK(battery_percent() == 60);
        BatterySamplerView v = battery_sampler_view();
        KCHECK(v.curve == 2 && v.average_mv == 3797 && v.smoothed_percent == 75);
        KCHECK(battery_code() == kBatteryHigh);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(BatterySampler, ChargerThreadAndLedShowCharging) {
    RunResult r = run_kernel([] {
        boot({4100});
        power_test::drive(34, true);
        power_test::drive(73, true); // charge-status line high: charging
        charger_init();
        thr_yield();
        KCHECK(irq_semaphore(IRQ_FIRST_GPIO + 73) != nullptr);
        KCHECK(battery_sampler_view().charge_status == 1);
        KCHECK(battery_code() == kBatteryCharging);
        KCHECK(!led_enabled() && led_selection() == 3 && led_control() == 0xC0);
        power_test::drive(73, false); // charged: the falling edge wakes the charger thread
        power_test::advance(kMs);
        KCHECK(battery_sampler_view().charge_status == 2);
        KCHECK(battery_code() == kBatteryCharged && led_selection() == 2);
        KCHECK(battery_sampler_view().charge_reference_mv == 4100);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(BatterySampler, LedFollowsTheIndicationFlags) {
    RunResult r = run_kernel([] {
        boot({3800});
        led_indication_flags[0] = 1;
        battery_sample();
        KCHECK(led_enabled() && led_selection() == 1);
        const u8 expected[] = {0, 0x40, 0x40 | 7 << 3 | 7};
        KCHECK(led_regs.write_count >= 3 &&
               !memcmp(led_regs.writes + led_regs.write_count - 3, expected, 3));
        led_indication_flags[1] = 1;
        power_test::advance(50 * kMs);
        battery_sample();
        KCHECK(led_enabled() && led_selection() == 2);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

constexpr u8 kNoMac[6] = {};

TEST(BatterySampler, ChargeCurrentByTheSourceAndTheUsbGrant) {
    RunResult r = run_kernel([] {
        boot({});
        using power_test::line_high;
        charge_current_update();
        KCHECK(!line_high(35) && line_high(36));
        power_test::drive(80, true);
        charge_current_update();
        KCHECK(!line_high(35) && !line_high(36));
        // The host configured configuration 1 (500 mA).
        usb_descriptors_start(0, kNoMac);
        usb_drv.configuration = 1;
        KCHECK(usb_power_budget() == 500);
        charge_current_update();
        KCHECK(line_high(35) && !line_high(36));
        power_test::drive(77, true); // the other board variant reads line 84
        charge_current_update();
        KCHECK(!line_high(35) && line_high(36));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(BatterySampler, SleepWakeIntervalSchedulesOnlyWhenNoneIsDue) {
    struct Case {
        u16 mv;
        u32 pending_in; // an entry already due in this many seconds (0: none)
        u32 wake_at;    // seconds from now of the earliest entry afterwards
    };
    static const Case cases[] = {
        {4000, 0, 1800},
        {3600, 0, 300},
        {4000, 600, 600},
        {4000, 1900, 1800},
    };
    for (const Case& c : cases) {
        static const Case* cur;
        cur = &c;
        RunResult r = run_kernel([] {
            boot({cur->mv});
            u32 now = rtc_get_true_seconds();
            if (cur->pending_in) KCHECK(rtc_wake_add_in(cur->pending_in) == 0);
            sleep_wake_interval(6, 900);
            KCHECK(rtc_wake_pending_before(now + cur->wake_at + 1, true) == 1);
            KCHECK(rtc_wake_pending_before(now + cur->wake_at, true) == 0);
            return 0;
        });
        EXPECT_RUN_OK(r) << c.mv << " " << c.pending_in;
    }
}

TEST(BatteryMonitor, FirstPassAfterTenSecondsThenOnKicks) {
    RunResult r = run_kernel([] {
        boot({3750});
        power_test::drive(73, true); // the charge-status line reads "charging"
        charger_init();
        battery_monitor_start();
        KCHECK(wakeup_module_count() == 1);
        sleep_ticks(9900 * kMs);
        KCHECK(standin_state()->power_events == 0);
        sleep_ticks(200 * kMs);
        KCHECK(standin_state()->power_events == 1);
        KCHECK(power_status.battery_state == kBatteryNormal && power_status.charger_state == 1);
        KCHECK(power_status.battery_percent == 37);
        // A charger: the kick makes the next pass publish CHARGING at once.
        power_test::drive(34, true);
        sleep_ticks(60 * kMs);
        battery_monitor_poke();
        thr_yield();
        KCHECK(power_status.battery_state == kBatteryCharging);
        KCHECK(power_status.charger_state == 2 && standin_state()->power_events == 2);
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("powerMonitorThreadLoop: batteryState = NORMAL"), std::string::npos);
}

TEST(BatteryMonitor, WakeupCheckKeepsALowBatteryAwake) {
    const u32 states[][2] = {{kBatteryLow, 1},
                             {kBatteryFatal, 1},
                             {kBatteryNormal, 0},
                             {kBatteryCharging, 0},
                             {kBatteryUnknown, 0}};
    for (auto& s : states) {
        static u32 state, want;
        state = s[0], want = s[1];
        RunResult r = run_kernel([] {
            boot({});
            power_status.battery_state = state;
            u64 before = ticks_now();
            KCHECK(battery_wakeup_check(0, 1) == want);
            KCHECK(ticks_now() - before >= 100 * kMs);
            return 0;
        });
        EXPECT_RUN_OK(r) << s[0];
    }
}

} // namespace
