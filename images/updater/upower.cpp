// The updater's power checks: external power, then a battery that gives steady readings of a
// usable level.
#include "images/updater/umain.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr s32 kPolls = 60;
constexpr s32 kWaitOnly = 7;     // the first polls only wait for the power manager's readings
constexpr u32 kRunNeeded = 4;    // readings in a row that pass a check
constexpr u32 kExternalPower = 2;
constexpr s32 kStatusNoLevel = 1; // a battery status without a measured level
constexpr s32 kLowestAverage = 35;

} // namespace

bool acPowerCheck(u32 (*power_source)()) {
    u32 run = 0;
    bool passed = false;
    for (s32 i = 0; i < kPolls && !passed; i++) {
        showProgress(0, "AC Power Check", kPolls - i, kPolls);
        sleep_ticks(kPowerPollTicks);
        if (i < kWaitOnly) continue;
        run = power_source() == kExternalPower ? run + 1 : 0;
        passed = run >= kRunNeeded;
    }
    con_progress_end();
    return passed;
}

BatteryCheck batteryCheck(s32 (*status)(), s32 (*level)()) {
    u32 count = 0;
    s32 sum = 0, previous = 0, last = 0;
    for (s32 i = 0; i < kPolls && count < kRunNeeded; i++) {
        showProgress(0, "Battery Power Check", kPolls - i, kPolls);
        sleep_ticks(kPowerPollTicks);
        s32 s = status(), l = level();
        last = s;
        if (s != 0 && s == previous && (s == kStatusNoLevel || l != 0)) {
            count++;
            sum += l;
        } else {
            count = 0;
            sum = 0;
        }
        previous = s;
    }
    con_progress_end();
    if (count < kRunNeeded) return kBatteryInsufficient;
    if (last == kStatusNoLevel) return kBatteryPassed;
    s32 average = sum / s32(kRunNeeded);
    kprintf("Battery Level %d\n", average);
    return average >= kLowestAverage ? kBatteryPassed : kBatteryTooLow;
}
