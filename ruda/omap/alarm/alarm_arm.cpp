// The real-time clock's alarm programmed from the alarm file: before power-off (with the
// kernel's drift kept in the file) and, for the charging screen, through the clock's waiting
// alarm.
#include "ruda/omap/alarm/alarm.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/time/timeconv.h"

namespace {

// The next ring: the end of the next snooze interval when snoozing, else the alarm's time.
u32 next_ring(const AlarmRecord* r) {
    if (r->snoozing) {
        alarm_state.snooze_count = alarm_snooze_count(r->when, r->interval);
        return alarm_snooze_next(r->when, r->interval);
    }
    return alarm_next_time(r->when);
}

// Reads the file into a fresh record (the loaded one, if any, is kept aside and put back).
bool load_fresh(AlarmRecord** kept) {
    *kept = alarm_state.record;
    alarm_state.record = nullptr;
    if (alarm_read()) return true;
    alarm_state.record = *kept;
    return false;
}

void drop_fresh(AlarmRecord* kept) {
    alarm_forget();
    alarm_state.record = kept;
}

} // namespace

u32 alarm_arm_for_poweroff() {
    AlarmRecord* kept;
    if (!load_fresh(&kept)) return 0;
    AlarmRecord* r = alarm_state.record;
    alarm_now();
    u32 ring = next_ring(r);
    if (rtc_drift_seconds != r->drift) {
        r->drift = rtc_drift_seconds;
        alarm_write();
    }
    rtc_set_alarm(ring);
    drop_fresh(kept);
    return 1;
}

u32 alarm_arm_and_wait() {
    AlarmRecord* kept;
    if (!load_fresh(&kept)) return 0;
    alarm_now();
    u32 ring = next_ring(alarm_state.record);
    drop_fresh(kept);
    return rtc_sleep_until(ring) == 0 ? 1 : 0;
}

// The power manager's last step before the modem cuts the power.
void alarm_power_off_prepare() {
    alarm_arm_for_poweroff();
}
