// Calls into neighbouring services (time, GPIO lines, RTC wake-ups, OS events, the modem's
// mailbox) used by the device and power services. neighbour_standins.cpp gives weak stand-ins
// until each service is linked in; the services' own definitions replace them.
#pragma once

#include "ruda/port/osevent.h"
#include "ruda/port/timer.h"
#include "ruda/port/types.h"

u32 rtc_get_seconds();

u32 gpio_read(u32 line);
void gpio_write(u32 line, u32 value);
void gpio_set_output(u32 line);
void gpio_set_input(u32 line);

u32 rtc_wake_pending_before(u32 seconds, u32 absolute);
u32 rtc_wake_add_in(u32 seconds);

// Modem mailbox: 0 on success, negative when the modem is not running.
s32 gsm_mbox_command(u32 command, void* buffer);

// Pin multiplexing and interrupt lines.
void pinmux_select(u32 pin_code);
struct Semaphore;
void irq_set_edge(u32 line, u8 sensitivity);
void irq_attach(Semaphore* s, u32 line);
void irq_enable(u32 line);

// The USB host's current grant in mA (100 while unconfigured).
u32 usb_power_budget();
// Factory test bytes: [0] and [1] force the deep sleep, [2] selects raw battery readings.
extern u8 factory_mode_flags[3];
// LED indication flags of the power natives: a notification is wanted, and its variant.
extern u8 led_indication_flags[2];
// Tells the Java side that PowerStatus changed.
void reportPowerEvent();
