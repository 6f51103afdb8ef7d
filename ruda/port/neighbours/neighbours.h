// Neighbours of the device and power services that are not linked in yet: the factory test
// bytes and the power event to the Java side are weak stand-ins in neighbour_standins.cpp.
#pragma once

#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/types.h"

// Factory test bytes: [0] and [1] force the deep sleep, [2] selects raw battery readings.
extern u8 factory_mode_flags[3];
// LED indication flags of the power natives: a notification is wanted, and its variant.
extern u8 led_indication_flags[2];
// reportPowerEvent, which tells the Java side that PowerStatus changed, is native/os_entry.h's.
