// Error codes: the error test, the table's masks and the texts that %R and %r print.
#include <gtest/gtest.h>

#include <string>

#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"

extern u32 err_last_raised_word;

namespace {

class ErrorText : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { fmt_errcode_install(); }
    static std::string text(const char* format, u32 code) {
        char buf[128];
        ksnprintf(buf, sizeof buf, format, code);
        return buf;
    }
};

TEST(ErrorCode, IsErrorExactlyInTheCodeRange) {
    struct {
        u32 value;
        bool error;
    } cases[] = {{0, false},          {1, false},          {0x7FFFFFFF, false},
                 {0x80000000, true},  {0x80720000, true},  {0x80FFFFFF, true},
                 {0x81000000, false}, {0xFFFFFFFF, false}, {0xC0000000, false}};
    for (auto c : cases)
        EXPECT_EQ(is_error(c.value), c.error) << std::hex << c.value;
}

TEST(ErrorCode, TableMasksNameTheirOwnDigits) {
    int unmatchable = 0;
    for (const ErrorRow& row : error_table) {
        EXPECT_TRUE(is_error(row.code)) << std::hex << row.code;
        EXPECT_EQ(row.mask & 0xFFF00000, 0xFFF00000u) << std::hex << row.code;
        if (row.code & ~row.mask) {
            unmatchable++;
            EXPECT_EQ(row.code, 0x80F00080u);
            continue;
        }
        // Every other row is found for its own code, or a later row with the same code is.
        const ErrorRow* found = error_row(row.code);
        ASSERT_NE(found, nullptr) << std::hex << row.code;
        EXPECT_EQ(found->code, row.code) << std::hex << row.code;
        EXPECT_GE(found, &row);
    }
    EXPECT_EQ(unmatchable, 1);
}

TEST_F(ErrorText, PrintsTheMostSpecificRow) {
    struct {
        u32 code;
        const char* text;
    } cases[] = {
        {0, "no error"},
        {0x80720000, "No such file or directory"},
        {0x80720005, "No such file or directory (0x5)"},
        {0x8011A004, "out of virtual memory (request too large) (0x4)"},
        {0x8011A003, "out of virtual memory (request too large) (0x3)"},
        {0x80B13000, "Data format and frame size changed"},
        {0x80B10000, "Data characteristics changed"},
        {0x80B11000, "Data format changed"},
        {0x80B1F000, "Data format, frame size, and stream position changed (0x8000)"},
        {0x80115000, "out of physical memory (hit limit)"},
        {0x80114000, "out of physical memory"},
        {0x80117000, "out of physical memory (0x3000)"},
        {0x80118000, "out of virtual memory"},
        {0x80145678, "out of zone nodes (0x1678)"},
        {0x80521100, "SD/SDIO/MMC read timeout"},
        {0x80521300, "SD/SDIO/MC timeout (0x300)"},
        {0x80785100, "Attempt to create directory loop"},
        {0x80B51200, "Output port not passive"},
        {0x80C00000, "MD5 sum mismatch "},
        {0x80C20000, "audio queue error"},
        {0x80C20001, "audio queue error (0x1)"},
        {0x80C10000, "MD5 sum mismatch  (0x10000)"},
        {0x80F00080, "unknown error (0x80f00080)"},
        {0x80F00000, "unknown error (0x80f00000)"},
        {0x80D00000, "unknown error (0x80d00000)"},
        {0x80000000, "unknown error (0x80000000)"},
        {0x12345678, "unknown error (0x12345678)"},
        {0x807FFFFF, "application-level error in file (0xffff)"},
        {0x807F1FFF, "compression error (0xfff)"},
    };
    for (auto c : cases)
        EXPECT_EQ(text("%R", c.code), c.text) << std::hex << c.code;
}

TEST_F(ErrorText, WidthAndFlagsApplyToTheText) {
    EXPECT_EQ(text("[%-16R]", 0x80710000), "[File exists     ]");
    EXPECT_EQ(text("[%16R]", 0x80710000), "[     File exists]");
    EXPECT_EQ(text("[%.4R]", 0x80710005), "[File (0x5)]");
    char small[24];
    ksnprintf(small, sizeof small, "%R and %d", 0u, 5); // the code takes exactly one word
    EXPECT_STREQ(small, "no error and 5");
    EXPECT_EQ(ksnprintf(small, 8, "%R", 0x80720005u), 7);
    EXPECT_STREQ(small, "No such");
}

TEST_F(ErrorText, LastRaisedErrorTakesNoArgument) {
    err_last_raised_word = 0x80800000;
    char buf[64];
    ksnprintf(buf, sizeof buf, "%r/%d", 42);
    EXPECT_STREQ(buf, "operation interrupted/42");
    err_last_raised_word = 0;
    ksnprintf(buf, sizeof buf, "%r");
    EXPECT_STREQ(buf, "no error");
}

} // namespace
