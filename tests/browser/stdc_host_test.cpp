// The suite's C string and number functions, table search, task names and colours.
#include <cstring>

#include "browser/engine/framework/common/nq_stdc.h"
#include "suite_fixture.h"

namespace {

using StdcTest = Suite;

TEST_F(StdcTest, StringsCompareAsUnsignedBytes) {
    EXPECT_LT(nq_strcmp("a", "\xE9"), 0);
    EXPECT_LT(nq_memcmp("a", "\xE9", 1), 0);
    EXPECT_EQ(nq_strncmp("abcX", "abcY", 3), 0);
    EXPECT_EQ(nq_strncmp("ab", "ab", 10), 0);
    EXPECT_EQ(nq_strcasecmp("HeLLo", "hello"), 0);
    EXPECT_GT(nq_strncasecmp("HeLLp", "hello", 5), 0);
    EXPECT_EQ(nq_strncasecmp("HeLLp", "hello", 4), 0);
    const char* s = "abcabc";
    EXPECT_EQ(nq_strchr(s, 'b'), s + 1);
    EXPECT_EQ(nq_strrchr(s, 'b'), s + 4);
    EXPECT_EQ(nq_strchr(s, 0), s + 6);
    EXPECT_EQ(nq_strrchr(s, 0), s + 6);
    EXPECT_EQ(nq_strstr(s, "ca"), s + 2);
    EXPECT_EQ(nq_strstr(s, ""), s);
    EXPECT_EQ(nq_strstr(s, "cb"), nullptr);
    EXPECT_EQ(nq_strpbrk(s, "xc"), s + 2);
    EXPECT_EQ(nq_strpbrk(s, ""), nullptr);
    EXPECT_EQ(nq_strpbrk("", "a"), nullptr);
    EXPECT_EQ(nq_strnlen(s, 4), 4u);
    size_t n = 0;
    EXPECT_FALSE(nq_strnlen_terminated(s, 6, &n));
    EXPECT_EQ(n, 6u);
    EXPECT_TRUE(nq_strnlen_terminated(s, 7, &n));
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_NE(nq_strcmp(nullptr, "a"), 0);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "\"first strcmp parameter shouldn't be NULL\"&&s1");
}

