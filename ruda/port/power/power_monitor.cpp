// The battery monitor: every 10 s, or when kicked, it publishes the sampler's values in
// power_status and reports changes.
#include "ruda/port/power/power_monitor.h"

#include "native/os_entry.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/power.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/print/print.h"

PowerStatusObject power_status_object;
PowerStatus& power_status = power_status_object.status;

namespace {
Semaphore* monitor_sem;
MonitorState monitor;
constexpr u64 kWakeupSettleTicks = 650000; // 100 ms
} // namespace

void battery_monitor_poke() {
    if (monitor_sem) sem_signal(monitor_sem);
}

u32 battery_wakeup_check(u32, u32) {
    sleep_ticks(kWakeupSettleTicks);
    u32 s = power_status.battery_state;
    return s >= kBatteryFatal && s <= kBatteryLow;
}

namespace {
constexpr u64 kMonitorPeriod = 65000000; // 10 s
constexpr s32 kMonitorPriority = 10;
} // namespace

u32 power_monitor_pass() {
    u32 charger = charger_state();
    charge_current_update();
    s32 percent = battery_percent();
    s32 code = battery_code();
    u32 mask =
        power_status_update(&power_status, &monitor, charger, percent, code, rtc_get_seconds());
    if (mask & kChangeState)
        kprintf("%s: batteryState = %s\n", "powerMonitorThreadLoop",
                battery_state_name(s32(power_status.battery_state)));
    if (mask) reportPowerEvent();
    return mask;
}

void powerMonitorThreadLoop(u32) {
    Timer* timer = timer_create(monitor_sem);
    if (is_error_ptr(timer)) {
        kprintf("powerMonitorThreadLoop: cannot create its timer\n");
        return;
    }
    sleep_ticks(kMonitorPeriod);
    for (;;) {
        power_monitor_pass();
        timer_start(timer, kMonitorPeriod);
        sem_wait(monitor_sem);
        timer_disarm(timer);
    }
}

namespace {
u32 monitor_entry(u32 arg) {
    powerMonitorThreadLoop(arg);
    return 0;
}
} // namespace

void battery_monitor_start() {
    if (monitor_sem) return;
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return;
    monitor_sem = sem;
    KernelThread* t = thr_create(nullptr, monitor_entry, 0);
    if (is_error_ptr(t)) {
        kprintf("battery_monitor_start: cannot create the thread\n");
    } else {
        thr_set_priority(t, kMonitorPriority);
    }
    wakeupModuleRegister(battery_wakeup_check, 0, nullptr, 0);
}
