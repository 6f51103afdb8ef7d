// The kernel of the updater and the loader: the system image's kernel objects with the code
// pager's placeholders (vmipaging_dummy.cpp) and the clock by direct register access
// (rtc_direct.cpp) in place of the system image's.
#pragma once

#include "ruda/port/types.h"

// The clock's init routine of these images' init tables: records status bit 6 (the alarm's),
// clears status bits 6 and 7, writes 0x81 to the control register and starts the clock thread
// at priority 19.
void rtc_direct_init();
// The clock thread: the epoch base from the build's start time, then on every clock second
// (interrupt 0x39) rtc_direct_second with the clock's seconds.
u32 rtc_direct_thread(u32 argument);
void rtc_direct_second(u32 clock_seconds);
