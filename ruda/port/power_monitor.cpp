// The battery monitor: every 10 s, or when kicked, it publishes the sampler's values in
// power_status and reports changes.
#include "ruda/port/power_monitor.h"

#include "ruda/port/neighbours.h"
#include "ruda/port/print.h"
#include "ruda/arm/sem.h"

PowerStatus power_status;

namespace {
Semaphore* monitor_sem;
MonitorState monitor;
constexpr u64 kWakeupSettleTicks = 650000;  // 100 ms
}  // namespace

void battery_monitor_kick() {
    if (monitor_sem) sem_signal(monitor_sem);
}

u32 battery_wakeup_check(u32, u32) {
    sleep_ticks(kWakeupSettleTicks);
    u32 s = power_status.battery_state;
    return s >= kBatteryFatal && s <= kBatteryLow;
}
