// The T9 layer's Chinese module over the build's Chinese database, against what
// chinese_expected.py computes on its own from the table (spellings from the keypad letters,
// candidates, strokes with the any-stroke key, the characters after a chosen one); pages,
// statuses, and damaged databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kits/t9/t9.h"
#include "kits/t9/t9_cdb.h"
#include "kits/t9/t9_chinese.h"
#include "kits/t9/t9_ldb.h"

namespace {

// Every buffer the layer keeps an address of lies below 4 GB (static data of a non-PIE test).
alignas(8) u8 g_file[1 << 16];
u32 g_file_size;
alignas(8) u8 g_data[1 << 16];
u32 g_data_size;
alignas(8) u8 g_record[kT9RecordSize];
alignas(8) u8 g_aux[1024];
u16 g_text[256];

u32 handler(T9Record*, T9Request*) {
    return 0;
}

u32 loader(T9Record*, void* header) {
    return T9CdbFillHeader(g_data, g_data_size, header);
}

T9Record* record() {
    return reinterpret_cast<T9Record*>(g_record);
}

u32 start() {
    return T9CCInitialize(record(), g_text, g_aux, 256, 0, handler, 9, loader);
}

std::string hex(u16 c) {
    char b[8];
    snprintf(b, sizeof b, "%04X", c);
    return b;
}

// Every candidate over all pages (the page left at the first), checking the pages' flags.
std::string all_candidates() {
    std::string all;
    for (u32 page = 0;; page++) {
        EXPECT_EQ(T9ChineseHasPrevPage(), page > 0);
        u16 slots[kT9ChineseSlots];
        T9ChineseCandidates(slots);
        u32 n = T9ChineseCandidateCount();
        EXPECT_LE(n, kT9ChineseSlots);
        for (u32 i = 0; i < kT9ChineseSlots; i++) {
            if (i < n)
                all += (all.empty() ? "" : " ") + hex(slots[i]);
            else
                EXPECT_EQ(slots[i], kT9ChineseEmptySlot);
        }
        bool next = T9ChineseHasNextPage();
        EXPECT_EQ(T9ChineseSendSymbol(17), next ? kT9StatNone : kT9StatNoWord);
        if (!next) {
            EXPECT_TRUE(n > 0 || page == 0) << "a last page with candidates";
            break;
        }
        EXPECT_EQ(n, kT9ChineseSlots) << "a full page before another";
    }
    T9ChineseResetPage();
    return all;
}

std::string spellings() {
    u16 units[256];
    u32 n = T9ChineseSpellings(units, 256);
    std::string s;
    for (u32 i = 0; i < n; i++)
        s += char(units[i]);
    return s;
}

class ChineseModule : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        FILE* f = fopen(T9_CDB, "rb");
        ASSERT_NE(f, nullptr) << T9_CDB;
        g_file_size = u32(fread(g_file, 1, sizeof g_file, f));
        fclose(f);
    }
    void SetUp() override {
        memcpy(g_data, g_file, g_file_size);
        g_data_size = g_file_size;
    }
    void TearDown() override { T9ChineseInstall(nullptr); }
    static void send(const std::string& keys) {
        for (char k : keys)
            ASSERT_EQ(T9ChineseSendSymbol(u32(k - '0')), kT9StatNone) << keys;
    }
};

TEST_F(ChineseModule, AnswersWhatTheTableAndTheKeypadGive) {
    ASSERT_EQ(start(), kT9StatNone);
    EXPECT_EQ(T9CCSetLanguage(record(), 58, 0, 0), kT9StatNone);
    std::ifstream in(T9_CHINESE_EXPECTED);
    ASSERT_TRUE(in) << T9_CHINESE_EXPECTED;
    std::string line;
    u32 lines = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, keys, rest, w;
        words >> kind;
        if (kind == "P" || kind == "C" || kind == "S") {
            words >> keys;
            T9SetChineseMode(kind == "S" ? 0 : 1);
            send(keys);
            ASSERT_EQ(T9ChineseKeyCount(), keys.size()) << line;
        }
        if (kind == "C") {
            u32 index;
            words >> index;
            T9ChineseSetSpelling(index);
            ASSERT_EQ(T9ChineseSpellingIndex(), index) << line;
        }
        if (kind == "W") {
            words >> keys;
            T9SetChineseMode(1);
            ASSERT_EQ(T9ChineseSetContext(u16(std::stoul(keys, nullptr, 16))), kT9StatNone);
        }
        while (words >> w)
            rest += (rest.empty() ? "" : " ") + w;
        if (kind == "P") {
            EXPECT_EQ(spellings(), rest) << line;
            EXPECT_EQ(T9ChineseSpellingIndex(), 1u);
            EXPECT_EQ(T9ChineseSpellingCount(), u32(std::count(rest.begin(), rest.end(), ' ') + 1));
        } else if (kind == "S") {
            EXPECT_EQ(all_candidates(), rest) << line;
            u8 strokes[64];
            u32 n = T9ChineseStrokes(strokes, sizeof strokes);
            ASSERT_EQ(n, keys.size());
            for (u32 i = 0; i < n; i++)
                EXPECT_EQ(strokes[i], u8(keys[i] - '0')) << line;
        } else {
            EXPECT_EQ(all_candidates(), rest) << line;
        }
        T9ChineseSendSymbol(127);
        T9ChineseSetContext(0);
        lines++;
    }
    EXPECT_GT(lines, 900u);
}

