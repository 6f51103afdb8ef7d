// The print engine: agreement with the C library where both define the result, the system's own
// conversions and truncation, and installed verbs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "ruda/port/print/print.h"

namespace {

template <typename... A> std::string kfmt(const char* format, A... args) {
    char buf[512];
    ksnprintf(buf, sizeof buf, format, args...);
    return buf;
}

template <typename... A> std::string hostfmt(const char* format, A... args) {
    char buf[512];
    snprintf(buf, sizeof buf, format, args...);
    return buf;
}

template <typename T> struct HostCase {
    const char* format;
    T value;
};

template <typename T> void expect_agreement(std::initializer_list<HostCase<T>> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(kfmt(c.format, c.value), hostfmt(c.format, c.value)) << c.format;
}

TEST(Format, AgreesWithTheCLibraryOnIntegers) {
    expect_agreement<int>({{"%d", 0},       {"%d", -7},       {"%5d", 42},    {"%-5d|", 42},
                           {"%05d", 42},    {"%05d", -42},    {"%+d", 5},     {"%+d", -5},
                           {"%#x", 255},    {"%x", 0xbeef},   {"%X", 0xbeef}, {"%o", 8},
                           {"%#o", 8},      {"%.5d", 42},     {"%8.3d", -42}, {"%-8.3d|", 42},
                           {"%d", INT_MIN}, {"%d", INT_MAX},  {"%.0d", 0},    {"%hd", 70000},
                           {"%hd", -2},     {"[%3d]", 12345}, {"%x", 0},      {"%-05d|", 7},
                           {"%#.0o", 0},    {"%#.5o", 8},     {"%#o", 0}});
    expect_agreement<long long>({{"%lld", 1LL << 40},
                                 {"%lld", LLONG_MIN},
                                 {"%lld", LLONG_MAX},
                                 {"%20lld", -123456789012LL},
                                 {"%-20lld|", 99LL}});
    expect_agreement<long>({{"%ld", -5L}, {"%lx", 0x7fffffffL}});
    expect_agreement<int>({{"%c", 'A'}, {"%3c", 'A'}, {"%-3c|", 'A'}});
}

TEST(Format, AgreesWithTheCLibraryOnStrings) {
    expect_agreement<const char*>({{"%s", "abc"},
                                   {"%.3s", "abcdef"},
                                   {"%10s", "hi"},
                                   {"%-10s|", "hi"},
                                   {"%5.1s", "xyz"},
                                   {"%.0s|", "xyz"},
                                   {"%s", ""},
                                   {"100%% %s", "done"}});
    EXPECT_EQ(kfmt("%*d|%-*d|", 6, 42, 4, 7), hostfmt("%*d|%-*d|", 6, 42, 4, 7));
    EXPECT_EQ(kfmt("%*d|", -4, 7), hostfmt("%*d|", -4, 7));
    EXPECT_EQ(kfmt("%.*s|", 2, "abc"), hostfmt("%.*s|", 2, "abc"));
    EXPECT_EQ(kfmt("%.*s|", -1, "abc"), hostfmt("%.*s|", -1, "abc"));
}

// Conversions where this engine has its own rules.
TEST(Format, SystemConversions) {
    static const char16_t wide[] = u"h\u00e9!";
    struct Case {
        std::string got, want;
    } cases[] = {
        {kfmt("%x", -1), "-1"},  // hexadecimal is signed unless 'u'
        {kfmt("%u|", 5), "*|*"}, // 'u' is a flag: "%ud" is the unsigned conversion
        {kfmt("%ud", -1), "4294967295"},
        {kfmt("%hud", 0x1fffe), "65534"},
        {kfmt("%llud", -1LL), "18446744073709551615"},
        {kfmt("%ux", 0xffffffffu), "ffffffff"},
        {kfmt("%#ux", 0x80f00080u), "0x80f00080"},
        {kfmt("%#x", 0), "0x0"},
        {kfmt("%#X", 0xab), "0XAB"},
        {kfmt("%p", reinterpret_cast<void*>(0x1234)), "0x00001234"},
        {kfmt("%p", static_cast<void*>(nullptr)), "0x00000000"},
        {kfmt("%b", 5), "101"},
        {kfmt("%#b", 5), "0b101"},
        {kfmt("%08b", 5), "00000101"},
        {kfmt("%B", 66), "10"},
        {kfmt("%s", static_cast<const char*>(nullptr)), "<null>"},
        {kfmt("%ls", static_cast<const char16_t*>(nullptr)), "<null>"},
        {kfmt("%ls", wide), "h\xe9!"},
        {kfmt("%.2ls|", wide), "h\xe9|"},
        {kfmt("%#s", "a\x01z"), "\"a\\001z\""},
        {kfmt("%#s", "\xff"), "\"\\377\""},
        {kfmt("%C", 'q'), "q"},
        {kfmt("%C", 0x01), " "},
        {kfmt("%0C", 0x7f), "."},
        {kfmt("%#c", 'x'), "'x'"},
        {kfmt("%k"), "*k*"},
        {kfmt("% d", 5), "* *d"},
        {kfmt("abc%"), "abc"},
        {kfmt("%hx", 0x12345), "2345"},
        {kfmt("%lhd", 0x18000), "-32768"},
        {kfmt("%llx|%d", 0x123456789abcdefULL, 7), "123456789abcdef|7"},
        {kfmt("%6.6d", 5000), "005000"},
        {kfmt("%-6s|%6s", "ab", "cd"), "ab    |    cd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, TruncatesWithinTheBuffer) {
    char buf[16];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(ksnprintf(buf, 5, "%s", "0123456789"), 4);
    EXPECT_STREQ(buf, "0123");
    EXPECT_EQ(buf[5], '#');
    EXPECT_EQ(ksnprintf(buf, 1, "abc"), 0);
    EXPECT_STREQ(buf, "");
    buf[0] = '#';
    EXPECT_EQ(ksnprintf(buf, 0, "abc"), 0);
    EXPECT_EQ(ksnprintf(buf, -3, "abc"), 0);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(ksnprintf(nullptr, 0, "abc"), 0);
    // Widths, precisions and escapes far beyond the buffer stop at its end.
    const char* huge[] = {
        "%100000d",  "%2147483647d", "%99999999999999999999d", "%.2147483647d", "%-100000d|",
        "%0100000x", "%*d"};
    for (const char* f : huge) {
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(ksnprintf(buf, 9, f, 2147483647, 7), 8) << f;
        EXPECT_EQ(buf[8], 0) << f;
        EXPECT_EQ(buf[9], '#') << f;
    }
    EXPECT_EQ(ksnprintf(buf, 9, "%99999999999999999999s", "x"), 8);
    EXPECT_EQ(ksnprintf(buf, 9, "%-2147483647s|", "x"), 8);
    EXPECT_STREQ(buf, "x       ");
    // An escape is written whole or not at all.
    EXPECT_EQ(ksnprintf(buf, 5, "%#s", "ab\x01"), 3);
    EXPECT_STREQ(buf, "\"ab");
    EXPECT_EQ(ksnprintf(buf, 6, "%#s", "a\x02"), 2);
    EXPECT_STREQ(buf, "\"a");
    EXPECT_EQ(ksnprintf(buf, 7, "%#s", "a\x02"), 6);
    EXPECT_STREQ(buf, "\"a\\002");
}

// A verb with a 64-bit argument, as the kernel-time conversion has.
int verb_ticks(va_list* args, FmtState* st, u32, const FmtTable*) {
    char text[32];
    ksnprintf(text, sizeof text, "t%lld", va_arg(*args, long long));
    fmt_string(text, st);
    return 0;
}

// A verb that is a flag: it asks for the alternate form and lets the engine read on.
int verb_alternate(va_list*, FmtState*, u32, const FmtTable*) {
    return -int(FMT_ALT);
}

int verb_entry(va_list*, FmtState* st, u32 entry, const FmtTable* table) {
    char text[32];
    ksnprintf(text, sizeof text, "%ud:%ud", entry, table->index[st->verb]);
    fmt_string(text, st);
    return 0;
}

int verb_first(va_list*, FmtState* st, u32, const FmtTable*) {
    fmt_string("first", st);
    return 0;
}

TEST(Format, InstalledVerbs) {
    ASSERT_EQ(fmt_install_verb('Q', verb_ticks), 0);
    EXPECT_EQ(kfmt("%Q|%d", 6500000LL, 9), "t6500000|9");
    EXPECT_EQ(kfmt("%-10Q|", -1LL), "t-1       |");
    EXPECT_EQ(kfmt("%8Q", 5LL), "      t5");
    ASSERT_EQ(fmt_install_verb('w', verb_alternate), 0);
    EXPECT_EQ(kfmt("%wx", 255), "0xff");
    EXPECT_EQ(kfmt("%wws", "q"), "\"q\"");
    // Installing a verb again takes a new entry; the latest wins.
    ASSERT_EQ(fmt_install_verb('E', verb_first), 0);
    ASSERT_EQ(fmt_install_verb('E', verb_entry), 0);
    EXPECT_EQ(kfmt("%E"), "9:9");
    // Bad installations change nothing.
    EXPECT_EQ(fmt_install_verb(512, verb_first), -1);
    EXPECT_EQ(fmt_install_verb(0xFFFFFFFFu, verb_first), -1);
    EXPECT_EQ(fmt_install_verb('N', nullptr), -1);
    EXPECT_EQ(kfmt("%N"), "*N*");
    // Verbs 256 to 511 are accepted though an 8-bit format never names them.
    EXPECT_EQ(fmt_install_verb(300, verb_first), 0);
    // Entries run out after 40 in all (6 built in).
    int installed = 0;
    while (fmt_install_verb('Z', verb_first) == 0)
        installed++;
    EXPECT_EQ(installed, 40 - 6 - 5);
    EXPECT_EQ(fmt_install_verb('Y', verb_first), -1);
    EXPECT_EQ(kfmt("%Y"), "*Y*");
    EXPECT_EQ(kfmt("%Z %d", 3), "first 3");
}

} // namespace

namespace {

// Random conversions from the part of the grammar where this engine and the C library agree:
// any flags, widths and precisions on signed decimals; non-negative values for the other bases
// (hexadecimal is signed here) with '#' only on non-zero hexadecimal; strings without '#' or '0'.
TEST(Format, RandomConversionsAgreeWithTheCLibrary) {
    std::mt19937 rng(110);
    auto pick = [&](const char* set) { return set[rng() % strlen(set)]; };
    for (int i = 0; i < 20000; i++) {
        char verb = pick("dddxXoscu");
        std::string f = "[%";
        for (int k = rng() % 4; k > 0; k--) {
            char flag = pick(verb == 's' || verb == 'c' ? "-" : "-+#0");
            if (flag == '+' && verb != 'd' && verb != 'u') continue;
            if (flag == '#' && verb == 'd') continue;
            f += flag;
        }
        if (rng() % 2) f += std::to_string(1 + rng() % 20);
        if (verb != 'c' && rng() % 2) f += "." + std::to_string(rng() % 12);
        int value = int(rng());
        if (verb != 'd' && verb != 'u') value &= 0x7FFFFFFF;
        if (f.find('#') != std::string::npos && value == 0) value = 1;
        f += verb == 'u' ? "ud" : std::string(1, verb);
        f += "]";
        std::string host_format = verb == 'u' ? f.substr(0, f.size() - 2) + "]" : f;
        std::string got;
        std::string want;
        if (verb == 's') {
            const char* text = rng() % 2 ? "short" : "a longer piece of text";
            got = kfmt(f.c_str(), text);
            want = hostfmt(host_format.c_str(), text);
        } else if (verb == 'c') {
            got = kfmt(f.c_str(), 'a' + value % 26);
            want = hostfmt(host_format.c_str(), 'a' + value % 26);
        } else {
            got = kfmt(f.c_str(), value);
            want = hostfmt(host_format.c_str(), value);
        }
        ASSERT_EQ(got, want) << f << " value " << value;
    }
}

} // namespace
