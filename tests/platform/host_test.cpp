// Pure conversions of the board support: time units to ticks, the %T text, the clock's BCD
// fields and the abort descriptions.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ruda/arm/exceptions/fault_text.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/rtc_bcd.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timeconv.h"

// The print engine is not part of the host library yet: the C library's stands in until it is.
__attribute__((weak)) int ksnprintf(char* buf, int size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, size_t(size), format, ap);
    va_end(ap);
    return n;
}

namespace {

// A text with %p conversions as the kernel's engine writes them.
std::string text(const char* format, uint32_t a, uint32_t b = 0) {
    char buf[128];
    ksnprintf(buf, sizeof buf, format, reinterpret_cast<void*>(uintptr_t(a)),
              reinterpret_cast<void*>(uintptr_t(b)));
    return buf;
}

TEST(TicksConvert, UnitsToTicks) {
    EXPECT_EQ(ticks_from_ms(1), 6500u);
    EXPECT_EQ(ticks_from_ms(2000), 13000000u);
    EXPECT_EQ(ticks_from_us(3), 19u); // 19.5 truncated
    EXPECT_EQ(ticks_from_us(1000), 6500u);
    EXPECT_EQ(ticks_from_ns(1000000), 6499u); // the 32-bit binary fraction is just below 0.0065
    EXPECT_EQ(ticks_from_ns(0), 0u);
    // Above the point where ns x factor leaves 64 bits the result stays on the same fraction.
    uint64_t big = uint64_t(1) << 50;
    uint64_t exact = uint64_t((unsigned __int128)big * 27917287 >> 32);
    EXPECT_EQ(ticks_from_ns(big), exact);
    EXPECT_EQ(ticks_from_ns(~uint64_t(0)),
              uint64_t((unsigned __int128)(~uint64_t(0)) * 27917287 >> 32));
}

TEST(TimeText, TickCounts) {
    struct Case {
        int64_t ticks;
        const char* text;
    } cases[] = {
        {6500000, "1.000000"},
        {-3250000, "-0.500000"},
        {0, "0.000000"},
        {13, "0.000002"},
        {0x7FFFFFFFFFFFFFFFll, "MAX_TIME"},
        {int64_t(0x8000000000000000ull), "MIN_TIME"},
        {9223372036854ll, "1418980.313362"},         // the last count computed exactly
        {9223372036855ll + 64999, "1418980.320000"}, // beyond: in 10 ms steps
    };
    for (const Case& c : cases) {
        char buf[64];
        int n = ticks_text(buf, sizeof buf, c.ticks);
        EXPECT_STREQ(buf, c.text) << c.ticks;
        EXPECT_EQ(n, int(strlen(c.text)));
    }
    char tiny[4];
    ticks_text(tiny, sizeof tiny, 6500000);
    EXPECT_STREQ(tiny, "1.0");
}

TEST(RtcBcd, RoundTripsAndFields) {
    struct Case {
        uint32_t seconds;
        RtcBcdTime fields; // year, month, day, hours, minutes, seconds
    } cases[] = {
        {946684800, {0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},   // 2000-01-01 00:00:00
        {951782400, {0x00, 0x02, 0x29, 0x00, 0x00, 0x00}},   // 2000-02-29 (a leap year)
        {1709164800, {0x24, 0x02, 0x29, 0x00, 0x00, 0x00}},  // 2024-02-29
        {1735689599, {0x24, 0x12, 0x31, 0x23, 0x59, 0x59}},  // 2024-12-31 23:59:59
        {4102444799u, {0x99, 0x12, 0x31, 0x23, 0x59, 0x59}}, // 2099-12-31 23:59:59
    };
    for (const Case& c : cases) {
        RtcBcdTime t;
        rtc_seconds_to_bcd(c.seconds, &t);
        EXPECT_EQ(t.year, c.fields.year) << c.seconds;
        EXPECT_EQ(t.month, c.fields.month) << c.seconds;
        EXPECT_EQ(t.day, c.fields.day) << c.seconds;
        EXPECT_EQ(t.hours, c.fields.hours) << c.seconds;
        EXPECT_EQ(t.minutes, c.fields.minutes) << c.seconds;
        EXPECT_EQ(t.seconds, c.fields.seconds) << c.seconds;
        EXPECT_EQ(rtc_bcd_to_seconds(&t), c.seconds);
    }
    // Every day boundary of 2000-2099 survives the round trip.
    for (uint32_t s = 946684800; s < 4102444800u; s += 86400 - 1) {
        RtcBcdTime t;
        rtc_seconds_to_bcd(s, &t);
        ASSERT_EQ(rtc_bcd_to_seconds(&t), s);
    }
}

TEST(RtcBcd, YearsBeforeTwoThousandReadBackAsTwentyNinetyNine) {
    RtcBcdTime t;
    rtc_seconds_to_bcd(946684799, &t); // 1999-12-31 23:59:59
    EXPECT_EQ(t.year, 0x99u);
    RtcBcdTime y2099 = t;
    EXPECT_EQ(rtc_bcd_to_seconds(&y2099), 4102444799u);
}

TEST(RtcBcd, BadMonthsGiveZero) {
    for (uint32_t month : {0x00u, 0x13u, 0xFFu, 0x1Au}) {
        RtcBcdTime t{0x24, month, 0x01, 0, 0, 0};
        EXPECT_EQ(rtc_bcd_to_seconds(&t), 0u) << month;
    }
}

TEST(FaultText, DataAborts) {
    struct Case {
        uint32_t status, address, sp;
        const char* format; // the address, then (for the unknown causes) the status and address
    } cases[] = {
        {0x0, 0x1000, 0, "Vector exception at %p"},
        {0x3, 0x2002, 0, "Alignment exception accessing %p"},
        {0x2, 0, 0, "Terminal Exception"},
        {0x5, 0x3000, 0, "Translation exception (Section) @ %p"},
        {0x27, 0x10200000 - 100, 0x10200000, "Stack overflow @ %p (domain 2)"},
        {0x27, 0x10200000 + 4000, 0x10200000, "Stack overflow @ %p (domain 2)"},
        {0x27, 0x10300000, 0x10200000, "Translation exception (Page) @ %p (domain 2)"},
        {0x19, 0x4000, 0, "Domain exception (Section) @ %p (domain 1)"},
        {0xFB, 0x5000, 0, "Domain exception (Page) @ %p (domain 15)"},
        {0xC, 0x6000, 0, "External abort on Translation (1st level) @ %p"},
        {0xD, 0x7000, 0, "Permission exception (Section) @ %p (domain 0)"},
        {0x3E, 0x8000, 0, "External abort on Translation (2nd level) @ %p (domain 3)"},
        {0xF, 0x9000, 0, "Permission exception (Page) @ %p (domain 0)"},
        {0x8, 0xA000, 0, "Unknown Cause (fsr %p far %p)"},
        {0x405, 0xB000, 0, "Unknown Cause (fsr %p far %p)"},
    };
    for (const Case& c : cases) {
        saved_fault = {c.status, c.address, c.sp, 0};
        char buf[128];
        fault_describe_data(buf, sizeof buf);
        bool unknown = strncmp(c.format, "Unknown", 7) == 0;
        std::string want =
            unknown ? text(c.format, c.status, c.address) : text(c.format, c.address);
        EXPECT_EQ(buf, want) << std::hex << c.status;
    }
}

TEST(FaultText, PrefetchAborts) {
    struct Case {
        uint32_t status;
        const char* format; // the pc, then the status
    } cases[] = {
        {0x400, "at %p (Instruction MMU)"},
        {0x406, "at %p (External Instruction Error)"},
        {0x408, "Instruction Cache Parity Error at %p"},
        {0x5, "at %p (Unknown Cause fsr=%p)\n"},
    };
    for (const Case& c : cases) {
        saved_fault = {c.status, 0, 0, 0x10401234};
        char buf[128];
        fault_describe_prefetch(buf, sizeof buf);
        EXPECT_EQ(buf, text(c.format, 0x10401234, c.status)) << std::hex << c.status;
    }
}

} // namespace
