// Sort keys and collation: keys byte for byte against an independent Python build from the
// default collation element table, the order of a sort, and the key rules' edge cases.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_text.h"
#include "suite_fixture.h"

namespace {

using CollateTest = Suite;

std::string key_hex(const std::string& text) {
    NqMID* key = NqUTF8SortKey(text.c_str());
    const uint8_t* p = static_cast<const uint8_t*>(NqMidLock(key));
    std::string out;
    char buf[4];
    for (int32_t i = 0; i < NqMidGetSize(key); i++) {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        out += buf;
    }
    NqMidUnlock(key);
    NqMidDelete(key);
    return out;
}

std::string from_hexes(const char* list) {
    std::string out;
    for (const char* p = list; *p;) {
        char* next;
        unsigned long cp = std::strtoul(p, &next, 16);
        char buf[8];
        out.append(buf, static_cast<size_t>(NqUnicharToUTF8(static_cast<NqUnichar>(cp), buf)));
        p = *next == ',' ? next + 1 : next;
    }
    return out;
}

TEST_F(CollateTest, KeysAndOrderAgreeWithPython) {
    FILE* in = popen("python3 " NQ_TEST_DIR "/collate_expect.py", "r");
    ASSERT_NE(in, nullptr);
    std::vector<std::string> texts;
    std::vector<int32_t> want;
    std::vector<char> line(1 << 16);
    int32_t wrong = 0;
    while (std::fgets(line.data(), static_cast<int>(line.size()), in)) {
        std::string l = line.data();
        l.erase(l.find_last_not_of('\n') + 1);
        if (l.rfind("order", 0) == 0) {
            const char* p = l.c_str() + 5;
            char* next;
            for (long v = std::strtol(p, &next, 10); next != p; v = std::strtol(p, &next, 10)) {
                want.push_back(static_cast<int32_t>(v));
                p = next;
            }
            break;
        }
        size_t semi = l.find(';');
        ASSERT_NE(semi, std::string::npos) << l;
        std::string text = from_hexes(l.substr(0, semi).c_str());
        texts.push_back(text);
        std::string got = key_hex(text);
        if (got != l.substr(semi + 1) && ++wrong < 10) ADD_FAILURE() << l << " got " << got;
    }
    EXPECT_EQ(pclose(in), 0);
    EXPECT_EQ(wrong, 0);
    ASSERT_GT(texts.size(), 400u);
    ASSERT_EQ(want.size(), texts.size());

    std::vector<const char*> ptrs;
    for (const std::string& t : texts)
        ptrs.push_back(t.c_str());
    std::vector<int32_t> order(texts.size(), -1);
    NqUTF8SortIndexes(ptrs.data(), static_cast<int32_t>(ptrs.size()), order.data());
    EXPECT_EQ(order, want);
    NqUTF8SortStrings(ptrs.data(), static_cast<int32_t>(ptrs.size()));
    for (size_t i = 0; i < ptrs.size(); i++)
        ASSERT_EQ(ptrs[i], texts[static_cast<size_t>(want[i])].c_str()) << i;
}

int sign(int32_t v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST_F(CollateTest, CollationRules) {
    struct {
        const char *a, *b;
        int order;
    } cases[] = {
        {"a", "b", -1},
        {"a", "B", -1}, // primary weights decide before tertiary ones
        {"b", "B", -1}, // lower case first at the tertiary level
        {"ab", "a", 1}, // a prefix sorts first
        {"", "a", -1},
        {"\xC3\xA9", "e\xCC\x81", 0}, // a string and its decomposed form
        {"e", "\xC3\xA9", -1},
        {"\xC3\xA9", "f", -1},
        {"a\x01"
         "b",
         "ab", 0},                     // completely ignorable
        {"a\xEF\xBF\xBF", "a", 0},     // U+FFFF
        {"a\xF0\x9F\xBF\xBE", "a", 0}, // U+1FFFE
        {"a\xEF\xB7\x90", "a", 0},     // U+FDD0
        {"a\xED\xB0\x80", "a", 0},     // a lone low surrogate
        {"a\xED\xA0\x80"
         "b",
         "ab", 0}, // a high surrogate not followed by a low
        {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80", 0}, // an encoded pair is its code point
        {"\xE0\xB9\x80\xE0\xB8\x81", "\xE0\xB8\x81\xE0\xB9\x80", 0}, // Thai prevowel reordered
        {"\xE4\xB8\x80", "\xE4\xB8\x81", -1},     // implicit weights follow code points
        {"\xE4\xB8\x80", "\xE3\x90\x80", -1},     // unified ideographs before extension A
        {"\xE3\x90\x80", "\xF0\x90\x80\x80", -1}, // extension A before the rest
    };
    for (auto& c : cases) {
        EXPECT_EQ(sign(NqUTF8Collate(c.a, c.b)), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(sign(NqUTF8Collate(c.b, c.a)), -c.order) << c.b << " / " << c.a;
    }
    EXPECT_EQ(NqUTF8CollateNoCase("STRASSE", "stra\xC3\x9F"
                                             "e"),
              0);
    EXPECT_EQ(NqUTF8CollateNoCase("B", "b"), 0);
    EXPECT_LT(NqUTF8CollateNoCase("a", "B"), 0);
    EXPECT_NE(NqUTF8Collate("B", "b"), 0);
}

TEST_F(CollateTest, KeyLayoutAndImplicitWeights) {
    // Primaries, 00 00, secondaries, 00 00, tertiaries, 00; zero weights are left out.
    EXPECT_EQ(key_hex(""), "0000000000");
    EXPECT_EQ(key_hex("\xE4\xB8\x80"), "fb40ce00"
                                       "0000"
                                       "0020"
                                       "0000"
                                       "02"
                                       "00");
    EXPECT_EQ(key_hex("\xE3\x90\x80"), "fb80b400"
                                       "0000"
                                       "0020"
                                       "0000"
                                       "02"
                                       "00");
    EXPECT_EQ(key_hex("\xF0\xA0\x80\x80"), "fb848000"
                                           "0000"
                                           "0020"
                                           "0000"
                                           "02"
                                           "00");
    EXPECT_EQ(key_hex("\xF0\x90\x80\x80"), "fbc28000"
                                           "0000"
                                           "0020"
                                           "0000"
                                           "02"
                                           "00");
    // Keys compare by memcmp over the shorter length, then the shorter first.
    NqMID* a = NqUTF8SortKey("a");
    NqMID* ab = NqUTF8SortKey("ab");
    NqMID* a2 = NqUTF8SortKey("a");
    EXPECT_LT(NqSortKeyCompare(a, ab), 0);
    EXPECT_GT(NqSortKeyCompare(ab, a), 0);
    EXPECT_EQ(NqSortKeyCompare(a, a2), 0);
    NqMidDelete(a);
    NqMidDelete(ab);
    NqMidDelete(a2);
}

TEST_F(CollateTest, SortsAreStable) {
    // Equal keys keep their input order: two identical strings, and ones equal but for form.
    std::string s1 = "same", s2 = "same", e1 = "\xC3\xA9", e2 = "e\xCC\x81";
    const char* strings[] = {"b", s1.c_str(), e1.c_str(), "a", s2.c_str(), e2.c_str()};
    int32_t order[6];
    NqUTF8SortIndexes(strings, 6, order);
    const int32_t want[] = {3, 0, 2, 5, 1, 4};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(order[i], want[i]) << i;
    NqUTF8SortStrings(strings, 6);
    EXPECT_STREQ(strings[0], "a");
    EXPECT_STREQ(strings[1], "b");
    EXPECT_EQ(strings[2], e1.c_str());
    EXPECT_EQ(strings[3], e2.c_str());
    EXPECT_EQ(strings[4], s1.c_str());
    EXPECT_EQ(strings[5], s2.c_str());
    NqUTF8SortStrings(strings, 0);
    NqUTF8SortIndexes(strings, 1, order);
    EXPECT_EQ(order[0], 0);
}

// A key's work buffer is as large as its elements: with a few hundred kilobytes of the suite's
// memory left, a 4000-letter text still gets its key (eighteen elements a letter would not fit).
TEST_F(CollateTest, ALongTextsKeyFitsWhereItsElementsFit) {
    // Large work buffers are handles: the handles' memory is filled, then 384 KB given back.
    std::vector<NqMID*> held;
    while (NqMID* m = NqMidAlloc(16384, 0))
        held.push_back(m);
    ASSERT_GT(held.size(), 24u);
    for (int i = 0; i < 24; i++) {
        NqMidDelete(held.back());
        held.pop_back();
    }
    std::string a(4000, 'a'), b = std::string(3999, 'a') + "b";
    int32_t order = 0;
    bool done = NqTryRun([&] { order = NqUTF8Collate(a.c_str(), b.c_str()); });
    EXPECT_TRUE(done) << "the key ran out of memory";
    EXPECT_LT(order, 0);
    for (NqMID* m : held)
        NqMidDelete(m);
}

} // namespace
