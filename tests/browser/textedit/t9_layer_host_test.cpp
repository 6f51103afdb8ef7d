// The T9 adaptation layer over our T9 core with the build's English and Chinese databases:
// set-up and its refusals, keys and their answer codes, the text in and out in both interface
// encodings, the 64-character buffer, texts that do not convert, and the Chinese field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/event/t9/nq_t9.h"
#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"

namespace {

alignas(8) uint8_t g_ldb[1 << 20];
uint32_t g_ldb_size;
alignas(8) uint8_t g_cdb[1 << 21];
uint32_t g_cdb_size;
alignas(8) uint8_t g_udb[kT9UdbSize];

uint32_t loader(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

uint32_t read_file(const char* path, uint8_t* into, size_t room) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    uint32_t n = uint32_t(std::fread(into, 1, room, f));
    std::fclose(f);
    return n;
}

constexpr uint16_t kEnglish = 9;

class T9Layer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        g_ldb_size = read_file(T9_LDB, g_ldb, sizeof g_ldb);
        g_cdb_size = read_file(T9_CDB, g_cdb, sizeof g_cdb);
    }
    void SetUp() override {
        ASSERT_GT(g_ldb_size, 0u) << T9_LDB;
        ASSERT_GT(g_cdb_size, 0u) << T9_CDB;
        saved_ = DevT9Hooks;
        DevT9Hooks = {nullptr, nullptr, loader, nullptr};
        std::memset(g_udb, 0, sizeof g_udb);
        nq_t9_Shutdown();
    }
    void TearDown() override {
        nq_t9_Shutdown();
        DevT9Hooks = saved_;
    }
    static std::string text(int32_t kind = kNqT9CurrentText, uint32_t* status = nullptr) {
        char buffer[256];
        int32_t n = sizeof buffer;
        uint32_t s = nq_t9_GetText(kind, buffer, &n);
        if (status) *status = s;
        return std::string(buffer, size_t(n));
    }
    static uint32_t set(const std::string& s) { return nq_t9_SetText(s.data(), int32_t(s.size())); }
    DevT9Services saved_;
};

TEST_F(T9Layer, SetUpAndItsRefusals) {
    EXPECT_EQ(nq_t9_HandleKey(2), kNqT9NotReady);
    EXPECT_EQ(set("abc"), kNqT9NotReady);
    EXPECT_EQ(nq_t9_InsertText("abc", 3), 0);
    EXPECT_EQ(nq_t9_SetEncoding(3), 0);
    EXPECT_EQ(nq_t9_SetEncoding(0), 0);
    EXPECT_EQ(nq_t9_SetEncoding(kNqT9UTF16), 1);
    EXPECT_EQ(nq_t9_InitLanguage(kEnglish, g_udb, sizeof g_udb), 1);
    EXPECT_EQ(nq_t9_GetEncoding(), kNqT9UTF8) << "initialisation sets UTF-8";
    EXPECT_EQ(nq_t9_GetLanguage(), kEnglish);
    EXPECT_EQ(nq_t9_SelectLanguage(77), 0) << "a language without a database";
    EXPECT_EQ(nq_t9_GetLanguage(), kEnglish) << "the previous language stays";
    EXPECT_EQ(nq_t9_Shutdown(), 1);
    EXPECT_EQ(nq_t9_HandleKey(2), kNqT9NotReady);
}

TEST_F(T9Layer, KeysAndTheirAnswers) {
    ASSERT_EQ(nq_t9_InitLanguage(kEnglish, g_udb, sizeof g_udb), 1);
    struct {
        uint32_t key, status;
    } kRefused[] = {{13, kNqT9KeyRefused},
                    {0, kNqT9KeyRefused},
                    {23, kNqT9KeyRefused},
                    {kNqT9KeyNextChoice, kNqT9KeyRefused},
                    {kNqT9KeyNextWord, kNqT9Empty}};
    for (auto& k : kRefused)
        EXPECT_EQ(nq_t9_HandleKey(k.key), k.status) << k.key;
    for (uint32_t key : {4u, 3u, 5u, 5u, 6u})
        EXPECT_EQ(nq_t9_HandleKey(key), kNqT9Ok);
    EXPECT_TRUE(nq_t9_IsComposing());
    std::string word = text();
    EXPECT_EQ(word.size(), 5u) << word;
    EXPECT_EQ(nq_t9_ClearField(), kNqT9Busy) << "a word is being composed";
    EXPECT_EQ(nq_t9_HandleKey(kNqT9KeyAccept), kNqT9Ok);
    EXPECT_FALSE(nq_t9_IsComposing()) << "127 accepted the word";
    EXPECT_EQ(text(), word);
    EXPECT_EQ(nq_t9_ClearWord(), kNqT9Ok);
    EXPECT_EQ(nq_t9_ClearField(), kNqT9Ok);
    uint32_t status;
    text(kNqT9CurrentText, &status);
    EXPECT_EQ(status, kNqT9NotReady) << "an empty text answers 1";
    // The shift bit: the word begins with a capital.
    EXPECT_EQ(nq_t9_HandleKey(4 | kNqT9ShiftBit), kNqT9Ok);
    EXPECT_EQ(nq_t9_HandleKey(6), kNqT9Ok);
    std::string capital = text();
    ASSERT_FALSE(capital.empty());
    EXPECT_TRUE(capital[0] >= 'A' && capital[0] <= 'Z') << capital;
}

