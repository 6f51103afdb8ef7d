// The device's multi-tap key maps against the handset's key tables, the choice of a map by input
// hint and mode, the symbol picker text they carry, and the T9 languages of the suite languages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_input.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

struct KeyRow {
    char key;
    const char* letterPress; // maps 0, 3 and 4
    const char* letterLong;
    const char* digitPress; // maps 1 and 2
    const char* digitLong;
};
// The handset's keys as its manual lists them; '*' and '#' are checked apart.
const KeyRow kKeys[] = {
    {'0', " 0", "0", "0", "+"},    {'1', ".,-?!'@:/1", "1", "1", "-"}, {'2', "ABC2", "2", "2", "2"},
    {'3', "DEF3", "3", "3", "3"},  {'4', "GHI4", "4", "4", "4"},       {'5', "JKL5", "5", "5", "5"},
    {'6', "MNO6", "6", "6", "6"},  {'7', "PQRS7", "7", "7", "7"},      {'8', "TUV8", "8", "8", "8"},
    {'9', "WXYZ9", "9", "9", "9"},
};

// The map each (hint, input mode 2?) selects.
const DevKeyMapEntry* map_number(int32_t m) {
    static const int32_t kHintMode[5][2] = {{0, 0}, {0, 2}, {1, 2}, {2, 0}, {4, 0}};
    return DevGetKeyMap(uint32_t(kHintMode[m][0]), kHintMode[m][1]);
}

std::string text(const char* t) {
    return t ? std::string(t) : std::string("<nil>");
}

} // namespace

// Runs first in this process: the maps are built before the Java side gave a symbol picker text,
// and a text given later does not reach them.
TEST(DevKeyMaps, EveryEntryOfTheFiveMaps) {
    ASSERT_EQ(DevGetSymbolPickerText(), nullptr);
    for (int32_t m = 0; m < 5; m++) {
        SCOPED_TRACE("map " + std::to_string(m));
        const DevKeyMapEntry* map = map_number(m);
        bool letters = m == 0 || m == 3 || m == 4;
        for (int32_t k = 0; k < 10; k++) {
            const KeyRow& row = kKeys[k];
            SCOPED_TRACE(std::string("key ") + row.key);
            EXPECT_EQ(map[k].keyCode, uint16_t(row.key));
            EXPECT_EQ(map[k].pressType, kDevKeyChars);
            EXPECT_EQ(map[k].longPressType, kDevKeyChars);
            EXPECT_EQ(text(map[k].pressText), letters ? row.letterPress : row.digitPress);
            EXPECT_EQ(text(map[k].longPressText), letters ? row.letterLong : row.digitLong);
            EXPECT_LE(std::strlen(map[k].pressText), size_t(kDevKeyPressSize - 1));
        }
        const DevKeyMapEntry& star = map[10];
        EXPECT_EQ(star.keyCode, uint16_t('*'));
        EXPECT_EQ(star.pressType, kDevKeySymbolPicker);
        EXPECT_EQ(star.pressText, nullptr); // nothing from the Java side yet
        EXPECT_EQ(star.longPressType, kDevKeyChars);
        const char* const starLong[5] = {"\n", ",", ",", "", " "};
        EXPECT_EQ(text(star.longPressText), starLong[m]);
        const DevKeyMapEntry& hash = map[11];
        EXPECT_EQ(hash.keyCode, uint16_t('#'));
        EXPECT_EQ(hash.pressType, kDevKeyNoChars);
        EXPECT_EQ(hash.pressText, nullptr);
        EXPECT_EQ(hash.longPressType, kDevKeyNoLong);
        EXPECT_EQ(hash.longPressText, nullptr);
        EXPECT_EQ(map[12].keyCode, 0);
    }
    // Maps 1 and 2 are distinct storage with equal contents.
    EXPECT_NE(map_number(1), map_number(2));

    // A text set after the maps were built stays out of them.
    static const uint8_t symbols[] = "@#$%";
    DevSetSymbolPickerText(symbols, 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(DevGetSymbolPickerText()), "@#$%");
    EXPECT_EQ(DevGetKeyMap(0, 0)[10].pressText, nullptr);
}

