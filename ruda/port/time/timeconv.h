// Kernel time: the wall clock on the tick count (epoch base plus the RTC drift) and the %T text
// of a tick count.
#pragma once

#include "ruda/port/types.h"

extern s64 epoch_base_ticks; // ticks since the epoch = kernel ticks + epoch base
extern s32 rtc_drift_seconds;
extern s64 rtc_drift_ticks;

u64 time_now_ms();
u64 time_raw_ms();
void time_set_rtc_drift(s32 seconds);
u32 time_rtc_to_true(u32 seconds);
u32 time_true_to_rtc(u32 seconds);

// The %T text of a signed tick count: seconds with six decimals, "MAX_TIME" or "MIN_TIME".
// Returns the text's length (the buffer always ends with a 0 when size > 0).
int ticks_text(char* buffer, int size, s64 ticks);
// Installs %T in the print engine.
void timeconv_install();
