// The RTC wake-up list: times in true seconds at which the handset must be awake, either for a
// sleeping thread or only to wake the handset. One thread waits for the clock's alarm at the
// earliest of them.
#pragma once

#include "ruda/port/errors/errors.h"

struct Semaphore;

struct WakeEntry {
    u32 next, prev; // WakeEntry: the sorted list
    u32 semaphore;  // Semaphore of a sleeping thread; 0 for a wake-only entry
    u32 time;       // true seconds; 0 once fired
};

constexpr s32 WAKE_THREAD_PRIORITY = 25;

void timed_callback_init();
u32 timed_callback_thread(u32 arg);
void rtc_wake_insert(WakeEntry* entry);
u32 wake_list_sleep_until(u32 true_seconds); // 0, or 0x80800000 when interrupted
// Sleeps that many RTC seconds from now (counted also while the processor sleeps): 0 when due,
// 0x80800000 when interrupted.
u32 rtc_sleep(u32 seconds);
u32 rtc_wake_add(u32 seconds, bool absolute);
inline u32 rtc_wake_add_at(u32 t) {
    return rtc_wake_add(t, true);
}
inline u32 rtc_wake_add_in(u32 s) {
    return rtc_wake_add(s, false);
}
u32 rtc_wake_pending_before(u32 seconds, bool absolute);
