// Character mnemonics: lookups, the incomplete and bad sequences, and the table's own shape.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ruda/port/lib/mnemonic.h"
#include "ruda/port/lib/utf.h"

namespace {

TEST(Mnemonic, Lookups) {
    struct {
        const char* typed;
        int result;
    } cases[] = {
        {"\"a", 0xE4},
        {"\"Y", 0x178},
        {"\"\"", 0xA8},
        {"*p", 0x3C0},
        {"*S", 0x3A3},
        {"**", 0x2217},
        {"12", 0xBD},
        {"18", 0x215B},
        {"X00e9", 0xE9},
        {"XFFFF", 0xFFFF},
        {"XaBcD", 0xABCD},
        {"'e", 0xE9},
        {"''", 0xB4},
        {"`u", 0xF9},
        {"^w", 0x175},
        {"~~", 0x2248},
        {"~N", 0xD1},
        {"@A", 0x410},
        {"@x", 0x445},
        {"@Sh", 0x428},
        {"@zh", 0x436},
        {"s(", 0x207D},
        {"s9", 0x2079},
        {"su", 0x2211},
        {"\"*i", 0x3CA},
        {"~!=", 0x2247},
        {"b5", 0x2085},
        // Incomplete sequences.
        {"\"", -2},
        {"\"*", -3},
        {"@S", -3},
        {"X", -5},
        {"X00", -5},
        {"X00e", -5},
        {"~", -2},
        // No such mnemonic.
        {"~q", -1},
        {"\"*a", -1},
        {"@Sq", -1},
        {"X00g9", -1},
        {"X-001", -1},
        {"Xz000", -1},
        {"#a", -1},
        {"\x01"
         "a",
         -1},
        {"\xC3\xA9", -1},
    };
    for (auto c : cases)
        EXPECT_EQ(mnemonic_lookup(c.typed, u32(strlen(c.typed))), c.result) << c.typed;
    EXPECT_EQ(mnemonic_lookup("", 0), -1);
}

TEST(Mnemonic, TableShape) {
    u32 total = 0;
    std::set<std::string> prefixes;
    for (const MnemonicRow& row : mnemonic_table) {
        size_t plen = strlen(row.prefix);
        ASSERT_TRUE(plen == 1 || plen == 2) << row.prefix;
        EXPECT_TRUE(prefixes.insert(row.prefix).second) << row.prefix;
        // A two-character prefix stands before its one-character prefix.
        if (plen == 2) {
            EXPECT_EQ(prefixes.count(std::string(1, row.prefix[0])), 0u) << row.prefix;
        }
        u32 count = u32(strlen(row.suffixes));
        EXPECT_EQ(std::set<char>(row.suffixes, row.suffixes + count).size(), count) << row.prefix;
        EXPECT_EQ(utf8_unit_count(row.produced), count) << row.prefix;
        total += count;
    }
    EXPECT_EQ(total, 593u);
    // Every mnemonic is reachable by typing it, except where an earlier two-character prefix
    // takes the same first two characters.
    for (const MnemonicRow& row : mnemonic_table) {
        for (u32 i = 0; row.suffixes[i]; i++) {
            std::string typed = std::string(row.prefix) + row.suffixes[i];
            if (strlen(row.prefix) == 1 && prefixes.count(typed)) continue;
            int got = mnemonic_lookup(typed.data(), u32(typed.size()));
            EXPECT_GT(got, 0) << typed;
        }
    }
}

TEST(Mnemonic, TextOfEachMnemonic) {
    char text[8];
    ASSERT_EQ(mnemonic_text(text, 0), 1);
    EXPECT_STREQ(text, "   \xC2\xA0"); // prefix blank, suffix blank, separator
    u32 n = 0;
    while (mnemonic_text(text, n)) {
        EXPECT_LE(strlen(text), 7u) << n;
        n++;
    }
    EXPECT_EQ(n, 593u);
    EXPECT_EQ(mnemonic_text(text, 0xFFFFFFFFu), 0);
    ASSERT_EQ(mnemonic_text(text, 592), 1);
    EXPECT_STREQ(text, "~~ \xE2\x89\x88");
}

} // namespace
