// The device's attributes: Accept-Language lists for locale texts, locales by name, id and
// index with the announcement of a change, the Chinese variants, key and soft-key intents, the
// download overrides, the fixed hooks and the configuration names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruda/klvn/devlayer/dev_attributes.h"

namespace {

std::vector<std::string> languages(const char* locale) {
    const char* list[5];
    char buffer[23];
    DevBuildAcceptLanguages(locale, list, buffer);
    std::vector<std::string> out;
    for (int i = 0; i < 5 && list[i]; i++)
        out.push_back(list[i]);
    return out;
}

using L = std::vector<std::string>;

} // namespace

TEST(DevLocale, AcceptLanguagesFollowTheLocaleText) {
    struct Case {
        const char* locale;
        L list;
    } cases[] = {
        {"de_DE", {"de-DE; q=1.0", "de; q=0.8", "en; q=0.6", "*; q=0.4"}},
        {"en_US", {"en-US; q=1.0", "en; q=0.8", "*; q=0.4"}},
        {"fr_CA", {"fr-CA; q=1.0", "fr; q=0.8", "en; q=0.6", "*; q=0.4"}},
        {"EN_GB_TW", {"en", "zh-tw; q=0.8", "zh; q=0.6", "*; q=0.4"}},
        {"en_GB_CN", {"en", "zh-cn; q=0.8", "zh; q=0.6", "*; q=0.4"}},
        {"zh_TW", {"zh-tw", "zh; q=0.8", "en; q=0.6", "*; q=0.4"}},
        {"ZH_cn", {"zh-cn", "zh; q=0.8", "en; q=0.6", "*; q=0.4"}},
        {"en_GB_HK", {"en-GB; q=1.0", "en; q=0.8", "*; q=0.4"}}, // no fixed list of its own
        // Too short to hold a language and a country: the current locale (en_US) stands in.
        {"", {"en-US; q=1.0", "en; q=0.8", "*; q=0.4"}},
        {"de", {"en-US; q=1.0", "en; q=0.8", "*; q=0.4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languages(c.locale), c.list) << c.locale;
    // The device's own list is built once: a later locale text does not change it.
    DevLocaleSetText("it_IT");
    const char* const* list = DevGetAcceptLanguages();
    EXPECT_STREQ(list[0], "it-IT; q=1.0");
    DevLocaleSetText("fr_FR");
    EXPECT_EQ(DevGetAcceptLanguages(), list);
    EXPECT_STREQ(list[0], "it-IT; q=1.0");
    EXPECT_EQ(DevGetExtraHeaders(nullptr, 0), 0);
}

TEST(DevLocale, ByNameIdAndIndex) {
    // From the start en_US is current.
    int32_t index = -1;
    EXPECT_EQ(DevLocaleGetCurrent(&index), 3);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(DevLocaleGetTag(), "en-US");
    struct Name {
        const char* text;
        const char* tag; // after the call
    } names[] = {{"fr", "fr-FR"},    {"xx", "fr-FR"},    {"zh", "zh-CN"},    {"en_GB_CN", "zh-CN"},
                 {"en_GB", "en-GB"}, {"de_DE", "de-DE"}, {"zh_TW", "zh-TW"}, {"en", "en-US"},
                 {"EN", "en-US"},    {nullptr, "en-US"}};
    for (const Name& n : names) {
        DevLocaleSetByName(n.text);
        EXPECT_STREQ(DevLocaleGetTag(), n.tag) << (n.text ? n.text : "(null)");
    }
    EXPECT_EQ(DevLocaleCount(), 9);
    const int32_t ids[] = {3, 4, 1, 10, 7, 13, 57, 58, 59};
    for (int32_t i = 0; i < 9; i++) {
        EXPECT_EQ(DevLocaleIdAt(i), ids[i]);
        EXPECT_EQ(DevLocaleIndexOf(ids[i]), i);
    }
    EXPECT_EQ(DevLocaleIdAt(9), -1);
    EXPECT_EQ(DevLocaleIdAt(-1), -1);
    EXPECT_EQ(DevLocaleIndexOf(60), -1);
    EXPECT_EQ(DevLocaleIndexOf(2), -1);
    // A change is announced as legacy device event 8; no change, or an unknown id, is not.
    // Before run level 0 the suite refuses legacy events, so the calls only change the index.
    DevLocaleSetByName("en_GB");
    EXPECT_FALSE(DevLocaleSetCurrent(4));
    EXPECT_FALSE(DevLocaleSetCurrent(99));
    EXPECT_EQ(DevLocaleGetCurrent(nullptr), 4);
    EXPECT_TRUE(DevLocaleSetCurrent(59));
    EXPECT_EQ(DevLocaleGetCurrent(&index), 59);
    EXPECT_EQ(index, 8);
    DevLocaleSetByName("en_US");
}

TEST(DevLocale, ChineseVariantsOfTheLocaleText) {
    struct Case {
        const char* text;
        int32_t variant;
        bool capable;
    } cases[] = {{"en_GB_CN", 57, true},  {"en_GB_HK", 58, true}, {"en_GB_TW", 59, true},
                 {"zh_CN", -1, true},     {"zh_HK", -1, true},    {"zh_TW", -1, true},
                 {"en_gb_tw", -1, false}, {"en_GB", -1, false},   {"de_DE", -1, false}};
    for (const Case& c : cases) {
        DevLocaleSetText(c.text);
        EXPECT_EQ(DevLocaleChineseVariant(), c.variant) << c.text;
        EXPECT_EQ(DevLocaleIsChineseCapable(), c.capable) << c.text;
    }
    // The text keeps at most 15 characters.
    DevLocaleSetText("abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(DevLocaleText(), "abcdefghijklmno");
}

TEST(DevSoftKeys, KeyIntentsAndPlacements) {
    struct Case {
        int32_t key;
        std::string intents;
    } cases[] = {
        {208, {23, 24}},
        {224, {3, 1, 2, 10, 5, 6}},
        {225, {14, 9}},
        {229, {1, 3, 2, 10, 5, 6}},
        {230, {13}},
        {231, {6, 5}},
        {232, {1, 2, 10}},
        {233, {18, 12, 22, 21, 19}},
        {244, {18, 12, 22, 21, 19, 23, 8, 7}},
    };
    for (const Case& c : cases) {
        const uint8_t* got = DevGetKeyIntents(c.key);
        ASSERT_NE(got, nullptr) << c.key;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got)), c.intents) << c.key;
    }
    for (int32_t key : {0, 207, 226, 245, 0x10000 + 208})
        EXPECT_EQ(DevGetKeyIntents(key), nullptr) << key;
    int32_t count = 0;
    const DevSoftKeyIntent* info = DevGetSoftKeyIntentInfo(&count);
    ASSERT_EQ(count, 25);
    const uint8_t placement[25] = {0, 3, 2, 2, 0, 2, 2, 0, 0, 2, 2, 2, 0,
                                   2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3};
    const uint8_t rank[25] = {255, 6,  8, 10, 22, 12, 11, 19, 18, 13, 7,  7, 3,
                              14,  15, 9, 16, 20, 0,  5,  21, 4,  1,  17, 2};
    for (int i = 0; i < 25; i++) {
        EXPECT_EQ(info[i].placement, placement[i]) << i;
        EXPECT_EQ(info[i].rank, rank[i]) << i;
    }
}

TEST(DevHooks, DownloadsClipboardAlertsAndNames) {
    const DevDownloadOverrides* o = DevGetDownloadOverrides(nullptr, 3, "application/java-archive");
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(o->steps[i] != nullptr, i == 4 || i == 6) << i;
    EXPECT_EQ(o->steps[4](nullptr, nullptr), 0);
    EXPECT_EQ(o->steps[6](nullptr, nullptr), 0);
    EXPECT_EQ(DevGetDownloadOverrides(nullptr, 3, "APPLICATION/JAVA"), o);
    EXPECT_EQ(DevGetDownloadOverrides(nullptr, 3, "application/jav"), nullptr);
    EXPECT_EQ(DevGetDownloadOverrides(nullptr, 2, "application/java-archive"), nullptr);
    EXPECT_EQ(DevGetDownloadOverrides(nullptr, 3, nullptr), nullptr);
    EXPECT_EQ(DevGetDownloadOverrides(nullptr, 3, "text/plain"), nullptr);
    EXPECT_EQ(DevDownloadConfirmWanted(), 1);
    EXPECT_EQ(DevDownloadVerdict(), 0);
    EXPECT_EQ(DevDownloadPassThrough(53), 53);
    char text[4] = "abc";
    EXPECT_EQ(DevClipGetText(text, 4), 0);
    EXPECT_STREQ(text, "abc");
    DevClipSetText("x", 1);
    EXPECT_EQ(DevClipPutText(1, "x", 1), 1);
    EXPECT_EQ(DevClipPending(), 0);
    EXPECT_EQ(DevClipMaxLength(), 0);
    EXPECT_EQ(DevAlertShow(1, "t", nullptr), 0);
    EXPECT_EQ(DevGetResources(text), nullptr);
    // The symbol picker text is taken once, as a copy of the bytes given.
    static const uint8_t first[] = "!?X", second[] = "#";
    EXPECT_EQ(DevGetSymbolPickerText(), nullptr);
    DevSetSymbolPickerText(first, 2);
    DevSetSymbolPickerText(second, 1);
    EXPECT_NE(DevGetSymbolPickerText(), first);
    EXPECT_STREQ(reinterpret_cast<const char*>(DevGetSymbolPickerText()), "!?");
    const char* statuses[] = {"OK",           "Undefined",     "InvalidOffset",
                              "AccessDenied", "InvalidFormat", "NoMemory",
                              "StatusError"};
    for (int i = 0; i < 7; i++)
        EXPECT_STREQ(DevConfigStatusName(i), statuses[i]);
    EXPECT_STREQ(DevConfigStatusName(9), "Bad NqConfigStatus value");
    EXPECT_STREQ(DevConfigStatusName(-1), "Bad NqConfigStatus value");
    const char* types[] = {"Int", "String", "Data", "Internal", "Undefined"};
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(DevConfigTypeName(i), types[i]);
    EXPECT_STREQ(DevConfigTypeName(5), "Bad NqConfigType value");
}