TEST(DevKeyMaps, HintAndModeChooseTheMap) {
    struct Case {
        uint32_t hint;
        int32_t mode;
        const char* zeroPress; // tells the letter and digit maps apart
        const char* starLong;  // tells maps 0, 3 and 4 apart
    };
    const Case cases[] = {
        {0, 2, "0", ","}, {0, 0, " 0", "\n"}, {0, 1, " 0", "\n"}, {0, 3, " 0", "\n"},
        {1, 2, "0", ","}, {1, 0, " 0", "\n"}, {2, 2, "0", ","},   {2, 0, " 0", ""},
        {3, 2, "0", ","}, {3, 5, " 0", ""},   {4, 2, " 0", " "},  {4, 0, " 0", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hint " + std::to_string(c.hint) + " mode " + std::to_string(c.mode));
        const DevKeyMapEntry* map = DevGetKeyMap(c.hint, c.mode);
        EXPECT_STREQ(map[0].pressText, c.zeroPress);
        EXPECT_STREQ(map[10].longPressText, c.starLong);
    }
    // Hint 1 in mode 2 is map 2; hints 0, 2 and 3 in mode 2 share map 1.
    EXPECT_NE(DevGetKeyMap(1, 2), DevGetKeyMap(0, 2));
    EXPECT_EQ(DevGetKeyMap(2, 2), DevGetKeyMap(0, 2));
    EXPECT_EQ(DevGetKeyMap(3, 2), DevGetKeyMap(0, 2));
    // Key '1' of map 0 cycles through exactly ten characters.
    EXPECT_EQ(std::strlen(DevGetKeyMap(0, 0)[1].pressText), 10u);
    // A hint beyond the table is reported and answered with the last record's map.
    uint32_t reports = DevAssertCount();
    EXPECT_EQ(DevGetKeyMap(9, 0), DevGetKeyMap(4, 0));
    EXPECT_EQ(DevAssertCount(), reports + 1);
    EXPECT_STREQ(DevAssertLast().expression, "gModeMap[(int)hint].fHint == hint");
}

// The symbol picker text is a bounded copy: it ends at the given length or the first 0 byte, and
// one longer than 50 bytes is cut before the UTF-8 character that would cross the limit.
TEST(DevSymbolPicker, CopyIsBounded) {
    std::string fifty(50, 'x');
    struct Case {
        std::string bytes;
        int32_t length;
        uint32_t kept;
    };
    const Case cases[] = {
        {"abc", 2, 2},                                    // the length ends it
        {std::string("ab\0cd", 5), 5, 2},                 // the first 0 byte ends it
        {fifty, 50, 50},                                  // exactly the buffer
        {fifty + "yz", 52, 50},                           // cut at the limit
        {std::string(48, 'x') + "\xe2\x82\xac!", 52, 48}, // a 3-byte character at 48..50
        {std::string(49, 'x') + "\xc3\xa9", 51, 49},      // a 2-byte character at 49..50
        {std::string(48, 'x') + "\xc3\xa9z", 51, 50},     // one that ends at the limit
        {"", 0, 0},
        {"abc", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DevSymbolPickerLength(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.length),
                  c.kept)
            << c.bytes.size() << " bytes, length " << c.length;
}

TEST(DevT9Languages, TableAndLookup) {
    const int32_t expected[60] = {
        7,  7, 6,  9,  9,  8,  10, 10,  12, 12, 12, 14, 16, 16, 17, 19,  22, 22, 31, 18,
        29, 1, 1,  1,  1,  1,  1,  1,   1,  1,  1,  1,  1,  1,  1,  1,   1,  41, 32, 13,
        3,  5, 10, 11, 33, 39, 38, 106, 20, 21, 24, 25, 27, 36, 30, 137, 34, 4,  4,  4,
    };
    for (int32_t i = 0; i < 60; i++) {
        EXPECT_EQ(DevT9LanguageTable[i].suiteLanguage, i);
        EXPECT_EQ(DevT9LanguageTable[i].t9Language, expected[i]) << "slot " << i;
        if (i != 0) {
            EXPECT_EQ(DevT9LanguageOf(i), expected[i]) << "language " << i;
        }
    }
    for (int32_t i = 60; i < 62; i++) {
        EXPECT_EQ(DevT9LanguageTable[i].suiteLanguage, 0);
        EXPECT_EQ(DevT9LanguageTable[i].t9Language, 0);
    }
    EXPECT_EQ(DevT9LanguageOf(3), 9);
    EXPECT_EQ(DevT9LanguageOf(0), 0); // the empty slots come last
    for (int32_t outside : {60, 61, 62, 1000, -1, INT32_MIN})
        EXPECT_EQ(DevT9LanguageOf(outside), kDevT9DefaultLanguage) << outside;
}
