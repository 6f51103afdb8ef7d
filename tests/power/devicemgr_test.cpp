// The device manager with model devices: open counts, state locks, level changes, the suspend
// walk (order, refusals, failed resumes, registrations from hooks), wake-up modules, lookups.
#include <gtest/gtest.h>

#include "model_devices.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/neighbours/neighbour_standins.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/power/resume_timing.h"
#include "sim/testing/harness.h"
#include "tests/power/power_kernel.h"

using namespace sim::testing;
using namespace model;

namespace {

constexpr u64 kSecond = 6500000;

RunResult run(int (*body)()) { return power_test::run_with_device_manager(body); }

#define EXPECT_RUN_OK(r) EXPECT_EQ((r).exit_code, 0) << (r).output << (r).errors

TEST(DeviceManager, OpenAndCloseCountAndRedundantCloseIsReported) {
    RunResult r = run([] {
        Device* d = add(0, "a", 30, 50);
        deviceOpen(d);
        deviceOpen(d);
        deviceClose(d);
        KCHECK(logged("O:a "));
        deviceClose(d);
        deviceClose(d);
        KCHECK(logged("O:a C:a ") && d->open_count == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("deviceClose: useCount already zero. Redundant close??"),
              std::string::npos);
}

TEST(DeviceManager, FatalMisuseStopsWithItsMessage) {
    struct Case {
        int (*body)();
        const char* message;
    };
    const Case cases[] = {
        {[] {
             deviceOpen(nullptr);
             return 0;
         },
         "deviceOpen: devHandle null!"},
        {[] {
             Hooks h;
             h.open = false;
             deviceOpen(add(0, "x", 1, 1, 100, h));
             return 0;
         },
         "deviceOpen: device does not define open"},
        {[] {
             systemStateChange(0, 11);
             return 0;
         },
         "systemStateChange: unknown state"},
        {[] {
             add(0, "x", 1, 1);
             deviceReboot();
             return 0;
         },
         "powerdown should reboot"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.body);
        EXPECT_EQ(r.exit_code, sim::kExitReset) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(DeviceManager, OpenRaisesLevelToThirty) {
    RunResult r = run([] {
        Device* d = add(0, "a", 30, 50, 0);
        deviceOpen(d);
        KCHECK(logged("O:a L:a=30 ") && d->level == 30);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(DeviceManager, StateLocksHoldTheLevelUntilTheLastUnlock) {
    RunResult r = run([] {
        Device* d = add(0, "a", 30, 50, 20);
        KCHECK(unlockDeviceState(d) == 0);
        KCHECK(lockDeviceState(d, 80, "first") == 1);
        KCHECK(d->level == 80 && logged("L:a=80 "));
        lockDeviceState(d, 30,
                        "a name much longer than sixty-three characters, which is cut short");
        KCHECK(strlen(word_ptr<DeviceStateLock>(d->state_locks)->name) == 63);
        clear_log();
        deviceChangeLevel(d, 10); // locked: no hook
        KCHECK(logged(""));
        KCHECK(unlockDeviceState(d) == 1 && d->level == 80 && logged(""));
        KCHECK(unlockDeviceState(d) == 1 && logged("L:a=20 ") && d->level == 20);
        KCHECK(unlockDeviceState(d) == 0 && d->state_lock_count == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(DeviceManager, LevelChangeAsksParentThenDevice) {
    RunResult r = run([] {
        Hooks parent_hooks;
        parent_hooks.child = true;
        Device* p = add(0, "p", 70, 60, 100, parent_hooks);
        Device* c = add(1, "c", 71, 70, 100, {}, p);
        deviceChangeLevel(c, 40);
        KCHECK(logged("CL:c=40 L:c=40 ") && c->level == 40);
        clear_log();
        deviceChangeLevel(c, 40); // already there: only the policy manager hears of it
        KCHECK(logged("") && c->new_level == 1);
        models[1].report_levels = false;
        deviceChangeLevel(c, 90);
        KCHECK(c->level == 40); // unchanged until the driver reports
        return 0;
    });
    EXPECT_RUN_OK(r);
}

// Devices a..e after "System"; the board-like device is not part of these walks.
void five_devices() {
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; i++)
        add(i, names[i], u32(30 + i), 50);
}

TEST(SuspendWalk, SuspendsInReverseAndResumesInOrder) {
    RunResult r = run([] {
        five_devices();
        systemStateChange(0, 10);
        KCHECK(logged("S:e S:d S:c S:b S:a R:a R:b R:c R:d R:e "));
        for (int i = 0; i < 5; i++)
            KCHECK(models[i].device->suspend_state == kDeviceRunning);
        KCHECK(device_walk_state() == kWalkIdle);
        char event[64];
        osEventNext(event, sizeof event);
        KCHECK(strstr(event, "Power") && strstr(event, "resume"));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(SuspendWalk, RefusalResumesExactlyTheDevicesAlreadySuspended) {
    struct Case {
        int refuser;
        const char* log;
    };
    static const Case cases[] = {
        {2, "S:e S:d S:c R:d R:e "}, // third from the tail
        {4, "S:e "},                 // the tail itself: nothing to resume
        {0, "S:e S:d S:c S:b S:a R:b R:c R:d R:e "},
    };
    for (const Case& c : cases) {
        static const Case* current;
        current = &c;
        RunResult r = run([] {
            five_devices();
            models[current->refuser].suspend_result = 1;
            systemStateChange(0, 10);
            KCHECK(logged(current->log));
            KCHECK(models[current->refuser].resumes == 0);
            return 0;
        });
        EXPECT_RUN_OK(r);
    }
}

TEST(SuspendWalk, FailedResumeTellsTheParentAndTheWalkGoesOn) {
    RunResult r = run([] {
        Hooks slot;
        slot.child = true;
        Device* p = add(0, "slot", 70, 60, 100, slot);
        add(1, "card", 71, 70, 100, {}, p);
        add(2, "usb", 150, 50);
        models[1].resume_result = 0x80520000u;
        systemStateChange(0, 10);
        KCHECK(logged("S:usb S:card S:slot R:slot R:card CF:card R:usb "));
        KCHECK(models[1].device->suspend_state == kDeviceSuspended);
        KCHECK(models[2].device->suspend_state == kDeviceRunning);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(SuspendWalk, RegistrationsAndRemovalsInsideHooksWaitForTheWalkEnd) {
    RunResult r = run([] {
        five_devices();
        static u32 count_during;
        models[3].on_suspend = [](int) {
            add(5, "new", 99, 50);              // goes to the side list
            deviceUnregister(models[1].device); // only marked
            count_during = deviceCount();
        };
        u32 before = deviceCount();
        systemStateChange(0, 10);
        KCHECK(count_during == before);
        KCHECK(logged("S:e S:d S:c S:b S:a R:a R:c R:d R:e ")); // b unregistered: not resumed
        KCHECK(deviceCount() == before);                        // one left, one came
        KCHECK(deviceAt(deviceCount() - 1) == models[5].device && !deviceLookup(31));
        KCHECK(models[5].suspends == 0 && models[5].resumes == 0);
        // A device registered and unregistered within one walk never reaches the list.
        models[3].on_suspend = [](int) { deviceUnregister(add(6, "gone", 98, 50)); };
        clear_log();
        power_test::advance(10 * kSecond);
        systemStateChange(0, 10);
        KCHECK(deviceCount() == before && !deviceLookup(98));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

// The board: class 10, sleeps in its suspend hook. Wake-up modules decide whether to stay up.
TEST(SuspendWalk, SleepsAgainUntilAWakeupModuleKeepsTheSystemAwake) {
    RunResult r = run([] {
        add(2, "crvl", 11, 10);
        add(0, "usb", 150, 50);
        add(1, "bt", 130, 50);
        static int checks_armed, checks_after;
        wakeupModuleRegister(
            [](u32, u32 b) -> u32 {
                if (b == 0) return u32(checks_armed++);
                return ++checks_after >= 3 ? 0x101u : 0x100u; // low byte counts
            },
            0, (const u8[]){130}, 1);
        systemStateChange(0, 10);
        KCHECK(checks_armed == 1 && checks_after == 3 && models[2].suspends == 3);
        // Each wake-up resumes the wake-up device and sleeping again suspends it again; the
        // resume walk then skips it, as it is already running.
        KCHECK(logged("S:bt S:usb S:crvl R:bt S:bt S:crvl R:bt S:bt S:crvl R:bt R:crvl R:usb "));
        return 0;
    });
    EXPECT_RUN_OK(r);
    size_t first = r.output.find("Woke up due to RTC interrupt");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(r.output.find("Woke up due to RTC interrupt", first + 1), std::string::npos);
}

TEST(SuspendWalk, SleepRefusedAfterWakeupEndsTheLoop) {
    RunResult r = run([] {
        add(1, "crvl", 11, 10);
        add(0, "a", 30, 50);
        // The first sleep succeeds; with no module to keep it awake it sleeps again, which is
        // refused: the walk goes on and everything resumes.
        models[1].on_suspend = [](int i) {
            if (models[i].suspends == 2) models[i].suspend_result = 0xFFFFFFFFu;
        };
        systemStateChange(0, 10);
        KCHECK(logged("S:a S:crvl S:crvl R:crvl R:a "));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(SuspendWalk, TooSoonAfterAResumeDoesNothing) {
    RunResult r = run([] {
        five_devices();
        systemStateChange(0, 10);
        clear_log();
        power_test::advance(kSecond); // 1 s after the resume
        systemStateChange(0, 10);
        KCHECK(logged(""));
        KCHECK(suspend_allowed(2 * kSecond + kSecond / 2) == 0);
        power_test::advance(2 * kSecond);
        KCHECK(suspend_allowed(2 * kSecond + kSecond / 2) == 1);
        KCHECK(suspend_allowed(0) == 0); // one is under way
        resume_recorded();
        return 0;
    });
    EXPECT_RUN_OK(r);
}

u32 check_a(u32, u32) {
    return 0;
}
u32 check_b(u32, u32) {
    return 0;
}

TEST(WakeupModules, DuplicatesLimitsAndMissingIds) {
    RunResult r = run([] {
        const u8 ids[] = {5, 6, 5};
        wakeupModuleRegister(check_a, 0, ids, 3);
        wakeupModuleRegister(check_a, 0, ids, 3);
        KCHECK(wakeup_module_count() == 1 && wakeup_device_id_count() == 2);
        wakeupModuleRegister(check_b, 0, (const u8[]){6, 7}, 2);
        KCHECK(wakeup_module_count() == 2 && wakeup_device_id_count() == 3 &&
               wakeup_device_id(2) == 7);
        wakeupModuleRegister([](u32, u32) -> u32 { return 0; }, 0, nullptr, 4); // not counted
        KCHECK(wakeup_module_count() == 2);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

// 25 distinct check functions, built from a template.
template <int N> u32 numbered_check(u32, u32) {
    return N;
}
template <int... N> void register_numbered(std::integer_sequence<int, N...>) {
    (wakeupModuleRegister(numbered_check<N>, 0, nullptr, 0), ...);
}

TEST(WakeupModules, TwentySixthIsRefusedAndTheTableStaysIntact) {
    RunResult r = run([] {
        register_numbered(std::make_integer_sequence<int, 25>{});
        KCHECK(wakeup_module_count() == 25);
        wakeupModuleRegister(numbered_check<99>, 0, (const u8[]){1}, 1);
        KCHECK(wakeup_module_count() == 25 && wakeup_device_id_count() == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("wakeupModuleRegister:ERROR wakeupModuleCount has exceeded limit"),
              std::string::npos);
}

TEST(WakeupModules, IdListHoldsFortyNine) {
    RunResult r = run([] {
        u8 ids[60];
        for (int i = 0; i < 60; i++)
            ids[i] = u8(i + 1);
        wakeupModuleRegister(check_a, 0, ids, 60);
        KCHECK(wakeup_device_id_count() == 49 && wakeup_device_id(48) == 49);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(DeviceManager, LookupsPowerOffAndReboot) {
    RunResult r = run([] {
        Hooks off;
        off.off = true;
        Hooks boot;
        boot.reboot = true;
        add(0, "a", 30, 50, 100, off);
        add(1, "b", 31, 10, 100, boot);
        add(2, "c", 32, 50, 100, off);
        KCHECK(deviceLookup(31) == models[1].device && !deviceLookup(77));
        KCHECK(device_descriptor(deviceAt(0))->id == kSystemDeviceId &&
               deviceAt(3) == models[2].device);
        KCHECK(!deviceAt(4) && !deviceAt(0xFFFFFFFFu));
        KCHECK(deviceCountByClass(10) == 2 && deviceCountByClass(50) == 2 &&
               deviceCountByClass(1) == 0);
        devicePowerOffAll();
        KCHECK(logged("P:c P:a "));
        clear_log();
        deviceReboot();
        KCHECK(logged("B:b "));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

} // namespace
