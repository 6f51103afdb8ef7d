// The engine's formatter beside glibc's snprintf: a generated table of the standard conversions
// with every flag, width and precision mix, in buffers large and too small, gives the same text
// and count (the count of what was stored: the engine stops at a full buffer). Where the engine
// differs from the C library on purpose, its own table says so, beside its own conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/util/strutil.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

class Format : public Suite {};

int32_t g_cases;

// Formats with both and compares, for a buffer of 64 bytes and two too small.
template <typename... A> void same_as_snprintf(const std::string& format, A... args) {
    for (int32_t size : {64, 5, 1}) {
        char want[64], got[64];
        memset(want, 'W', sizeof want);
        memset(got, 'G', sizeof got);
        int wanted = snprintf(want, size_t(size), format.c_str(), args...);
        int32_t n = StrFormat(got, size, format.c_str(), args...);
        ASSERT_STREQ(got, want) << '"' << format << "\" size " << size;
        ASSERT_EQ(n, wanted < size - 1 ? wanted : size - 1) << '"' << format << "\" size " << size;
        g_cases++;
    }
}

struct Field {
    const char* text;
    bool star;  // "*": an argument
    int value;  // the argument
    bool given; // a precision was written
    int digits; // the precision, when given
};

const Field kWidths[] = {{"", false, 0, false, 0},
                         {"1", false, 0, false, 0},
                         {"6", false, 0, false, 0},
                         {"*", true, 7, false, 0},
                         {"*", true, -7, false, 0}};
const Field kPrecisions[] = {{"", false, 0, false, 0},  {".", false, 0, true, 0},
                             {".0", false, 0, true, 0}, {".1", false, 0, true, 1},
                             {".3", false, 0, true, 3}, {".12", false, 0, true, 12},
                             {".*", true, 4, true, 4}};

std::string flags_of(int bits) {
    std::string f;
    const char* all = "-+ #0";
    for (int i = 0; i < 5; i++)
        if (bits & (1 << i)) f += all[i];
    return f;
}

// Calls f with the width and precision arguments the fields ask for, then the value.
template <typename V>
void with_fields(const std::string& format, const Field& w, const Field& p, V value) {
    if (w.star && p.star)
        same_as_snprintf(format, w.value, p.value, value);
    else if (w.star)
        same_as_snprintf(format, w.value, value);
    else if (p.star)
        same_as_snprintf(format, p.value, value);
    else
        same_as_snprintf(format, value);
}

TEST_F(Format, StandardConversionsAsTheCLibrary) {
    g_cases = 0;
    const int ints[] = {0, 1, -1, 42, -42, 123456, INT_MAX, INT_MIN};
    const unsigned uints[] = {0, 1, 8, 255, 4096, 0x80000000u, 0xFFFFFFFFu};
    const long longs[] = {0, -1, 1234567890123L, -1234567890123L, LONG_MIN, LONG_MAX};
    const char* texts[] = {"", "a", "hello", "hello world, a longer text"};
    for (int bits = 0; bits < 32; bits++) {
        std::string flags = flags_of(bits);
        bool alt = bits & 8, zero = bits & 16;
        for (const Field& w : kWidths)
            for (const Field& p : kPrecisions) {
                std::string spec = "<%" + flags + w.text + p.text;
                // Integers. The engine writes "0" for a zero with precision 0, keeps the "0"
                // flag beside a precision, and writes the alternate prefix for zero (its own
                // table below): those mixes are left out here.
                for (const char* length : {"", "l", "h"})
                    for (char conv : {'d', 'i', 'u', 'o', 'x', 'X'}) {
                        if (zero && p.given) continue;
                        if (alt && conv == 'o' && p.given) continue;
                        std::string format = spec + length + conv + ">";
                        bool isSigned = conv == 'd' || conv == 'i';
                        bool isLong = *length == 'l', isShort = *length == 'h';
                        if (*length == 'h' && (w.star || p.star))
                            continue; // fewer, still all flags
                        auto skip = [&](bool isZero) {
                            return isZero && ((p.given && p.digits == 0) ||
                                              (alt && conv != 'd' && conv != 'i' && conv != 'u'));
                        };
                        if (isLong) {
                            for (long v : longs)
                                if (!skip(v == 0))
                                    isSigned ? with_fields(format, w, p, v)
                                             : with_fields(format, w, p, (unsigned long)v);
                        } else if (isSigned) {
                            for (int v : ints)
                                if (!skip(isShort ? int16_t(v) == 0 : v == 0))
                                    with_fields(format, w, p, v);
                        } else {
                            for (unsigned v : uints)
                                if (!skip(isShort ? uint16_t(v) == 0 : v == 0))
                                    with_fields(format, w, p, v);
                        }
                    }
                // Characters and texts (the "0" flag pads them with blanks here).
                if (zero) continue;
                if (!p.given) {
                    with_fields(spec + "c>", w, p, int('a'));
                    with_fields(spec + "c>", w, p, int('~'));
                }
                for (const char* t : texts)
                    with_fields(spec + "s>", w, p, t);
            }
    }
    EXPECT_GT(g_cases, 100000);
}

