// com.veltra.os.Vibrator natives (stack convention, static): the kernel's vibrator and
// backlight flashing, which own their timing threads.
#include "native/stub_preamble.h"
#include "ruda/port/power/backlight_blink.h"
#include "ruda/port/power/vibrator.h"

NATIVE_METHOD("com/veltra/os/Vibrator", "vibrate", "(I)I", vibrator_vibrate) {
    s32 ms = s32(p[0]);
    // A negative duration ends a running vibration, as a short one does.
    return native_return(p, vibrate(ms < 0 ? 0 : u32(ms)));
}

NATIVE_METHOD("com/veltra/os/Vibrator", "stop", "()V", vibrator_stop) {
    vibrate_stop();
    return p;
}

NATIVE_METHOD("com/veltra/os/Vibrator", "blinkBacklight", "(I)I", vibrator_blinkBacklight) {
    return native_return(p, backlight_blink(s32(p[0])));
}
