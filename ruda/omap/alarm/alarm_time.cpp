// Times of day for the alarm and its snoozes, the clock read with the alarm file's drift, and the
// console key watcher of the alarm screen.
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/alarm/alarm.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/time/timeconv.h"

namespace {
constexpr u32 kDay = 86400;
}

AlarmState alarm_state;

u32 alarm_today() {
    return alarm_state.now / kDay * kDay;
}

u32 alarm_next_time(u32 time_of_day) {
    u32 c = alarm_today() + time_of_day;
    return alarm_state.now < c ? c : c + kDay;
}

u32 alarm_snooze_count(u32 time_of_day, u32 interval) {
    if (interval == 0) return 0;
    u32 last = alarm_next_time(time_of_day) - kDay;
    return alarm_state.now < last ? 0 : (alarm_state.now - last) / interval;
}

u32 alarm_snooze_next(u32 time_of_day, u32 interval) {
    // Without an interval there is no snooze: the next ring is the alarm's own time.
    if (interval == 0) return alarm_next_time(time_of_day);
    return alarm_next_time(time_of_day) - kDay +
           interval * (alarm_snooze_count(time_of_day, interval) + 1);
}

u32 alarm_now() {
    u32 clock = rtc_get_seconds();
    if (time_rtc_to_true(clock) == clock && alarm_state.record && alarm_state.record->drift) {
        time_set_rtc_drift(alarm_state.record->drift);
        clock = rtc_get_seconds();
    }
    alarm_state.now = time_rtc_to_true(clock);
    return alarm_state.now;
}

u32 alarm_key_watch(u32 semaphore) {
    Semaphore* s = word_ptr<Semaphore>(semaphore);
    for (;;) {
        u32 key = con_getkey() & 0xFFFF;
        alarm_state.key = key;
        sem_signal(s);
        if (key == kAlarmKeyStart) return 0;
    }
}
