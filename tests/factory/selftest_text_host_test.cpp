// The self-test status screens' texts: the RTC drift line (a drift of 0 among them, which would
// divide by zero) and the charger and battery states, with readings outside their tables.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ruda/omap/3.2/test-pa/status_text.h"

TEST(SelftestText, DriftLines) {
    const struct {
        s32 drift;
        const char* text;
    } cases[] = {
        {0, "no drift"},
        {1000, "1 sec per 32.768 hours"},
        {-3, "-1 sec per 10922.666 hours"},
        {32768, "1 sec per 1.000 hours"},
        {40000, "1 sec per 0.819 hours"},
        {INT_MIN, "-1 sec per 0.000 hours"},
    };
    for (auto c : cases) {
        char out[48];
        selftest_drift_text(c.drift, out, sizeof out);
        EXPECT_EQ(std::string(out), c.text) << c.drift;
    }
}

TEST(SelftestText, StatesOutsideTheirTablesAreUnknown) {
    EXPECT_STREQ(selftest_charger_text(0, 0), "UNKNOWN");
    EXPECT_STREQ(selftest_charger_text(1, 1), "OFFLINE");
    EXPECT_STREQ(selftest_charger_text(2, 1), "USB ONLINE");
    EXPECT_STREQ(selftest_charger_text(2, 0), "AC ONLINE");
    EXPECT_STREQ(selftest_charger_text(3, 0), "UNKNOWN");
    EXPECT_STREQ(selftest_charger_text(0xFFFFFFFF, 1), "UNKNOWN");
    const char* names[] = {"UNKNOWN", "NONE", "FATAL", "CRITICAL", "WEAK",   "LOW",
                           "NORMAL",  "HIGH", "FULL",  "CHARGING", "CHARGED"};
    for (u32 s = 0; s < 11; s++)
        EXPECT_STREQ(selftest_battery_text(s), names[s]) << s;
    EXPECT_STREQ(selftest_battery_text(11), "UNKNOWN");
    EXPECT_STREQ(selftest_battery_text(0x80000000u), "UNKNOWN");
}
