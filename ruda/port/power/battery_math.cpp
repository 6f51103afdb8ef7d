// Battery computations (see battery_math.h).
#include "ruda/port/power/battery_math.h"

namespace {

const char* const kStateNames[] = {"UNKNOWN", "NONE", "FATAL", "CRITICAL", "WEAK",   "LOW",
                                   "NORMAL",  "HIGH", "FULL",  "CHARGING", "CHARGED"};

constexpr u32 kWeakReminderSeconds = 600;

bool in(s32 v, s32 lo, s32 hi) {
    return v >= lo && v <= hi;
}

} // namespace

const CurvePoint kDischargeCurves[kCurveCount][12] = {
    {{4166, 100},
     {4062, 90},
     {3946, 80},
     {3885, 70},
     {3823, 60},
     {3785, 50},
     {3755, 40},
     {3731, 30},
     {3700, 20},
     {3646, 10},
     {3575, 4},
     {3400, 0}},
    {{4130, 100},
     {4000, 90},
     {3885, 80},
     {3825, 70},
     {3780, 60},
     {3740, 50},
     {3700, 40},
     {3660, 30},
     {3620, 20},
     {3580, 10},
     {3500, 4},
     {3400, 0}},
    {{4110, 100},
     {3930, 90},
     {3823, 80},
     {3761, 70},
     {3700, 60},
     {3653, 50},
     {3623, 40},
     {3592, 30},
     {3558, 20},
     {3500, 10},
     {3450, 4},
     {3400, 0}},
};

const char* battery_state_name(s32 state) {
    return in(state, 0, 10) ? kStateNames[state] : "???";
}

// The curves' last listed pair (3400 mV, 0 %) is followed by the end pair (0 mV), which gives 0.
s32 curve_percent(u32 curve, s32 mv) {
    if (curve >= kCurveCount) curve = 0;
    const CurvePoint* c = kDischargeCurves[curve];
    if (mv > s32(c[0].mv)) return 100;
    for (u32 i = 1; i < 12; i++) {
        s32 mv_b = s32(c[i].mv), mv_a = s32(c[i - 1].mv);
        s32 p_b = c[i].percent, p_a = c[i - 1].percent;
        if (mv_b >= mv) continue;
        s32 p = (p_a * (mv - mv_b) + p_b * (mv_a - mv)) / (mv_a - mv_b);
        if (p == 0 && p_b == 0 && mv > mv_b) p = 1;
        return p;
    }
    return 0;
}

s32 battery_code_from_percent(s32 p) {
    if (p <= 0) return kBatteryFatal;
    if (p <= 3) return kBatteryCritical;
    if (p <= 12) return kBatteryWeak;
    if (p <= 29) return kBatteryLow;
    if (p <= 49) return kBatteryNormal;
    if (p <= 69) return kBatteryHigh;
    return kBatteryFull;
}

s32 battery_filter(BatteryFilter* f, s32 p, s32 c) {
    s32 candidate = p;
    bool at_once = false, from_charged = false;
    bool charging_code = c == kBatteryCharging || c == kBatteryCharged;
    switch (p) {
    case kBatteryUnknown:
    case kBatteryNone:
        candidate = c > 4 ? c : kBatteryLow;
        at_once = true;
        break;
    case kBatteryFatal:
        break;
    case kBatteryCritical:
        if (c == 2)
            candidate = 2;
        else if (c == 3)
            candidate = 3;
        else if (in(c, 4, 8))
            candidate = 4;
        break;
    case kBatteryWeak:
        if (in(c, 2, 3))
            candidate = 3;
        else if (in(c, 5, 8))
            candidate = 5;
        break;
    case kBatteryLow:
        if (in(c, 2, 4))
            candidate = 4;
        else if (in(c, 6, 8))
            candidate = 6;
        break;
    case kBatteryNormal:
        if (in(c, 2, 5))
            candidate = 5;
        else if (in(c, 7, 8))
            candidate = 7;
        break;
    case kBatteryHigh:
        if (in(c, 2, 6))
            candidate = 6;
        else if (c == 8)
            candidate = 8;
        break;
    case kBatteryFull:
        if (in(c, 2, 7)) candidate = 7;
        break;
    case kBatteryCharging:
        if (in(c, 2, 8) || c == kBatteryCharged) candidate = c, at_once = true;
        break;
    case kBatteryCharged:
        if (in(c, 2, 8))
            candidate = c, from_charged = true;
        else if (c == kBatteryCharging)
            candidate = c, at_once = true;
        break;
    default:
        break;
    }
    if (in(p, 3, 8) && charging_code) candidate = kBatteryCharging, at_once = true;

    if (at_once) {
        f->repeat = 0;
        f->last_candidate = candidate;
        return candidate;
    }
    if (candidate == p) {
        f->repeat = 4;
        return p;
    }
    if (from_charged) {
        // Leaving CHARGED: the level is published on its second consecutive proposal.
        bool again = candidate == f->last_candidate;
        f->last_candidate = candidate;
        f->repeat = 0;
        return again ? candidate : p;
    }
    if (candidate == f->last_candidate)
        f->repeat--;
    else
        f->repeat = 4;
    f->last_candidate = candidate;
    return f->repeat > 0 ? p : candidate;
}

LedPattern battery_led_pattern(s32 code, s32 published, bool flag1, bool flag2) {
    if (code == kBatteryCharging) return {false, 3, true, 1, 0, 0};
    if (code == kBatteryCharged) return {false, 2, true, 1, 0, 0};
    if (published == kBatteryFatal || published == kBatteryCritical)
        return {false, 1, true, 1, 0, 0};
    u32 mode = !flag1 ? 0 : !flag2 ? 2 : 1;
    if (mode == 1) return {true, 2, true, 0, 7, 7};
    if (mode == 2) return {true, 1, true, 0, 7, 7};
    return {false, 0, false, 0, 0, 0};
}

s32 wake_interval_seconds(s32 p, s32 a, s32 b) {
    if (a == 0) return 0; // no divisor: schedule nothing
    s64 t;
    if (p > 50) {
        t = s64(b) * 1080 / a;
    } else if (p > 20) {
        t = s64(b) * (36 * s64(p) - 720) / a;
        if (t < 300) t = 300;
    } else {
        t = 300;
    }
    if (t > 1800) t = 1800;
    return s32(t);
}

u32 power_status_update(PowerStatus* s, MonitorState* m, u32 charger_state, s32 percent,
                        s32 board_code, u32 rtc_seconds) {
    u32 mask = 0;
    if (charger_state != s->charger_state) {
        s->charger_state = charger_state;
        mask |= kChangeCharger;
    }
    if (u32(percent) != s->battery_percent) {
        s->battery_percent = u32(percent);
        mask |= kChangePercent;
    }
    s32 state = battery_filter(&m->filter, s32(s->battery_state), board_code);
    if (state == kBatteryCritical || u32(state) != s->battery_state) {
        s->battery_state = u32(state);
        mask |= kChangeState;
    }
    if (state == kBatteryWeak &&
        (!m->reminded || rtc_seconds - m->last_reminder >= kWeakReminderSeconds)) {
        m->reminded = true;
        m->last_reminder = rtc_seconds;
        mask |= kChangeWeakReminder;
    }
    if (mask) s->change_mask = mask;
    return mask;
}
