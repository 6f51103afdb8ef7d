// Modified UTF-8 and the small helpers of the VM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jvm/runtime/util/utf8.h"
#include "ruda/port/heap.h"
#include "sim/sim.h"

namespace {

TEST(ModifiedUtf8, EncodeLengthAndRoundTrip) {
    sim::host_init();
    struct Case {
        std::u16string chars;
        std::string bytes;
    } cases[] = {
        {u"", ""},
        {u"Aa", "Aa"},
        {std::u16string(1, u'\0'), "\xc0\x80"},
        {u"\u007f\u0080", "\x7f\xc2\x80"},
        {u"\u07ff\u0800", "\xdf\xbf\xe0\xa0\x80"},
        {u"\uffff", "\xef\xbf\xbf"},
    };
    for (const Case& c : cases) {
        const u16* chars = reinterpret_cast<const u16*>(c.chars.data());
        u32 n = u32(c.chars.size());
        EXPECT_EQ(vm_utf8Length(chars, n), c.bytes.size() + 1);
        char* heap = vm_charsToUtf8(chars, n, nullptr, 0);
        ASSERT_NE(heap, nullptr);
        EXPECT_EQ(std::string(heap), c.bytes);
        EXPECT_EQ(vm_utf8CharCount(heap), c.bytes.empty() ? 0u : n);
        u16 back[8];
        u32 count = 99;
        vm_utf8ToChars(heap, back, 8, &count);
        if (!c.bytes.empty() || n == 0) {
            EXPECT_EQ(count, n);
            EXPECT_EQ(memcmp(back, chars, n * 2), 0);
        }
        efree(heap);
    }
}

TEST(ModifiedUtf8, EncodingStopsBeforeACharThatDoesNotFit) {
    const u16 chars[] = {'a', 0x20AC, 'b'};
    char buffer[8];
    struct Case {
        u32 size;
        const char* text;
    } cases[] = {{1, ""}, {2, "a"}, {4, "a"}, {5, "a\xe2\x82\xac"}, {6, "a\xe2\x82\xac" "b"}};
    for (const Case& c : cases) {
        memset(buffer, 'x', sizeof buffer);
        vm_charsToUtf8(chars, 3, buffer, c.size);
        EXPECT_STREQ(buffer, c.text) << c.size;
    }
}

TEST(ModifiedUtf8, DecodeMalformedAndCountPastCapacity) {
    struct Case {
        const char* bytes;
        u16 ch;
        int advance;
    } cases[] = {{"\x80", 0x80, 1}, {"\xbf", 0x80, 1}, {"\xf0\x80", 0x80, 1},
                 {"\xc2" "A", 0x80, 1}, {"\xe2\x82" "A", 0x80, 2}, {"\xe2\x82\xac", 0x20AC, 3}};
    for (const Case& c : cases) {
        const char* p = c.bytes;
        EXPECT_EQ(vm_utf8Decode(&p), c.ch) << c.bytes;
        EXPECT_EQ(p - c.bytes, c.advance) << c.bytes;
    }
    u16 small[2] = {0, 0};
    u32 count = 0;
    vm_utf8ToChars("abcd", small, 2, &count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(small[0], 'a');
    EXPECT_EQ(small[1], 'b');
}

TEST(VmHelpers, SlashesToDotsAndAlnum) {
    char buffer[8];
    vm_slashesToDots("java/lang/Object", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "java.la");
    vm_slashesToDots("a/b", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "a.b");
    EXPECT_TRUE(vm_isAlnumAscii('z'));
    EXPECT_TRUE(vm_isAlnumAscii('0'));
    EXPECT_FALSE(vm_isAlnumAscii('_'));
    EXPECT_FALSE(vm_isAlnumAscii(0xE9));
}

int compare_u32(const void* key, const void* element) {
    u32 a = *static_cast<const u32*>(key), b = *static_cast<const u32*>(element);
    return a < b ? -1 : a > b ? 1 : 0;
}

TEST(VmHelpers, BinarySearchWithUnsignedKeys) {
    const u32 keys[] = {1, 5, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (u32 i = 0; i < 5; i++) {
        for (u32 n = i + 1; n <= 5; n++)
            EXPECT_EQ(vm_bsearch(&keys[i], keys, n, 4, compare_u32), &keys[i]) << i << " " << n;
    }
    const u32 missing[] = {0, 2, 0x80000001};
    for (u32 m : missing) EXPECT_EQ(vm_bsearch(&m, keys, 5, 4, compare_u32), nullptr);
    EXPECT_EQ(vm_bsearch(&keys[0], keys, 0, 4, compare_u32), nullptr);
}

}  // namespace
