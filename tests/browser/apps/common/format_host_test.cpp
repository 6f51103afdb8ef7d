// The applications' format routines: byte sizes in both forms and the dialogs' size line,
// file names taken from URLs, the placeholder sections, schemes and dates.
#include <gtest/gtest.h>

#include <string>

#include "browser/apps/common/NqFormatString.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class Format : public ViewSuite {};

std::string size(uint32_t n, bool shortForm, int32_t mode = 0) {
    NqString out;
    NqFormatString::FormatSize(&out, n, shortForm, mode);
    return out.text();
}

TEST_F(Format, SizesInBothFormsAndTheSizeLine) {
    struct Case {
        uint32_t bytes;
        const char* shortText;
        const char* longText;
        const char* line;
    } cases[] = {
        {0, "0 B", "0 Bytes", "Size: 0 B"},
        {1023, "1023 B", "1023 Bytes", "Size: 1023 B"},
        {1024, "1 KB", "1 KBytes", "Size: 1024 B"},
        {1025, "1 KB", "1 KBytes", "Size: 1.025 K"},
        {2048, "2 KB", "2 KBytes", "Size: 2.048 K"},
        {1048575, "1023 KB", "1023 KBytes", "Size: 1048.575 K"},
        {1048576, "1.0 MB", "1.0 MBytes", "Size: 1048.576 K"},
        {1048576 + 16383, "1.0 MB", "1.0 MBytes", "Size: 1064.959 K"},
        {1048576 + 16384, "1.0 MB", "1.0 MBytes", "Size: 1064.960 K"}, // bit 14: 1563/10000
        {1572864, "1.5 MB", "1.5 MBytes", "Size: 1572.864 K"},
        {2097151, "1.9 MB", "1.9 MBytes", "Size: 2097.151 K"},
        // Near 2^32 the figures stay large and positive.
        {0x7FFFFFFFu, "2047.9 MB", "2047.9 MBytes", "Size: 2147483.647 K"},
        {0x80000000u, "2048.0 MB", "2048.0 MBytes", "Size: 2147483.648 K"},
        {0xFFFFFFFFu, "4095.9 MB", "4095.9 MBytes", "Size: 4294967.295 K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(size(c.bytes, true), c.shortText);
        EXPECT_EQ(size(c.bytes, false), c.longText);
        NqString line;
        NqFormatString::FormatSizeLine(&line, c.bytes);
        EXPECT_STREQ(line.text(), c.line);
    }
    // Mode 1 replaces the byte forms only.
    EXPECT_EQ(size(1023, true, 1), "<1k");
    EXPECT_EQ(size(0, false, 1), "<1k");
    EXPECT_EQ(size(1024, true, 1), "1 KB");
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Format, FileNamesFromURLs) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://host/dir/a.jpg?x=1", "a.jpg"},
        {"http://host/get?filename=b.png&x=1", "b.png"},
        {"http://host/get?name=c:d", "c_d"},
        {"http://host/get?id=3;NAME=e.gif;x", "e.gif"},
        {"http://host/get?name=f.txt;v=2", "f.txt"},
        {"http://host/p/q|r*s\"t", "q_r_s_t"},
        {"http://host/dir/", ""},
        {"plain.bin", "plain.bin"},
        {"", ""},
        // Never a path: the name of a query is cut to its last segment, and "." and ".."
        // and names with a backslash give no name at all.
        {"http://host/get?name=../../etc/passwd", "passwd"},
        {"http://host/get?name=a/..", ""},
        {"http://host/get?name=..", ""},
        {"http://host/dir/..", ""},
        {"http://host/dir/.", ""},
        {"http://host/dir/..?x=1", ""},
        {"http://host/get?name=a\\..\\b", ""},
        {"http://host/a\\b.jpg", ""},
        {"http://host/dir/...", "..."},
        // An empty value gives no name, not the path before the query.
        {"http://host/dir/a.jpg?name=", ""},
        {"http://host/dir/a.jpg?name=&x=1", ""},
        {"http://host/dir/a.jpg?nam=x", "a.jpg"},
        {"http://host/dir/a.jpg?=x", "a.jpg"},
    };
    for (const Case& c : cases) {
        NqString out("junk");
        NqFormatString::FileNameFromUrl(&out, c.url);
        EXPECT_STREQ(out.text(), c.name) << c.url;
    }
    NqString out("junk");
    NqFormatString::FileNameFromUrl(&out, nullptr);
    EXPECT_STREQ(out.text(), "");
}