TEST_F(T9Layer, SetTextAndItsLimit) {
    ASSERT_EQ(nq_t9_InitLanguage(kEnglish, g_udb, sizeof g_udb), 1);
    EXPECT_EQ(set(""), kNqT9Empty);
    EXPECT_EQ(set("before"), kNqT9Ok);
    EXPECT_EQ(text(), "before");
    EXPECT_EQ(set(std::string(64, 'x')), kNqT9Ok);
    EXPECT_EQ(text(), std::string(64, 'x'));
    EXPECT_EQ(set("before"), kNqT9Ok);
    EXPECT_EQ(set(std::string(65, 'y')), kNqT9Full);
    EXPECT_EQ(text(), "before") << "65 characters change nothing";
    // Three-byte characters count as one each.
    std::string wide;
    for (int i = 0; i < 64; i++)
        wide += "\xE4\xB8\xAD";
    EXPECT_EQ(set(wide), kNqT9Ok);
    EXPECT_EQ(text(), wide);
}

TEST_F(T9Layer, TextsThatDoNotConvertLeaveTheField) {
    ASSERT_EQ(nq_t9_InitLanguage(kEnglish, g_udb, sizeof g_udb), 1);
    const char* kBad[] = {
        "ab\xF0\x9F\x98\x80", // above U+FFFF
        "ab\xC3",             // cut by the end
        "ab\xC0\xAF",         // overlong
        "ab\x80",             // a stray continuation byte
        "ab\xED\xA0\x80",     // a surrogate
        "ab\xE4\x41\x41",     // a missing continuation byte
    };
    for (const char* bad : kBad) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(set("kept"), kNqT9Ok);
        EXPECT_EQ(set(bad), kNqT9Failed);
        EXPECT_EQ(text(), "kept");
        EXPECT_EQ(nq_t9_InsertText(bad, int32_t(strlen(bad))), 0);
        EXPECT_EQ(text(), "kept");
        uint16_t units[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        int32_t count = 7;
        EXPECT_EQ(nq_t9_UTF8ToUTF16(bad, int32_t(strlen(bad)), units, 8, &count), kNqT9BadText);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(units[0], 1) << "nothing written";
        EXPECT_EQ(nq_t9_UTF8ToUTF16Length(bad, int32_t(strlen(bad)), units, 8), 0);
    }
}

TEST_F(T9Layer, ConversionTable) {
    struct {
        const char* utf8;
        std::vector<uint16_t> units;
        int32_t interfaceLength;
    } kCases[] = {
        {"", {}, 0},
        {"abc", {'a', 'b', 'c'}, 3},
        {"\xC3\xA9", {0xE9}, 2},
        {"\xE4\xB8\xAD"
         "a",
         {0x4E2D, 'a'},
         4},
        {"\xEF\xBF\xBF", {0xFFFF}, 3},
    };
    ASSERT_EQ(nq_t9_InitLanguage(kEnglish, g_udb, sizeof g_udb), 1);
    for (auto& c : kCases) {
        uint16_t units[8];
        int32_t count = -1;
        EXPECT_EQ(nq_t9_UTF8ToUTF16(c.utf8, int32_t(strlen(c.utf8)), units, 8, &count), kNqT9Ok);
        EXPECT_EQ(std::vector<uint16_t>(units, units + count), c.units) << c.utf8;
        char back[16];
        int32_t n = nq_t9_UTF16ToUTF8(c.units.data(), int32_t(c.units.size()), back);
        EXPECT_EQ(std::string(back, size_t(n)), c.utf8);
        EXPECT_EQ(nq_t9_InterfaceLength(c.units.data(), int32_t(c.units.size())),
                  c.interfaceLength);
    }
    uint16_t small[2];
    int32_t count;
    EXPECT_EQ(nq_t9_UTF8ToUTF16("abc", 3, small, 2, &count), kNqT9Full) << "past max";
    nq_t9_SetEncoding(kNqT9UTF16);
    const uint16_t u[] = {'a', 0x4E2D};
    EXPECT_EQ(nq_t9_InterfaceLength(u, 2), 4);
}

