// Battery computations: curve interpolation, state codes, the publishing filter, LED patterns,
// the sleep wake-up interval and the monitor's change mask.
#include <gtest/gtest.h>

#include "ruda/port/power/battery_math.h"

namespace {

TEST(BatteryCurve, PercentOfVoltage) {
    struct Case {
        u32 curve;
        s32 mv, percent;
    };
    const Case cases[] = {
        {0, 4200, 100}, {0, 4167, 100}, {0, 4166, 100}, // a voltage at a pair gives its percent
        {0, 4062, 90},  {0, 4114, 95},  {0, 3401, 1},   {0, 3400, 0}, {0, 3000, 0},
        {0, 0, 0},      {0, -5, 0},     {0, 3575, 4},   {0, 3576, 4}, {0, 3785, 50},
        {0, 3786, 50},  {1, 4131, 100}, {1, 3500, 4},   {1, 3540, 7}, {2, 3451, 4},
        {2, 3401, 1},   {2, 3425, 2},   {2, 4000, 93},  {7, 3401, 1}, // an unknown curve reads as
                                                                      // curve 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(curve_percent(c.curve, c.mv), c.percent) << c.curve << " " << c.mv;
}

TEST(BatteryCurve, CodesAndNames) {
    const s32 codes[][2] = {{-3, 2}, {0, 2},  {1, 3},  {3, 3},  {4, 4},  {12, 4}, {13, 5},
                            {29, 5}, {30, 6}, {49, 6}, {50, 7}, {69, 7}, {70, 8}, {100, 8}};
    for (auto& c : codes)
        EXPECT_EQ(battery_code_from_percent(c[0]), c[1]) << c[0];
    EXPECT_STREQ(battery_state_name(0), "UNKNOWN");
    EXPECT_STREQ(battery_state_name(3), "CRITICAL");
    EXPECT_STREQ(battery_state_name(10), "CHARGED");
    EXPECT_STREQ(battery_state_name(11), "???");
    EXPECT_STREQ(battery_state_name(-1), "???");
}

// Feeds `code` n times and returns the published states.
std::vector<s32> feed(BatteryFilter& f, s32& p, s32 code, int n) {
    std::vector<s32> out;
    for (int i = 0; i < n; i++)
        out.push_back(p = battery_filter(&f, p, code));
    return out;
}

TEST(BatteryFilter, StepsOneLevelAfterFiveProposals) {
    BatteryFilter f;
    s32 p = kBatteryNormal;
    EXPECT_EQ(feed(f, p, kBatteryFatal, 5), (std::vector<s32>{6, 6, 6, 6, 5}));
    EXPECT_EQ(feed(f, p, kBatteryFatal, 5), (std::vector<s32>{5, 5, 5, 5, 4}));
    EXPECT_EQ(feed(f, p, kBatteryFatal, 10).back(), kBatteryFatal);
    // FATAL stays, whatever comes, except a charger.
    EXPECT_EQ(feed(f, p, kBatteryFull, 10).back(), kBatteryFatal);
}

TEST(BatteryFilter, InterruptedProposalStartsOver) {
    BatteryFilter f;
    s32 p = kBatteryHigh;
    feed(f, p, kBatteryFull, 4);
    EXPECT_EQ(p, kBatteryHigh);
    // Proposing the current state sets the counter back to 4; the candidate is still the last
    // one, so four more proposals publish it.
    feed(f, p, kBatteryHigh, 1);
    EXPECT_EQ(feed(f, p, kBatteryFull, 4), (std::vector<s32>{7, 7, 7, 8}));
    // A different candidate in between starts a full count of five.
    BatteryFilter g;
    p = kBatteryHigh;
    feed(g, p, kBatteryFull, 4);
    feed(g, p, kBatteryNormal, 1);
    EXPECT_EQ(feed(g, p, kBatteryFull, 5), (std::vector<s32>{7, 7, 7, 7, 8}));
}

TEST(BatteryFilter, ChargingMovesAtOnce) {
    struct Case {
        s32 previous, code, published;
    };
    const Case cases[] = {
        {kBatteryUnknown, kBatteryNormal, kBatteryNormal},
        {kBatteryNone, kBatteryWeak, kBatteryLow},
        {kBatteryUnknown, kBatteryFatal, kBatteryLow},
        {kBatteryNone, kBatteryCharging, 9},
        {kBatteryCritical, kBatteryCharging, 9},
        {kBatteryFull, kBatteryCharged, 9},
        {kBatteryCharging, kBatteryCharged, 10},
        {kBatteryCharging, kBatteryLow, 5},
        {kBatteryCharged, kBatteryCharging, 9},
        {kBatteryCharging, kBatteryUnknown, 9},
        {kBatteryCharged, kBatteryUnknown, 10},
        {kBatteryFatal, kBatteryCharging, 2},
        {kBatteryCritical, kBatteryCritical, 3},
        {kBatteryWeak, kBatteryWeak, 4},
    };
    for (const Case& c : cases) {
        BatteryFilter f;
        EXPECT_EQ(battery_filter(&f, c.previous, c.code), c.published)
            << c.previous << " " << c.code;
    }
}

TEST(BatteryFilter, LeavingChargedPublishesOnTheSecondProposal) {
    BatteryFilter f;
    s32 p = kBatteryCharged;
    EXPECT_EQ(feed(f, p, kBatteryFull, 2), (std::vector<s32>{10, 8}));
    BatteryFilter g;
    p = kBatteryCharged;
    feed(g, p, kBatteryFull, 1);
    EXPECT_EQ(feed(g, p, kBatteryHigh, 2), (std::vector<s32>{10, 7}));
}

TEST(BatteryLed, PatternByCodeStateAndFlags) {
    struct Case {
        s32 code, published;
        bool f1, f2;
        LedPattern want;
    };
    const Case cases[] = {
        {9, 6, true, true, {false, 3, true, 1, 0, 0}},
        {10, 6, false, false, {false, 2, true, 1, 0, 0}},
        {6, kBatteryFatal, true, true, {false, 1, true, 1, 0, 0}},
        {6, kBatteryCritical, false, false, {false, 1, true, 1, 0, 0}},
        {6, 6, false, true, {false, 0, false, 0, 0, 0}},
        {6, 6, true, false, {true, 1, true, 0, 7, 7}},
        {6, 6, true, true, {true, 2, true, 0, 7, 7}},
    };
    for (const Case& c : cases) {
        LedPattern p = battery_led_pattern(c.code, c.published, c.f1, c.f2);
        SCOPED_TRACE(testing::Message() << c.code << " " << c.published << c.f1 << c.f2);
        EXPECT_EQ(p.enabled, c.want.enabled);
        EXPECT_EQ(p.selection, c.want.selection);
        EXPECT_EQ(p.pulse, c.want.pulse);
        if (p.pulse) {
            EXPECT_EQ((std::vector<u32>{p.on, p.a, p.b}),
                      (std::vector<u32>{c.want.on, c.want.a, c.want.b}));
        }
    }
}

TEST(BatterySleep, WakeIntervalByPercent) {
    const s32 cases[][4] = {
        {100, 6, 900, 1800}, {51, 6, 900, 1800}, {50, 6, 900, 1800}, // 900*1080/6 = 162000
        {30, 6, 900, 1800},  {21, 6, 900, 1800}, {20, 6, 900, 300},  {0, 6, 900, 300},
        {51, 6, 10, 1800},   {51, 60, 10, 180},  {30, 60, 10, 300},  {50, 60, 100, 1800},
        {40, 60, 10, 300},   {50, 1, 1, 1080},   {60, 6, 0, 0}, // t = 0 schedules nothing
        {60, 0, 900, 0},                                        // no divisor
    };
    for (auto& c : cases)
        EXPECT_EQ(wake_interval_seconds(c[0], c[1], c[2]), c[3])
            << c[0] << " " << c[1] << " " << c[2];
}

TEST(PowerMonitor, ChangeMaskAndWeakReminder) {
    PowerStatus s{};
    MonitorState m{};
    EXPECT_EQ(power_status_update(&s, &m, 1, 40, kBatteryNormal, 0),
              kChangeCharger | kChangePercent | kChangeState);
    EXPECT_EQ(s.battery_state, u32(kBatteryNormal));
    EXPECT_EQ(power_status_update(&s, &m, 1, 40, kBatteryNormal, 10), 0u);
    EXPECT_EQ(s.change_mask,
              kChangeCharger | kChangePercent | kChangeState); // kept when nothing changed
    EXPECT_EQ(power_status_update(&s, &m, 2, 40, kBatteryCharging, 20),
              kChangeCharger | kChangeState);

    PowerStatus w{1, kBatteryWeak, 8, 0};
    MonitorState wm{};
    EXPECT_EQ(power_status_update(&w, &wm, 1, 8, kBatteryWeak, 1000), kChangeWeakReminder);
    EXPECT_EQ(power_status_update(&w, &wm, 1, 8, kBatteryWeak, 1599), 0u);
    EXPECT_EQ(power_status_update(&w, &wm, 1, 8, kBatteryWeak, 1600), kChangeWeakReminder);
    // CRITICAL is reported on every pass.
    PowerStatus c{1, kBatteryCritical, 2, 0};
    MonitorState cm{};
    EXPECT_EQ(power_status_update(&c, &cm, 1, 2, kBatteryCritical, 0), kChangeState);
    EXPECT_EQ(power_status_update(&c, &cm, 1, 2, kBatteryCritical, 0), kChangeState);
}

} // namespace