std::string subst(const char* text, char letter, const char* value) {
    NqString s(text);
    NqFormatString::Substitute(&s, letter, value);
    return s.text();
}

TEST_F(Format, PlaceholderSections) {
    const char* items = "%[n>1?%n items]%[n==1?one item]";
    struct Case {
        const char* text;
        const char* value;
        const char* result;
    } cases[] = {
        {items, "3", "3 items"},
        {items, "1", "one item"},
        {items, nullptr, ""},
        {"%[n~?(%n)]", "", ""},
        {"%[n~?(%n)]", "7", "(7)"},
        {"%[n!?none]%[n~?some]", nullptr, "none"},
        {"%[n!?none]%[n~?some]", "x", "some"},
        {"a%[n<2?b]c", "1", "abc"},
        {"a%[n<2?b]c", "2", "ac"},
        {"a%[n<=2?b]c", "2", "abc"},
        {"a%[n>=2?b]c", "1", "ac"},
        {"a%[n!=2?b]c", "3", "abc"},
        {"a%[n!=2?b]c", "2", "ac"},
        {"%[n>0?[%n]]!", "4", "[4]!"},                 // brackets inside are matched by depth
        {"%[n>0?x%[n>5?big]y]", "9", "xbigy"},         // nested sections
        {"%[n>0?x%[n>5?big]y]", "2", "xy"},
        {"%[n>0?x%[n>5?big]y]", "0", ""},
        {"%m and %n", "5", "%m and 5"},                // other letters stay
        {"%n%n", "%n", "%n%n"},                        // the value is not searched again
        {"%n", nullptr, ""},
        {"100%", "1", "100%"},
        // Faulty sections never read past the text: an unmatched one runs to the end, one
        // without "?" is left out and the rest copied.
        {"a%[n>1?b", "5", "ab"},
        {"a%[n>1?b", "0", "a"},
        {"a%[n>1b]c", "5", "ac"},
        {"a%[n", "5", "a"},
        {"a%[n?", "5", "a"},
        {"%[n", nullptr, ""},
        {"x%[n]y", "1", "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + (c.value ? c.value : "nil"));
        EXPECT_EQ(subst(c.text, 'n', c.value), c.result);
    }
    new_asserts();
}

TEST_F(Format, SchemesAndDates) {
    struct Case {
        const char* url;
        const char* rest;
    } cases[] = {{"http:x/y", "x/y"}, {"noscheme", "noscheme"}, {"a:b:c", "b:c"}, {"", ""}};
    for (const Case& c : cases) {
        NqString out;
        NqFormatString::StripScheme(&out, c.url);
        EXPECT_STREQ(out.text(), c.rest) << c.url;
    }
    NqString out;
    uint32_t before = DevAssertCount();
    NqFormatString::StripScheme(&out, "http://host/x");
    EXPECT_STREQ(out.text(), "//host/x");
    EXPECT_EQ(DevAssertCount(), before + 1) << "an authority after the scheme is reported";
    new_asserts();

    NqConfigAdminStart();
    // 2001-09-09 01:46:40 UTC.
    const uint32_t t = 1000000000u;
    NqFormatString::FormatDate(&out, t, "%Y-%m-%d %H:%M:%S", false);
    EXPECT_STREQ(out.text(), "2001-09-09 01:46:40");
    NqFormatString::FormatDate(&out, t, nullptr, false);
    EXPECT_STREQ(out.text(), "09/09/01 01:46") << "the built-in default";
    ASSERT_TRUE(NqConfigSetString("phone:date.format", "%d.%m.%Y"));
    NqFormatString::FormatDate(&out, t, "", false);
    EXPECT_STREQ(out.text(), "09.09.2001") << "the setting before the default";
    NqFormatString::FormatDate(&out, t, "%H", false);
    EXPECT_STREQ(out.text(), "01") << "a given format before the setting";
    // A long result is cut to 63 bytes rather than lost.
    std::string longFormat(40, 'x');
    longFormat += "%Y%Y%Y%Y%Y%Y%Y%Y";
    NqFormatString::FormatDate(&out, t, longFormat.c_str(), false);
    EXPECT_EQ(out.length(), NqFormatString::kMaxDate);
    EXPECT_EQ(std::string(out.text()), (std::string(40, 'x') + "200120012001200120012001").substr(0, 63));
    NqConfigAdminStop();
}

} // namespace
