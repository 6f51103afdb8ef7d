// Battery computations: discharge curves, battery state codes and the state filter, the status
// LED pattern, the RTC wake-up interval while asleep, and one pass of the power monitor over the
// shared PowerStatus record. Nothing here touches hardware.
#pragma once

#include "ruda/port/types.h"

enum BatteryState : s32 {
    kBatteryUnknown = 0,
    kBatteryNone = 1,
    kBatteryFatal = 2,
    kBatteryCritical = 3,
    kBatteryWeak = 4,
    kBatteryLow = 5,
    kBatteryNormal = 6,
    kBatteryHigh = 7,
    kBatteryFull = 8,
    kBatteryCharging = 9,
    kBatteryCharged = 10,
};

const char* battery_state_name(s32 state); // "???" for codes outside 0-10

constexpr u32 kCurveCount = 3;
struct CurvePoint {
    u32 mv;
    s32 percent;
};
// Pairs in descending order, ending with a pair of 0 mV.
extern const CurvePoint kDischargeCurves[kCurveCount][12];

s32 curve_percent(u32 curve, s32 mv);
// Board battery code of a percentage without charger (2 FATAL ... 8 FULL).
s32 battery_code_from_percent(s32 percent);

struct BatteryFilter {
    s32 last_candidate = -1;
    s32 repeat = 0;
};
// The state to publish after `previous` when the board reports `code`.
s32 battery_filter(BatteryFilter* filter, s32 previous, s32 code);

struct LedPattern {
    bool enabled;
    u32 selection; // LED output selection 0-3
    bool pulse;    // whether the pulse generator is configured
    u32 on, a, b;  // led_pulse_config arguments
};
// Pattern for the board code and the published state; flag1 and flag2 are the indication flags.
LedPattern battery_led_pattern(s32 board_code, s32 published, bool flag1, bool flag2);

// Seconds until the RTC should wake a sleeping handset (0: none), for battery percent p.
s32 wake_interval_seconds(s32 percent, s32 a, s32 b);

struct PowerStatus {
    u32 charger_state; // 1 no charger, 2 charger present
    u32 battery_state;
    u32 battery_percent;
    u32 change_mask;
};

constexpr u32 kChangeCharger = 1;
constexpr u32 kChangeState = 2;
constexpr u32 kChangePercent = 4;
constexpr u32 kChangeWeakReminder = 8;

struct MonitorState {
    BatteryFilter filter;
    bool reminded;
    u32 last_reminder; // RTC seconds
};

// One monitor pass: updates the record from the sampler's values and returns the change mask
// (also stored in the record when non-zero).
u32 power_status_update(PowerStatus* status, MonitorState* monitor, u32 charger_state, s32 percent,
                        s32 board_code, u32 rtc_seconds);
