// Ticks and clocks of the kit: milliseconds of the wall clock, and NTP time.
#include "kits/mediakit/oscl.h"

#include "ruda/port/time/timeconv.h"

u32 oscl_tick_count() {
    return u32(time_now_ms());
}

u32 oscl_tick_frequency() {
    return 1000;
}

u64 oscl_time_now_ms() {
    return time_now_ms();
}

OsclNtpTime oscl_time_ntp() {
    return oscl_ntp_from_ms(time_now_ms());
}
