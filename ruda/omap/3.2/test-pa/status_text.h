// The texts of the self-test's status screens: the charger and battery states and the RTC's
// drift. Built for the host too.
#pragma once

#include "ruda/port/types.h"

// "UNKNOWN" for a state outside the table.
const char* selftest_charger_text(u32 state, u32 usb_power);
const char* selftest_battery_text(u32 state);
// "%d sec per %d.%03d hours" for the 32 kHz clock's drift, or "no drift" when it is 0.
void selftest_drift_text(s32 drift, char* out, u32 size);