TEST_F(StdcTest, CopyAppendAndMove) {
    char buf[16] = "ab";
    nq_strcat(buf, "cd");
    nq_strncat(buf, "efgh", 2);
    EXPECT_STREQ(buf, "abcdef");
    nq_strcpy(buf, "xy");
    EXPECT_STREQ(buf, "xy");
    char m[] = "123456";
    nq_memmove(m + 1, m, 4);
    EXPECT_STREQ(m, "112346");
    nq_memmove(m, m + 2, 4);
    EXPECT_STREQ(m, "234646");
    nq_memset(m, 'z', 2);
    EXPECT_EQ(m[1], 'z');
    EXPECT_EQ(nq_memchr(m, '6', 6), m + 3);
    EXPECT_EQ(nq_memchr(m, '9', 6), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
    nq_memcpy(m + 1, m, 3); // overlapping: reported, still moved correctly
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(std::memcmp(m, "zzz4", 4), 0);
}

TEST_F(StdcTest, SepYieldsEmptyTokensUnlessAskedNotTo) {
    char text[] = "a,,b";
    char* cursor = text;
    EXPECT_STREQ(nq_strsep(&cursor, ","), "a");
    EXPECT_STREQ(nq_strsep(&cursor, ","), "");
    EXPECT_STREQ(nq_strsep(&cursor, ","), "b");
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(nq_strsep(&cursor, ","), nullptr);
    char text2[] = "a,,b";
    cursor = text2;
    EXPECT_STREQ(nq_strsep_nonempty(&cursor, ","), "a");
    EXPECT_STREQ(nq_strsep_nonempty(&cursor, ","), "b");
    EXPECT_EQ(nq_strsep_nonempty(&cursor, ","), nullptr);
}

TEST_F(StdcTest, ClassesStayAscii) {
    for (int32_t c = 0x80; c < 0x100; c++) {
        EXPECT_FALSE(nq_isalpha(c) || nq_isdigit(c) || nq_isspace(c) || nq_isxdigit(c)) << c;
        EXPECT_EQ(nq_tolower(c), c);
    }
    EXPECT_TRUE(nq_isspace('\v'));
    EXPECT_FALSE(nq_is_printable(127));
    EXPECT_EQ(nq_xdigit_value('f'), 15);
    EXPECT_EQ(nq_xdigit_value('g'), -1);
    EXPECT_EQ(nq_hex_digit(11), 'B');
}

TEST_F(StdcTest, NumberConversions) {
    struct {
        const char* text;
        int32_t base;
        int32_t value;
        int32_t consumed;
    } cases[] = {
        {"  -0x1A", 0, -26, 7},
        {"99999999999", 10, 0x7FFFFFFF, 11},
        {"-99999999999", 10, INT32_MIN, 12},
        {"xyz", 10, 0, 0},
        {"0x1f", 16, 31, 4},
        {"017", 0, 15, 3},
        {"zZ", 36, 35 * 36 + 35, 2},
        {"+12a", 10, 12, 3},
        {"-2147483648", 10, INT32_MIN, 11},
        {"0x", 0, 0, 1},
    };
    for (auto& c : cases) {
        char* end = nullptr;
        EXPECT_EQ(nq_strtol(c.text, &end, c.base), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
    EXPECT_EQ(nq_strtoul("-1", nullptr, 10), 0xFFFFFFFFu);
    EXPECT_EQ(nq_strtoul("99999999999", nullptr, 10), 0xFFFFFFFFu);
    EXPECT_EQ(nq_strtoul("4294967295", nullptr, 10), 0xFFFFFFFFu);
    EXPECT_EQ(nq_atoi(" \t-42x"), -42);
    EXPECT_EQ(nq_atol("17"), 17);
    char buf[NQ_ITOA_MAX_LENGTH];
    EXPECT_EQ(nq_utoa(0, nullptr), 1);
    EXPECT_EQ(nq_utoa(4294967295u, buf), 10);
    EXPECT_STREQ(buf, "4294967295");
    EXPECT_EQ(nq_itoa(-5, buf), 2);
    EXPECT_STREQ(buf, "-5");
    EXPECT_EQ(nq_itoa(INT32_MIN, buf), 11);
    EXPECT_STREQ(buf, "-2147483648");
}

struct Rec {
    const char* name;
    int32_t v;
};

TEST_F(StdcTest, TableSearchFindsOrGivesInsertionPoint) {
    const Rec table[] = {{"b", 0}, {"d", 1}, {"f", 2}, {"h", 3}};
    struct {
        const char* key;
        int32_t result;
    } cases[] = {{"b", 0},  {"d", 1},  {"f", 2},  {"h", 3},  {"a", ~0},
                 {"c", ~1}, {"g", ~3}, {"z", ~4}, {"bb", ~1}};
    for (auto& c : cases)
        EXPECT_EQ(nq_str_find(table, 4, sizeof(Rec), c.key, -1, nullptr), c.result) << c.key;
    EXPECT_EQ(nq_str_find(table, 4, sizeof(Rec), "dx", 1, nullptr), 1);
    EXPECT_EQ(nq_str_find(table, 4, sizeof(Rec), "D", -1, nq_str_find_lower_key), 1);
    EXPECT_EQ(nq_str_find(table, 0, sizeof(Rec), "D", -1, nullptr), ~0);
    // A long upper-case key goes through a heap copy that the search frees.
    const Rec longer[] = {{"abcdefghijklmnopqrstuvwxyz", 0}};
    EXPECT_EQ(nq_str_find(longer, 1, sizeof(Rec), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1,
                          nq_str_find_lower_key),
              0);
}

TEST_F(StdcTest, ListsAndTasks) {
    EXPECT_EQ(nq_list_index_cstr("b", "a,b,c", ','), 1);
    EXPECT_EQ(nq_list_index_cstr("", "a,,c", ','), 1);
    EXPECT_EQ(nq_list_index_cstr("d", "a,b,c", ','), -1);
    EXPECT_EQ(nq_list_index("abc", 1, "b,a", ','), 1);
    EXPECT_EQ(nq_list_bits("a,!b", "a,b,c", ',', '!', 0x6), 0x5u);
    EXPECT_EQ(nq_list_bits("x,c", "a,b,c", ',', '!', 0x1), 0x5u);
    int32_t index = -1;
    EXPECT_TRUE(nq_task_find("help", &index));
    EXPECT_EQ(index, 13);
    for (int32_t i = 1; i <= 24; i++) {
        EXPECT_TRUE(nq_task_find(nq_task_name(i), &index)) << i;
        EXPECT_EQ(index, i);
    }
    EXPECT_FALSE(nq_task_find("none", &index)); // kept ahead of the sorted names
    EXPECT_STREQ(nq_task_name(30), "");
}

TEST_F(StdcTest, Colours) {
    struct {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"#f80", true, 0xFF8800},
        {"#FF8000", true, 0xFF8000},
        {"  Red ", true, 0xFF0000},
        {"ff8000", true, 0xFF8000},
        {"rgb(100%,0,50%)", true, 0xFF007F},
        {"rgb( 300, 12 ,1)", true, 0xFF0C01},
        {"#ff80", false, 0},
        {"#e0", true, 0xFF0000},
        {"#1c", true, 0x00FF00},
        {"#03", true, 0x0000FF},
        {"lightgrey", true, 0xD3D3D3},
        {"lightgray", false, 0},
        {"aliceblue", true, 0xF0F8FF},
        {"yellowgreen", true, 0x9ACD32},
        {"RGB(1,2,3)", false, 0},
        {"ff80001", false, 0},
        {"#gg0", false, 0},
        {"rgb(1,2)", false, 0},
    };
    for (auto& c : cases) {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(nq_color_find(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 0xDEAD) << c.text;
    }
}

TEST_F(StdcTest, RandomSeedOneIsReplaced) {
    nq_srand(1);
    EXPECT_EQ(nq_rand_state(), 0x7FFFFFFFu);
    nq_srand(5);
    EXPECT_EQ(nq_rand_state(), 5u);
    EXPECT_LT(nq_rand(), 0x80000000u);
}

} // namespace
