// The access functions over the running service (the "tmp:" store and the memory default
// store): the key syntax refused before any store sees a key, the value limits, the four result
// forms of a read, truth values, listings with their separators and the scoped iterator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/text/nq_string.h"
#include "tests/browser/config/config_fixture.h"

namespace {

using Access = ConfigSuite;

// The children of a key as the cursor gives them.
std::vector<std::string> children(const char* key) {
    std::vector<std::string> names;
    NqConfigCursor* c = NqConfigOpenCursor(key);
    if (!c) return names;
    char name[64];
    while (NqConfigCursorNext(c, name, sizeof name) > 0)
        names.push_back(name);
    NqConfigCloseCursor(c);
    return names;
}

TEST(ConfigKeys, SyntaxAsTheSuiteWritesKeys) {
    struct {
        const char* key;
        bool value, listing;
    } cases[] = {
        {"tmp:currenturl", true, true},
        {"auth:entry..3.realm", true, true},
        {"state:pxlogical..0.pxphysical..12", true, true},
        {"mark:1.title", true, true}, // a decimal component behind one '.' is a name
        {"browser", false, true},     // the bare namespace: listing only
        {"browser:", false, true},
        {"", false, false},
        {":x", false, false},        // no namespace
        {"browserx", false, true},   // a bare namespace, for listing
        {"a.b:c", false, false},     // a '.' in the namespace
        {"tmp:a..b", false, false},  // ".." brings an index, not a name
        {"tmp:a...b", false, false}, // "..."
        {"tmp:a.", false, false},    // a trailing separator
        {"tmp:a..", false, false},
        {"tmp:a..1x", false, false}, // an index that goes on
        {"tmp:a.b.", false, false},
        {"tmp:.a", false, false},  // an empty first component
        {"tmp:..0", false, false}, // an index first
        {"tmp:a:b", false, false}, // ':' inside the path
        {"tmp:a..b.c", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NqConfigKeyValid(c.key, false), c.value) << c.key;
        EXPECT_EQ(NqConfigKeyValid(c.key, true), c.listing) << c.key;
    }
    EXPECT_FALSE(NqConfigKeyValid(nullptr, true));
    std::string longest = "tmp:" + std::string(kNqConfigKeyMax - 4, 'k');
    EXPECT_TRUE(NqConfigKeyValid(longest.c_str(), false));
    EXPECT_FALSE(NqConfigKeyValid((longest + "k").c_str(), false));
}

// A refused key answers false and makes nothing: the namespace's root lists no child after.
TEST_F(Access, MalformedKeysAreRefusedAndMakeNoNodes) {
    std::string tooLong = "tmp:" + std::string(kNqConfigKeyMax, 'k');
    for (const char* key : {"tmp:a.", "tmp:a..", "tmp:a...b", "tmp:a..b", "tmp:.a", "tmp:a:b",
                            "tmp:", "tmp", "", tooLong.c_str()}) {
        EXPECT_FALSE(NqConfigSetInt(key, 1)) << key;
        EXPECT_FALSE(NqConfigSetString(key, "x")) << key;
        EXPECT_FALSE(NqConfigSetBinary(key, "x", 1)) << key;
        EXPECT_FALSE(NqConfigDelete(key)) << key;
        EXPECT_EQ(NqConfigGetType(key), kNqConfigUndefined) << key;
    }
    EXPECT_FALSE(NqConfigSetInt(nullptr, 1));
    EXPECT_EQ(NqConfigCountChildren("tmp"), 0);
    EXPECT_EQ(NqConfigCountChildren("tmp:a."), -1); // not a listing key either
    EXPECT_EQ(new_asserts(), 0u);
}

// The limits are refused, not only reported: nothing is stored.
TEST_F(Access, ValuesBeyondTheLimitsAreRefused) {
    std::string longest(kNqConfigValueMax, 's');
    EXPECT_TRUE(NqConfigSetString("tmp:s", longest.c_str()));
    EXPECT_EQ(new_asserts(), 0u);
    std::string tooLong = longest + "s";
    EXPECT_FALSE(NqConfigSetString("tmp:t", tooLong.c_str()));
    EXPECT_FALSE(NqConfigSetHeader("tmp:s", "content-type", tooLong.c_str()));
    EXPECT_FALSE(NqConfigSetString("tmp:t", nullptr));
    std::vector<uint8_t> data(kNqConfigValueMax + 1, 7);
    EXPECT_FALSE(NqConfigSetBinary("tmp:t", data.data(), int32_t(data.size())));
    EXPECT_FALSE(NqConfigSetBinary("tmp:t", data.data(), -1));
    EXPECT_EQ(new_asserts(), 5u);
    EXPECT_EQ(NqConfigGetType("tmp:t"), kNqConfigUndefined);
    EXPECT_TRUE(NqConfigSetBinary("tmp:t", data.data(), kNqConfigValueMax));
    int32_t length = 0;
    EXPECT_TRUE(NqConfigGetBinaryBuf("tmp:t", nullptr, &length));
    EXPECT_EQ(length, kNqConfigValueMax);
    // No bytes at all is reported and left to the store, which takes no data value without any.
    EXPECT_FALSE(NqConfigSetBinary("tmp:e", "x", 0));
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(NqConfigGetType("tmp:e"), kNqConfigUndefined);
}

TEST_F(Access, StringReadsInTheFourForms) {
    ASSERT_TRUE(NqConfigSetString("browser:homepage", "hello world!")); // 12 characters
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    int32_t length = sizeof small;
    EXPECT_TRUE(NqConfigGetStringBuf("browser:homepage", small, &length));
    EXPECT_EQ(length, 13);
    EXPECT_EQ(std::string(small, 5), "hello");
    char* block = nullptr;
    ASSERT_TRUE(NqConfigGetStringAlloc("browser:homepage", &block));
    EXPECT_STREQ(block, "hello world!");
    NqFree(block);
    NqMID* mid = nullptr;
    ASSERT_TRUE(NqConfigGetStringMID("browser:homepage", &mid));
    EXPECT_EQ(NqMidGetSize(mid), 13);
    EXPECT_EQ(NqMidGetLocks(mid), 0);
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    EXPECT_STREQ(static_cast<const char*>(NqMidLock(mid)), "hello world!");
    NqMidUnlock(mid);
    NqMidUnref(mid);
    NqString text;
    EXPECT_TRUE(NqConfigGetNqString("browser:homepage", &text));
    EXPECT_STREQ(text.text(), "hello world!");
    EXPECT_EQ(text.length(), 12);
    // Absent keys and keys of other types: false, nothing handed out, the length unchanged.
    ASSERT_TRUE(NqConfigSetInt("browser:count", 3));
    for (const char* key : {"browser:none", "browser:count", "browser"}) {
        length = 5;
        EXPECT_FALSE(NqConfigGetStringBuf(key, small, &length)) << key;
        EXPECT_EQ(length, 5);
        block = reinterpret_cast<char*>(1);
        EXPECT_FALSE(NqConfigGetStringAlloc(key, &block));
        EXPECT_EQ(block, nullptr);
        mid = reinterpret_cast<NqMID*>(1);
        EXPECT_FALSE(NqConfigGetStringMID(key, &mid));
        EXPECT_EQ(mid, nullptr);
    }
    // The binary read of a string gives its bytes with the NUL.
    void* bytes = nullptr;
    ASSERT_TRUE(NqConfigGetBinaryAlloc("browser:homepage", &bytes, &length));
    EXPECT_EQ(length, 13);
    NqFree(bytes);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Access, TruthValues) {
    struct {
        const char* text;
        bool exists, value;
    } strings[] = {
        {"false", true, false}, {"FaLsE", true, false}, {"0", true, false},
        {"f", true, false},     {"F", true, true},      {"falsey", true, true},
        {"true", true, true},   {"", false, false},     {"00", true, true},
    };
    for (const auto& c : strings) {
        ASSERT_TRUE(NqConfigSetString("ui:flag", c.text));
        bool v = !c.value;
        EXPECT_EQ(NqConfigGetBool("ui:flag", &v), c.exists) << '"' << c.text << '"';
        if (c.exists) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
        EXPECT_EQ(NqConfigIsTrue("ui:flag"), c.exists && c.value) << '"' << c.text << '"';
    }
    ASSERT_TRUE(NqConfigSetBinary("ui:flag", "\x01\x00", 2));
    bool v = false;
    EXPECT_FALSE(NqConfigGetBool("ui:flag", &v));     // two bytes are no flag
    EXPECT_TRUE(NqConfigGetBool("ui:flag", nullptr)); // but the key exists
    ASSERT_TRUE(NqConfigSetBinary("ui:flag", "\x02", 1));
    EXPECT_TRUE(NqConfigGetBool("ui:flag", &v) && v);
    ASSERT_TRUE(NqConfigSetBool("ui:flag", false));
    EXPECT_TRUE(NqConfigGetBool("ui:flag", &v));
    EXPECT_FALSE(v);
    int32_t i = 7;
    EXPECT_TRUE(NqConfigGetInt("ui:flag", &i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(NqConfigGetBool("ui:none", &v));
}

TEST_F(Access, ListingsWithTheirSeparators) {
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..0.name", "a"));
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..1.name", "b"));
    ASSERT_TRUE(NqConfigSetInt("browser:pxlogical.count", 2));
    ASSERT_TRUE(NqConfigSetInt("browser:homepage", 1));
    EXPECT_EQ(children("browser:pxlogical"), (std::vector<std::string>{"..0", "..1", ".count"}));
    // The default store lists children in name order.
    EXPECT_EQ(children("browser"), (std::vector<std::string>{":homepage", ":pxlogical"}));
    EXPECT_EQ(children("browser:"), children("browser"));
    EXPECT_EQ(NqConfigCountChildren("browser"), 2);
    EXPECT_EQ(NqConfigCountChildren("browser:"), 2);
    EXPECT_EQ(NqConfigCountChildren("tmp"), 0);
    EXPECT_EQ(NqConfigCountChildren("browser:none"), 0);
    // A cut name still ends, and answers its whole length; the heap form.
    NqConfigCursor* c = NqConfigOpenCursor("browser:pxlogical");
    ASSERT_NE(c, nullptr);
    char cut[3];
    EXPECT_EQ(NqConfigCursorNext(c, cut, sizeof cut), 3);
    EXPECT_STREQ(cut, "..");
    char* name = nullptr;
    EXPECT_TRUE(NqConfigCursorNextAlloc(c, &name));
    EXPECT_STREQ(name, "..1");
    NqFree(name);
    EXPECT_TRUE(NqConfigCursorNextAlloc(c, &name));
    NqFree(name);
    EXPECT_FALSE(NqConfigCursorNextAlloc(c, &name)); // at the end
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(NqConfigCursorNext(c, cut, sizeof cut), 0);
    EXPECT_STREQ(cut, "");
    NqConfigCloseCursor(c);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Access, IteratorGivesFullKeysAndIndexes) {
    ASSERT_TRUE(NqConfigSetString("auth:entry..0.realm", "r0"));
    ASSERT_TRUE(NqConfigSetString("auth:entry..7.realm", "r7"));
    ASSERT_TRUE(NqConfigSetInt("auth:entry.lastentry", 7));
    std::vector<std::string> keys;
    std::vector<int32_t> indexes;
    {
        NqAutoConfigIterator it("auth:entry", 32, true);
        while (it.Next()) {
            keys.push_back(it.Key());
            indexes.push_back(it.Index());
            it.Append("realm");
            char realm[8];
            int32_t n = sizeof realm;
            EXPECT_TRUE(NqConfigGetStringBuf(it.Key(), realm, &n)) << it.Key();
            it.Truncate();
            EXPECT_EQ(it.Key(), keys.back());
        }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"auth:entry..0", "auth:entry..7"}));
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 7}));
    keys.clear();
    {
        NqAutoConfigIterator it("auth:", 32);
        while (it.Next())
            keys.push_back(it.Key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"auth:entry"}));
    {
        NqAutoConfigIterator it("auth:entry", 32);
        ASSERT_TRUE(it.Next());
        it.Append("12"); // a decimal name comes behind two '.'
        EXPECT_STREQ(it.Key(), "auth:entry..0..12");
        ASSERT_TRUE(it.Next());
        ASSERT_TRUE(it.Next());
        EXPECT_STREQ(it.Key(), "auth:entry.lastentry");
        EXPECT_EQ(it.Index(), -1);
        EXPECT_FALSE(it.Next());
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// The registry decides: "phone:" keys go to the default store while no phone store exists,
// "mark:" keys to the bookmark store.
TEST_F(Access, EveryNamespaceHasAStore) {
    for (const char* key : {"browser:a", "phone:b", "ui:c", "app:d", "cat:e", "cookie:f", "auth:g",
                            "state:h", "net:i", "tmp:j", "other:l"}) {
        EXPECT_TRUE(NqConfigSetInt(key, 5)) << key;
        int32_t v = 0;
        EXPECT_TRUE(NqConfigGetInt(key, &v) && v == 5) << key;
    }
    // "mark:" is the bookmark store's: only its own keys, no free values.
    EXPECT_FALSE(NqConfigSetInt("mark:k", 5));
    EXPECT_EQ(NqConfigGetType("mark:k"), kNqConfigUndefined);
    int32_t folders = -1;
    EXPECT_TRUE(NqConfigGetInt("mark:totalFolders", &folders) && folders == 0);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
