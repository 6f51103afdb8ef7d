// The natives of com.veltra.os.System (stack convention, static): the true and raw clocks, the
// RTC's drift and setting, a sleep counted in RTC seconds, the up and idle times, power-off and
// reboot.
#include "jvm/runtime/jthread.h"
#include "native/stub_preamble.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/time/timeconv.h"

namespace {

constexpr u64 kTicksPerMs = 6500;

} // namespace

NATIVE_METHOD("com/veltra/os/System", "currentTimeMillis", "()J", ossystem_currentTimeMillis) {
    return native_returnLong(p, s64(time_now_ms()));
}

NATIVE_METHOD("com/veltra/os/System", "setRtcDrift", "(I)V", ossystem_setRtcDrift) {
    time_set_rtc_drift(s32(p[0]));
    return p;
}

NATIVE_METHOD("com/veltra/os/System", "rawTimeMillis", "()J", ossystem_rawTimeMillis) {
    return native_returnLong(p, s64(time_raw_ms()));
}

NATIVE_METHOD("com/veltra/os/System", "setRtc", "(I)V", ossystem_setRtc) {
    rtc_set_seconds(p[0]);
    return p;
}

// Whole seconds of the milliseconds, cut towards zero; the RTC's wake list counts them, so the
// sleep goes on while the processor sleeps.
NATIVE_METHOD("com/veltra/os/System", "rtcSleep", "(J)V", ossystem_rtcSleep) {
    s64 ms = native_long(p);
    u32 seconds = u32(ms / 1000);
    if (rtc_sleep(seconds) != 0) {
        // The interrupt is taken by the exception, as by Thread.sleep.
        if (ExecEnv* env = vm_currentEnv()) env->flags &= ~kEnvInterrupted;
        vm_throwInterruptedException(nullptr);
    }
    return p;
}

NATIVE_METHOD("com/veltra/os/System", "getUpTime", "()J", ossystem_getUpTime) {
    return native_returnLong(p, s64(ticks_now() / kTicksPerMs));
}

NATIVE_METHOD("com/veltra/os/System", "getIdleTime", "()J", ossystem_getIdleTime) {
    return native_returnLong(p, s64(idle_ticks_total / kTicksPerMs));
}

NATIVE_METHOD("com/veltra/os/System", "powerOff", "()V", ossystem_powerOff) {
    (void)p;
    pmgr_power_off();
    board_reboot();
}

NATIVE_METHOD("com/veltra/os/System", "reboot", "()V", ossystem_reboot) {
    (void)p;
    board_reboot();
}