TEST_F(ChineseModule, KeysThatTypeNothingAreRefusedAndClearingStepsBack) {
    ASSERT_EQ(start(), kT9StatNone);
    T9SetChineseMode(1);
    // No syllable goes on after 9 4 with a 9, and 1 has no letters; neither is kept.
    send("94");
    EXPECT_EQ(spellings(), "yi zh zi xi");
    EXPECT_EQ(T9ChineseSendSymbol(9), kT9StatNoWord);
    EXPECT_EQ(T9ChineseSendSymbol(1), kT9StatNoWord);
    EXPECT_EQ(T9ChineseKeyCount(), 2u);
    EXPECT_EQ(T9ChineseSendSymbol(42), 16u) << "a bad symbol";
    // Choosing a spelling out of range changes nothing; clearing a key goes back to spelling 1.
    send("6");
    T9ChineseSendSymbol(20);
    T9ChineseSendSymbol(20);
    EXPECT_EQ(spellings(), "y w z x");
    T9ChineseSetSpelling(3);
    T9ChineseSetSpelling(5);
    T9ChineseSetSpelling(0);
    EXPECT_EQ(T9ChineseSpellingIndex(), 3u);
    EXPECT_EQ(T9ChineseSendSymbol(20), kT9StatNone);
    EXPECT_EQ(T9ChineseSendSymbol(20), kT9StatEmpty);
    EXPECT_EQ(T9ChineseSpellingIndex(), 0u);
    EXPECT_EQ(T9ChineseCandidateCount(), 0u);
    // A character outside the database is no context; the turned page goes back on a key.
    EXPECT_EQ(T9ChineseSetContext(u16('A')), kT9StatNoWord);
    T9SetChineseMode(0);
    send("1");
    ASSERT_TRUE(T9ChineseHasNextPage());
    EXPECT_EQ(T9ChineseSendSymbol(17), kT9StatNone);
    EXPECT_EQ(T9ChineseSendSymbol(7), kT9StatNoWord) << "strokes are 1-6";
    send("2");
    EXPECT_FALSE(T9ChineseHasPrevPage());
    EXPECT_EQ(T9ChineseSpellings(nullptr, 0), 0u) << "strokes have no spellings";
    // The initialisation's last operation starts with no keys; there are no others.
    EXPECT_EQ(T9CCOperation(record(), 0, 0), kT9StatNone);
    EXPECT_EQ(T9ChineseKeyCount(), 0u);
    EXPECT_EQ(T9CCOperation(record(), 1, 0), kT9StatNoLanguage);
}

TEST_F(ChineseModule, DamagedDatabasesAreRefused) {
    u32 table_list = kT9CdbTableList, strokes;
    memcpy(&strokes, g_file + kT9CdbHeader + 8, 4);
    struct Case {
        const char* what;
        u32 at; // the byte changed
        u8 value;
        bool reseal; // checksum set right again
        u32 want;
    } cases[] = {
        {"a checksum that does not match", 600, 0x55, false, kT9StatBadLdb},
        {"the version", 4, 2, true, kT9StatBadLdb},
        {"a syllable of a capital", table_list, 'N', true, kT9StatBadLdb},
        {"a stroke 7", strokes + 3, 7, true, kT9StatBadLdb},
        {"a character count past its table", 17, 0x40, true, kT9StatBadLdb},
        {"syllables not after the table list", kT9CdbHeader, u8(table_list + 8), true,
         kT9StatBadLdb},
        {"the end table not the last byte", kT9CdbHeader + 16, 0, true, kT9StatBadLdb},
        {"the database as built", 0, 'V', false, kT9StatNone},
    };
    for (const Case& c : cases) {
        memcpy(g_data, g_file, g_file_size);
        g_data[c.at] = c.value;
        if (c.reseal) {
            u32 crc = t9_crc32(g_data + 16, g_data_size - 16);
            memcpy(g_data + 12, &crc, 4);
        }
        T9ChineseInstall(nullptr);
        EXPECT_EQ(start(), c.want) << c.what;
        EXPECT_EQ(t9_u32(record(), kT9OffMagic), c.want ? 0u : kT9Magic) << c.what;
        // A refused database installs no module: a key is answered "no language".
        EXPECT_EQ(T9ChineseSendSymbol(2), c.want ? kT9StatNoLanguage : kT9StatNone) << c.what;
    }
    // A header shorter than the table list, or an offset outside the data.
    EXPECT_EQ(T9CdbFillHeader(g_file, kT9CdbTableList, g_aux), kT9StatBadLdb);
    memcpy(g_data, g_file, g_file_size);
    u32 far = g_file_size;
    memcpy(g_data + kT9CdbHeader + 4, &far, 4);
    EXPECT_EQ(T9CdbFillHeader(g_data, g_data_size, g_aux), kT9StatBadLdb);
}

} // namespace
