// The texts of the self-test's status screens.
#include "ruda/omap/3.2/test-pa/status_text.h"

#include "ruda/port/print/print.h"

const char* selftest_charger_text(u32 state, u32 usb_power) {
    switch (state) {
    case 1:
        return "OFFLINE";
    case 2:
        return usb_power ? "USB ONLINE" : "AC ONLINE";
    default: // 0, and whatever a faulty reading gives
        return "UNKNOWN";
    }
}

const char* selftest_battery_text(u32 state) {
    static const char* const kNames[] = {"UNKNOWN", "NONE", "FATAL", "CRITICAL", "WEAK",   "LOW",
                                         "NORMAL",  "HIGH", "FULL",  "CHARGING", "CHARGED"};
    return state < sizeof kNames / sizeof kNames[0] ? kNames[state] : "UNKNOWN";
}

void selftest_drift_text(s32 drift, char* out, u32 size) {
    if (drift == 0) {
        ksnprintf(out, s32(size), "no drift");
        return;
    }
    // The magnitude as unsigned: the most negative count has no positive counterpart.
    u32 magnitude = drift < 0 ? 0u - u32(drift) : u32(drift);
    u32 whole = 32768 / magnitude;
    u32 thousandths = u32(u64(32768 % magnitude) * 1000 / magnitude);
    ksnprintf(out, s32(size), "%d sec per %ud.%03ud hours", drift < 0 ? -1 : 1, whole, thousandths);
}
