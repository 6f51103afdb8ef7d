// Modified UTF-8 and the small helpers of the VM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jvm/runtime/util/utf8.h"
#include "ruda/port/mem/heap.h"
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
    } cases[] = {{1, ""},
                 {2, "a"},
                 {4, "a"},
                 {5, "a\xe2\x82\xac"},
                 {6, "a\xe2\x82\xac"
                     "b"}};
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
    } cases[] = {{"\x80", 0x80, 1},
                 {"\xbf", 0x80, 1},
                 {"\xf0\x80", 0x80, 1},
                 {"\xc2"
                  "A",
                  0x80, 1},
                 {"\xe2\x82"
                  "A",
                  0x80, 2},
                 {"\xe2\x82\xac", 0x20AC, 3}};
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
    for (u32 m : missing)
        EXPECT_EQ(vm_bsearch(&m, keys, 5, 4, compare_u32), nullptr);
    EXPECT_EQ(vm_bsearch(&keys[0], keys, 0, 4, compare_u32), nullptr);
}

} // namespace

#include "jvm/runtime/util/jninames.h"

namespace {

TEST(JniNames, ShortAndLongForms) {
    struct Case {
        const char *cls, *method, *signature, *short_name, *long_name;
    } cases[] = {
        {"java/lang/Object", "hashCode", "()I", "Java_java_lang_Object_hashCode",
         "Java_java_lang_Object_hashCode__"},
        {"p/q/C", "my_f", "(ILjava/lang/String;[J)V", "Java_p_q_C_my_1f",
         "Java_p_q_C_my_1f__ILjava_lang_String_2_3J"},
        {"a/\xc3\xa9t\xc3\xa9", "x$y", "(C)V", "Java_a__000e9t_000e9_x_00024y",
         "Java_a__000e9t_000e9_x_00024y__C"},
    };
    char buffer[96];
    for (const Case& c : cases) {
        EXPECT_EQ(util_jniShortName(c.cls, c.method, buffer, sizeof buffer),
                  s32(strlen(c.short_name)));
        EXPECT_STREQ(buffer, c.short_name);
        EXPECT_EQ(util_jniLongName(c.cls, c.method, c.signature, buffer, sizeof buffer),
                  s32(strlen(c.long_name)));
        EXPECT_STREQ(buffer, c.long_name);
    }
    // too small, or no argument list: -1 and an empty name
    char small[10];
    EXPECT_EQ(util_jniShortName("java/lang/Object", "hashCode", small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(util_jniLongName("a/B", "m", "I", buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
    char exact[8]; // "Java_a_m" is 8 bytes: needs 9 with the NUL
    EXPECT_EQ(util_jniShortName("a", "m", exact, sizeof exact), -1);
    char fits[9];
    EXPECT_EQ(util_jniShortName("a", "m", fits, sizeof fits), 8);
}

} // namespace
