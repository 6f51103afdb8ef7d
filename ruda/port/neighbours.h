// Calls into neighbouring services (time, GPIO lines, RTC wake-ups, OS events, the modem's
// mailbox, standard output) used by the device and power services. neighbour_standins.cpp gives weak stand-ins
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

// Formatted output to the calling thread group's standard output.
int stdio_printf(const char* format, ...);
