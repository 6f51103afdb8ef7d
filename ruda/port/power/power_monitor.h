// The battery monitor thread and its wake-up module.
#pragma once

#include "ruda/port/power/battery_math.h"
#include "ruda/port/types.h"

// Shared with the power natives, whose Java object is the record itself: a monitor word lies in
// front of it, as in front of every object's data. Written only by the monitor.
struct PowerStatusObject {
    u32 monitor;
    PowerStatus status;
};
extern PowerStatusObject power_status_object;
extern PowerStatus& power_status;

void battery_monitor_start();
void battery_monitor_poke();
u32 battery_wakeup_check(u32 a, u32 b);
// One pass of the monitor loop over the sampler's values (returns the change mask).
u32 power_monitor_pass();
void powerMonitorThreadLoop(u32 argument);
