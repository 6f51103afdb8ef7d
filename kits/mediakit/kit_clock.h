// The kit's playback clock: media time in milliseconds that runs from a start time while
// started, holds while paused and stops at 0.
#pragma once

#include "ruda/port/types.h"

enum : u32 { KIT_CLOCK_STOPPED = 0, KIT_CLOCK_RUNNING = 1, KIT_CLOCK_PAUSED = 2 };

struct KitClock {
    u32 state;
    u64 base_ms;   // media time at the last start
    u64 started_at; // oscl_time_now_ms at the last start
};

void kit_clock_init(KitClock* c);
void kit_clock_set(KitClock* c, u64 media_ms); // also while running
bool kit_clock_start(KitClock* c);             // false when running already
bool kit_clock_pause(KitClock* c);             // false unless running
void kit_clock_stop(KitClock* c);              // back to 0
u64 kit_clock_now(const KitClock* c);
// The clock's media time and its timebase (oscl_time_now_ms) read together, in microseconds.
void kit_clock_read(const KitClock* c, u64* clock_us, u64* timebase_us);
// Moves the clock so that it read media_us at the timebase reading of an earlier
// kit_clock_read (a running clock goes on from there; a stopped or paused one just holds it).
void kit_clock_adjust(KitClock* c, u64 clock_us, u64 timebase_us, u64 media_us);
