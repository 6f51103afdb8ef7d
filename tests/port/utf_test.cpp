// UTF-8 and UTF-16 conversions, the UTF-16 string functions and dotted-quad addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/port/lib/utf.h"

namespace {

TEST(Utf8, DecodesWellFormedAndRejectsMalformed) {
    struct {
        const char* bytes;
        u16 unit;
        int length;
    } cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xED\xA0\x80", 0xD800, 3}, // a surrogate unit passes through as a unit
        {"\xA9", 0x80, 1},           // lone continuation byte
        {"\x80\x80", 0x80, 1},
        {"\xC0\x80", 0x80, 1}, // overlong forms
        {"\xC1\xBF", 0x80, 1},
        {"\xE0\x80\x80", 0x80, 1},
        {"\xE0\x9F\xBF", 0x80, 1},
        {"\xC3", 0x80, 1}, // truncated before the end of the string
        {"\xE2\x82", 0x80, 1},
        {"\xC3\x41", 0x80, 1}, // continuation missing
        {"\xE2\x41\xAC", 0x80, 1},
        {"\xF0\x9F\x98\x80", 0x80, 1}, // four-byte forms are outside the 16-bit range
        {"\xFF", 0x80, 1},
    };
    for (auto c : cases) {
        u16 unit = 0;
        EXPECT_EQ(utf8_decode_char(&unit, reinterpret_cast<const u8*>(c.bytes)), c.length)
            << c.bytes;
        EXPECT_EQ(unit, c.unit) << c.bytes;
    }
}

TEST(Utf8, EveryUnitRoundTrips) {
    for (u32 u = 0; u < 0x10000; u++) {
        u8 bytes[4] = {};
        int n = utf16_encode_char(bytes, u16(u));
        ASSERT_EQ(n, utf8_unit_length(u16(u)));
        ASSERT_TRUE(utf8_sequence_complete(bytes, u32(n)));
        if (n > 1) {
            ASSERT_FALSE(utf8_sequence_complete(bytes, u32(n - 1)));
        }
        u16 back;
        ASSERT_EQ(utf8_decode_char(&back, bytes), u == 0 ? 1 : n);
        ASSERT_EQ(back, u);
    }
}

TEST(Utf8, SequenceCompleteness) {
    struct {
        const char* bytes;
        u32 available;
        bool complete;
    } cases[] = {{"", 0, false},        {"a", 1, true},         {"\xC3", 1, false},
                 {"\xC3\xA9", 2, true}, {"\xE2\x82", 2, false}, {"\xE2\x41", 2, true},
                 {"\xA9", 1, true},     {"\xF0\x9F", 1, true}};
    for (auto c : cases)
        EXPECT_EQ(utf8_sequence_complete(reinterpret_cast<const u8*>(c.bytes), c.available),
                  c.complete)
            << c.bytes;
}

TEST(Utf8, StringConversions) {
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xA9z"; // a, e-acute, euro, bad byte, z
    EXPECT_EQ(utf8_unit_count(text), 5u);
    EXPECT_EQ(utf8_unit_count(""), 0u);
    u16 out[8];
    EXPECT_EQ(utf8_to_wstr(out, 8, text), 5u);
    const u16 want[] = {'a', 0xE9, 0x20AC, 0x80, 'z', 0};
    EXPECT_EQ(memcmp(out, want, sizeof want), 0);
    EXPECT_EQ(utf8_units_length(out, 5), 1u + 2 + 3 + 2 + 1);
    // Output limits: out_units - 1 units and a zero.
    u16 small[3] = {7, 7, 7};
    EXPECT_EQ(utf8_to_wstr(small, 3, text), 2u);
    EXPECT_EQ(small[2], 0);
    EXPECT_EQ(utf8_to_wstr(small, 1, text), 0u);
    EXPECT_EQ(small[0], 0);
    small[0] = 7;
    EXPECT_EQ(utf8_to_wstr(small, 0, text), 0u);
    EXPECT_EQ(small[0], 7);
}