// A fetcher of argument words for StrVFormat itself (no option of StrFormat's).
std::string format_words(uint32_t options, const char* format, std::vector<uint64_t> words,
                         int32_t* count = nullptr) {
    struct State {
        std::vector<uint64_t>* words;
        size_t next;
    } state{&words, 0};
    char out[512];
    int32_t n = StrVFormat(
        out, int32_t(sizeof out), format, options,
        [](int32_t, void* s) -> uint64_t {
            State* st = static_cast<State*>(s);
            return st->next < st->words->size() ? (*st->words)[st->next++] : 0;
        },
        &state, nullptr, nullptr);
    if (count) *count = n;
    return out;
}

uint64_t w(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

std::string dump_line(const std::string& bytes) {
    std::string line = "\n";
    char hex[4];
    for (unsigned char b : bytes) {
        snprintf(hex, sizeof hex, "%02X ", b);
        line += hex;
    }
    line.resize(53, ' ');
    for (unsigned char b : bytes)
        line += (b >= 32 && b <= 126) ? char(b) : '.';
    return line;
}

// The engine's own rules and conversions.
TEST_F(Format, TheEnginesOwnConversions) {
    NqMID* hello = NqMidNew(6);
    memcpy(NqMidLock(hello), "hello", 6);
    NqMidUnlock(hello);
    NqMID* bytes = NqMidNew(17);
    memcpy(NqMidLock(bytes), "0123456789abcdef\x7f", 17);
    NqMidUnlock(bytes);
    int stored = -1;
    struct Case {
        uint32_t options;
        const char* format;
        std::vector<uint64_t> words;
        std::string want;
    } cases[] = {
        {3, "%-5d|", {42}, "42   |"},
        {3, "%05d", {uint64_t(-42)}, "-0042"},
        {3, "%#x", {0}, "0x0"}, // the C library: "0"
        {3, "%#X", {0}, "0X0"},
        {3, "%.3d", {7}, "007"},
        {3, "%.0d|%.d", {0, 0}, "0|0"},   // a zero is "0" whatever the precision (C: "")
        {3, "%#o|%#o", {0, 8}, "00|010"}, // the prefix "0" also for zero
        {3, "%#.3o", {8}, "0010"},        // prefix, then the precision's digits (C: "010")
        {3, "%05.3d", {7}, "00007"},      // zero padding beside a precision (C: "  007")
        {3, "%.*s|", {uint64_t(-1), w("abc")}, "|"}, // a negative precision is 0 (C: none)
        {3,
         "%p|%P|%10p|%-4p|",
         {0x1234, 0xabc, 0xbeef, 0x12},
         "00001234|00000ABC|      beef|12  |"},
        {3, "%s", {0}, "<NULL>"},                     // the C library: "(null)"
        {2, "%m|%5m", {w(hello), w(hello)}, "%m|%m"}, // without option 1, as it stands
        {3, "%m|%-7.3m|%m|", {w(hello), w(hello), 0}, "hello|hel    ||"},
        {10, "%m|%.2m", {w("text"), w("text")}, "text|te"}, // option 8: a C string
        {3,
         "%r|%r|%r|%r|%r|%r",
         {0x18000, uint64_t(-0x18000), 0x10000, 0x4000, 1, 0x5555},
         "1.5|-1.5|1|0.25|0|0.3333"},
        {3, "%6r|%-6r|", {0x18000, 0x18000}, "   1.5|1.5   |"},
        {3,
         "%.5B",
         {w("ab\x01"
            "cd")},
         dump_line("ab\x01"
                   "cd") +
             "\n"},
        {3, "%.0B|", {w("ab")}, "\n|"},
        {3, "%M", {w(bytes)}, dump_line("0123456789abcdef") + dump_line("\x7f") + "\n"},
        {3, "%M|", {0}, "|"},
        {3, "abc%nde", {w(&stored)}, "abcde"},
        {3, "%k%%%", {}, "%k%%"},
        {3,
         "%.2s|%4s|",
         {w("\xc3\xa9\xe2\x82\xac"
            "x"),
          w("\xc3\xa9")},
         "\xc3\xa9\xe2\x82\xac|   \xc3\xa9|"}, // UTF-8 characters counted
        {3, "%+d|% d|%+ d|%+u", {5, 5, 5, 5}, "+5| 5|+5|5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_words(c.options, c.format, c.words), c.want) << c.format;
    EXPECT_EQ(stored, 3);
    // %B without a precision: the assertion, and the line feed of an empty dump.
    uint32_t before = DevAssertCount();
    EXPECT_EQ(format_words(3, "%B|", {w("ab")}), "\n|");
    EXPECT_EQ(DevAssertCount(), before + 1);
    NqMidUnref(hello);
    NqMidUnref(bytes);
}

TEST_F(Format, FullBuffersStopOrFlush) {
    char small[4];
    EXPECT_EQ(StrFormat(small, 4, "%d", 12345), 3);
    EXPECT_STREQ(small, "123");
    // A flush that takes the full buffer lets formatting go on from its start.
    std::string flushed;
    char staging[4];
    uint64_t world = reinterpret_cast<uintptr_t>("world");
    int32_t n = StrVFormat(
        staging, 4, "hello %s!", kStrFormatMidArg | kStrFormatNoNul,
        [](int32_t, void* s) -> uint64_t { return *static_cast<uint64_t*>(s); }, &world,
        [](void* out, const char* buffer, int32_t count) {
            static_cast<std::string*>(out)->append(buffer, size_t(count));
            return true;
        },
        &flushed);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(flushed + std::string(staging, size_t(n) - flushed.size()), "hello world!");
    EXPECT_EQ(flushed.size() % 3, 0u); // three characters per full buffer
    // A null buffer counts with option 2 and is an assertion without it.
    EXPECT_EQ(StrFormat(nullptr, 0, "%s-%d", "abc", 100), 7);
    uint32_t before = DevAssertCount();
    EXPECT_EQ(StrVFormat(nullptr, 10, "x", 1, StrFormatFetchArg, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(DevAssertCount(), before + 1);
}

TEST_F(Format, IntoANewHandleFromArgumentWords) {
    NqMID* name = NqMidNew(4);
    memcpy(NqMidLock(name), "abc", 4);
    NqMidUnlock(name);
    static const char kText[] = "text";
    // One word per conversion: %p and %r take theirs and give 0.
    const uint32_t words[] = {ptr_word(kText), uint32_t(-12), 'x' | 0x100,
                              ptr_word(name),  0xDEADBEEF,    0x18000};
    NqMID* out = nullptr;
    int32_t n = StrVFormatMID(&out, "%s=%d %c [%m] %p %r", words);
    std::string want = "text=-12 x [abc] 00000000 0";
    EXPECT_EQ(n, int32_t(want.size()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(NqMidGetSize(out), n + 1);
    EXPECT_EQ(std::string(static_cast<char*>(NqMidLock(out))), want);
    NqMidUnlock(out);
    NqMidUnref(out);
    NqMidUnref(name);
}

} // namespace
