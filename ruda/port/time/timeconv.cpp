#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timeconv.h"

#include "ruda/port/print/fmt.h"

s64 epoch_base_ticks;
s32 rtc_drift_seconds;
s64 rtc_drift_ticks;

u64 time_now_ms() {
    return u64(s64(ticks_now()) + epoch_base_ticks + rtc_drift_ticks) / TICKS_PER_MS;
}

u64 time_raw_ms() {
    return u64(s64(ticks_now()) + epoch_base_ticks) / TICKS_PER_MS;
}

void time_set_rtc_drift(s32 seconds) {
    rtc_drift_seconds = seconds;
    rtc_drift_ticks = s64(seconds) * s64(TICKS_PER_SECOND);
}

u32 time_rtc_to_true(u32 s) {
    return u32(s + u32(rtc_drift_seconds));
}
u32 time_true_to_rtc(u32 s) {
    return u32(s - u32(rtc_drift_seconds));
}

namespace {

// %T: a signed 64-bit tick count as seconds with six decimals (width, precision and '-' apply to
// the whole text).
int time_verb(va_list* args, FmtState* state, u32, const FmtTable*) {
    char text[40];
    ticks_text(text, sizeof text, va_arg(*args, s64));
    fmt_string(text, state);
    return 0;
}

}  // namespace

void timeconv_install() { fmt_install_verb('T', time_verb); }
