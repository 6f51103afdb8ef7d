// Calls into neighbouring services used by the device and power services: time, GPIO lines, pin
// selection, interrupt lines, RTC wake-ups and the modem's mailbox come from their own drivers,
// the USB host's power grant from the USB driver; the factory test bytes and the power event to
// the Java side are weak stand-ins in neighbour_standins.cpp until those services are linked in.
#pragma once

#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/types.h"

// Modem mailbox: 0 on success, negative when the modem is not running.
s32 gsm_mbox_command(u32 command, void* buffer);

// The USB host's current grant in mA (100 while unconfigured).
u32 usb_power_budget();
// Factory test bytes: [0] and [1] force the deep sleep, [2] selects raw battery readings.
extern u8 factory_mode_flags[3];
// LED indication flags of the power natives: a notification is wanted, and its variant.
extern u8 led_indication_flags[2];
// reportPowerEvent, which tells the Java side that PowerStatus changed, is native/os_entry.h's.