TEST(Utf8, EncodingNeverWritesPartialSequences) {
    const u16 units[] = {'a', 0x20AC, 'b'};
    struct {
        u32 room;
        bool terminated;
        const char* written;
    } cases[] = {{6, true,
                  "a\xE2\x82\xAC"
                  "b"},
                 {5, false,
                  "a\xE2\x82\xAC"
                  "b"},
                 {4, false, "a\xE2\x82\xAC"},
                 {3, false, "a"},
                 {1, false, "a"},
                 {0, false, ""}};
    for (auto c : cases) {
        u8 out[8];
        memset(out, '#', sizeof out);
        EXPECT_EQ(wstr_to_utf8(out, c.room, units, 3), c.terminated) << c.room;
        size_t n = strlen(c.written);
        EXPECT_EQ(memcmp(out, c.written, n), 0) << c.room;
        EXPECT_EQ(out[n], c.terminated ? 0 : '#') << c.room;
    }
}

TEST(Wstr, SearchAndCompare) {
    const u16 s[] = {'a', 'b', 'c', 'b', 0};
    const u16 empty[] = {0};
    EXPECT_EQ(wstrlen(s), 4u);
    EXPECT_EQ(wstrlen(empty), 0u);
    EXPECT_EQ(wstrchr(s, 'b'), s + 1);
    EXPECT_EQ(wstrchr(s, 'z'), nullptr);
    EXPECT_EQ(wstrchr(s, 0), s + 4);
    EXPECT_EQ(wstrrchr(s, 'b'), s + 3);
    EXPECT_EQ(wstrrchr(s, 'z'), nullptr);
    EXPECT_EQ(wstr_rfind_char(s, 'b', 3), s + 1);
    EXPECT_EQ(wstr_rfind_char(s, 'b', 4), s + 3);
    EXPECT_EQ(wstr_rfind_char(s, 'c', 2), nullptr);
    EXPECT_EQ(wstr_rfind_char(s, 'a', 0), nullptr);
    const u16 abd[] = {'a', 'b', 'd', 0}, ab[] = {'a', 'b', 0}, hi[] = {0xFFFF, 0};
    EXPECT_EQ(wstrcmp(s, s), 0);
    EXPECT_EQ(wstrcmp(s, abd), 'c' - 'd');
    EXPECT_EQ(wstrcmp(ab, s), -int('c')); // a ends first: minus b's next unit
    EXPECT_EQ(wstrcmp(s, ab), int('c'));
    EXPECT_GT(wstrcmp(hi, s), 0); // units compare unsigned
    EXPECT_EQ(wstrncmp(s, abd, 2), 0);
    EXPECT_EQ(wstrncmp(s, abd, 3), 'c' - 'd');
    EXPECT_EQ(wstrncmp(ab, s, 3), -int('c'));
    EXPECT_EQ(wstrncmp(ab, ab, 10), 0);
    EXPECT_EQ(wstrncmp(s, abd, 0), 0);
}

TEST(DottedQuad, ParsesExactlyFourNumbersBelow256) {
    struct {
        const char* text;
        int length; // -1: the whole string
        int ok;
        u32 address;
    } cases[] = {
        {"1.2.3.4", -1, 1, 0x01020304},
        {"255.255.255.255", -1, 1, 0xFFFFFFFF},
        {"0.0.0.0", -1, 1, 0},
        {"192.168.001.010", -1, 1, 0xC0A8010A},
        {"10.0.0.1junk", 8, 1, 0x0A000001},
        {"256.1.1.1", -1, 0, 0},
        {"1.2.3.256", -1, 0, 0},
        {"1.2.3", -1, 0, 0},
        {"1.2.3.4.5", -1, 0, 0},
        {"1..2.3", -1, 0, 0},
        {".1.2.3", -1, 0, 0},
        {"1.2.3.", -1, 0, 0},
        {"1.2.3.4 ", -1, 0, 0},
        {"-1.2.3.4", -1, 0, 0},
        {"a.b.c.d", -1, 0, 0},
        {"", -1, 0, 0},
        {"1.2.3.99999999999", -1, 0, 0},
        {"1.2.3.4", 5, 0, 0},
    };
    for (auto c : cases) {
        u32 address = 0xDEADBEEF;
        u32 length = c.length < 0 ? u32(strlen(c.text)) : u32(c.length);
        EXPECT_EQ(parse_dotted_quad(c.text, length, &address), c.ok) << c.text;
        EXPECT_EQ(address, c.ok ? c.address : 0xDEADBEEF) << c.text;
    }
}

} // namespace