TEST_F(T9Layer, SixteenBitInterface) {
    ASSERT_EQ(nq_t9_InitLanguage(kEnglish, g_udb, sizeof g_udb), 1);
    ASSERT_EQ(nq_t9_SetEncoding(kNqT9UTF16), 1);
    const uint16_t in[] = {'h', 0x4E2D, 'i'};
    EXPECT_EQ(nq_t9_SetText(in, sizeof in), kNqT9Ok);
    uint16_t out[8];
    int32_t n = sizeof out;
    EXPECT_EQ(nq_t9_GetText(kNqT9CurrentText, out, &n), kNqT9Ok);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(out[1], 0x4E2D);
    // A buffer too small for all: cut at a character.
    n = 5;
    EXPECT_EQ(nq_t9_GetText(kNqT9CurrentText, out, &n), kNqT9Ok);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(nq_t9_GetText(kNqT9CurrentText, nullptr, &n), kNqT9NoBuffer);
    EXPECT_EQ(nq_t9_GetCurrentText(out, sizeof out), 6);
}

TEST_F(T9Layer, InsertTextAndAcceptWord) {
    ASSERT_EQ(nq_t9_InitLanguage(kEnglish, g_udb, sizeof g_udb), 1);
    EXPECT_EQ(nq_t9_InsertText("", 0), 0);
    EXPECT_EQ(nq_t9_InsertText("hi there", 8), 1);
    EXPECT_EQ(text(), "hi there");
    EXPECT_FALSE(nq_t9_IsComposing());
    // Past the buffer the field keeps the text and the core starts again.
    EXPECT_EQ(nq_t9_InsertText(std::string(70, 'z').c_str(), 70), 1);
    EXPECT_LE(text().size(), size_t(kNqT9BufferChars));
    nq_t9_SetEnabled(false);
    EXPECT_EQ(nq_t9_InsertText("ab", 2), 0);
    nq_t9_SetEnabled(true);
    nq_t9_ClearField();
    nq_t9_AcceptWord(1); // nothing for an empty text
    for (uint32_t key : {4u, 6u})
        nq_t9_HandleKey(key);
    EXPECT_TRUE(nq_t9_IsComposing());
    nq_t9_AcceptWord(0);
    EXPECT_FALSE(nq_t9_IsComposing());
    EXPECT_EQ(text().size(), 2u);
}

TEST_F(T9Layer, ChineseField) {
    NqT9Database db = {g_cdb, g_cdb_size}, none = {nullptr, 0};
    EXPECT_EQ(nq_t9_InitChinese(0x104, g_udb, sizeof g_udb, 10, nullptr, 0, db, none), 0)
        << "ten candidate rows";
    ASSERT_EQ(nq_t9_InitChinese(0x104, g_udb, sizeof g_udb, 9, nullptr, 0, db, none), 1);
    EXPECT_TRUE(nq_t9_IsChinese(nq_t9_GetLanguage()));
    EXPECT_EQ(nq_t9_HandleKey(13), kNqT9KeyRefused);
    EXPECT_EQ(nq_t9_HandleKey(30), kNqT9KeyRefused);
    nq_t9_ChineseSetMode(true);
    EXPECT_EQ(nq_t9_HandleKey(9), kNqT9Ok); // "w"
    EXPECT_EQ(nq_t9_HandleKey(4), kNqT9Ok); // "wo"
    EXPECT_GT(nq_t9_ChineseCandidateCount(), 0);
    uint16_t page[9];
    nq_t9_ChineseCandidates(page);
    EXPECT_TRUE(nq_t9_ChineseInRange(page[0]) || page[0] > 0x2E80) << page[0];
    EXPECT_EQ(nq_t9_ChineseSelectCandidate(99), kT9StatError);
    // The range 0x200-0x2FF has no database here: the handset's loader has none either.
    EXPECT_EQ(nq_t9_SelectLanguage(0x204), 0);
    EXPECT_EQ(nq_t9_GetLanguage(), 0x104);
    // Back to the alphabetic field.
    EXPECT_EQ(nq_t9_SelectLanguage(kEnglish), 1);
    EXPECT_EQ(nq_t9_HandleKey(13), kNqT9KeyRefused);
    EXPECT_EQ(nq_t9_HandleKey(2), kNqT9Ok);
}

} // namespace
