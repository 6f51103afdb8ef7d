// The engine's character steps and classes on UTF-8 text (non-ASCII, broken and cut
// sequences), its texts and its built-in icons from the resource image built with the library:
// each icon's picture read back by ImageMagick's identify at its real size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/glue/tv_resource_provider.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/browser/suite_fixture.h"

namespace {

// The engine's resources on the running suite (its memory and resource readers).
class EngineResources : public Suite {};

TEST(EngineText, CharacterStepsOverUtf8) {
    const struct {
        const char* text;
        int32_t length;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"\xC3\xA9t\xC3\xA9", 2}, // e acute
        {"\xE2\x82\xAC", 3},      // euro sign
        {"\xF0\x9D\x84\x9E", 4},  // musical G clef
        {"\xC3(", 1},             // a lead byte without its continuation
        {"\xE2\x82", 1},          // a sequence cut by the text's end
        {"\x80\x80", 1},          // a continuation byte on its own
        {"\xF0\x9D\x84", 1},      // four announced, three there
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVTextCharLength(c.text), c.length) << c.text;
    EXPECT_EQ(TVTextCharLength(nullptr), 0);

    // Back from the end of each text: the start of its last character, never before the start.
    const struct {
        const char* text;
        int32_t last; // offset of the last character's start
    } back[] = {
        {"ab", 1},
        {"a\xC3\xA9", 1},
        {"a\xE2\x82\xAC", 1},
        {"\xF0\x9D\x84\x9E", 0},
        {"a\x80", 1},     // a stray continuation byte steps back alone
        {"a\xE2\x82", 2}, // a cut sequence: one byte
        {"\x80\x80\x80\x80\x80", 4},
    };
    for (const auto& b : back) {
        const char* end = b.text + strlen(b.text);
        EXPECT_EQ(TVTextPrevChar(b.text, end) - b.text, b.last) << b.text;
    }
    const char* t = "x";
    EXPECT_EQ(TVTextPrevChar(t, t), t);
}

// The classes and cases follow the suite's Unicode tables, which cover what they cover.
TEST(EngineText, ClassesAndCasesOfTheSuitesTables) {
    const struct {
        uint32_t c;
        bool alpha, digit, space;
        uint32_t lower, upper;
    } cases[] = {
        {'a', true, false, false, 'a', 'A'},
        {'Z', true, false, false, 'z', 'Z'},
        {'7', false, true, false, '7', '7'},
        {' ', false, false, true, ' ', ' '},
        {'-', false, false, false, '-', '-'},
        {0xC9, true, false, false, 0xE9, 0xC9},       // E acute
        {0x141, true, false, false, 0x142, 0x141},    // L with stroke
        {0x1C4, true, false, false, 0x1C6, 0x1C4},    // DZ with caron
        {0x2B0, true, false, false, 0x2B0, 0x2B0},    // a modifier letter: a letter without case
        {0xA0, false, false, true, 0xA0, 0xA0},       // no-break space
        {0x2003, false, false, true, 0x2003, 0x2003}, // em space
        // Beyond the suite's tables (Latin up to the modifier letters, the ASCII digits, the
        // space separators of the general punctuation): no class, no case.
        {0x436, false, false, false, 0x436, 0x436},    // Cyrillic zhe
        {0x663, false, false, false, 0x663, 0x663},    // Arabic-Indic digit three
        {0x3000, false, false, false, 0x3000, 0x3000}, // ideographic space
        {0x20AC, false, false, false, 0x20AC, 0x20AC}, // euro sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(TVTextIsAlpha(c.c), c.alpha);
        EXPECT_EQ(TVTextIsDigit(c.c), c.digit);
        EXPECT_EQ(TVTextIsSpace(c.c), c.space);
        EXPECT_EQ(TVTextMapCharCase(c.c), c.lower);
        EXPECT_EQ(TVTextMapCharCaseAlt(c.c), c.upper);
    }
}

TEST_F(EngineResources, TextsStayValidAndUnknownNumbersAreEmpty) {
    const char* quote = TVGetResource(6413);
    const char* memory = TVGetResource(5128);
    EXPECT_STREQ(quote, "\"");
    EXPECT_STREQ(memory, "Out of memory");
    EXPECT_STREQ(TVGetResource(5152), "Area: "); // its trailing blank kept
    EXPECT_STREQ(quote, "\"");                   // still valid after later look-ups
    EXPECT_STREQ(TVGetResource(20796), "");
    EXPECT_STREQ(TVGetResource(4), ""); // an icon's number is no text
    EXPECT_STREQ(TVGetResource(99999), "");
    EXPECT_STREQ(TVGetResource(-1), "");
    NqMID* m = GlueResourceText(6400);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(NqMidGetSize(m), 3);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(m)), "OK");
    GlueMemRelease(m);
}

// What identify reads of a picture's bytes: "WIDTH HEIGHT", or "" when it cannot run.
std::string identify(NqMID* m) {
    char path[] = "/tmp/engine-icon-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    ssize_t n = NqMidGetSize(m);
    bool ok = write(fd, NqMidGetPtr(m), size_t(n)) == n;
    close(fd);
    std::string out;
    if (ok) {
        std::string cmd = std::string("identify -format '%w %h' bmp:") + path + " 2>/dev/null";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[64];
            size_t got = fread(buf, 1, sizeof buf - 1, p);
            out.assign(buf, got);
            if (pclose(p) != 0) out.clear();
        }
    }
    unlink(path);
    return out;
}

TEST_F(EngineResources, IconsLoadWithTheirRealSize) {
    if (system("identify -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "identify (imagemagick) not installed";
    for (int32_t number : {1, 3, 6, 24, 109, 175, 500, 527, 536, 561}) {
        SCOPED_TRACE(number);
        NqMID* m = TVIconLoad(number);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(identify(m), "12 12");
        GlueMemRelease(m);
    }
    // Two icons never share a picture.
    NqMID* a = TVIconLoad(3);
    NqMID* b = TVIconLoad(6);
    ASSERT_EQ(NqMidGetSize(a), NqMidGetSize(b));
    EXPECT_NE(memcmp(NqMidGetPtr(a), NqMidGetPtr(b), size_t(NqMidGetSize(a))), 0);
    GlueMemRelease(a);
    GlueMemRelease(b);
    for (int32_t number : {0, 176, 499, 562, -3})
        EXPECT_EQ(TVIconLoad(number), nullptr) << number;
}

// The engine's table offered as the suite's resources: a text from 5120 on is found by its id
// with its size, type and bytes; a range is read only while it lies inside; ids below 5120 and
// missing ones give the empty handle; the set is not enumerated.
TEST_F(EngineResources, TheLegacyTextsAreASetOfTheSuitesResources) {
    NavSelectResources(); // the engine's table of the suite's language, as the engine's start
    int32_t tableSize = 0;
    const uint8_t* table = BrowserFindResource(5140, &tableSize); // the table the set reads
    ASSERT_NE(table, nullptr);
    NqResources* set = TVBrowserResourcesNew();
    ASSERT_NE(set, nullptr);
    const char* expected = TVGetResource(5140);
    ASSERT_TRUE(expected && expected[0]);
    const int32_t size = int32_t(strlen(expected)) + 1;
    NqResHandle h = set->getHandle(5140);
    EXPECT_EQ(h.fEntry, 5140u);
    EXPECT_EQ(h.fAux, 0u);
    EXPECT_EQ(set->getResourceSize(h), size);
    NqString type;
    set->getResourceType(h, &type);
    EXPECT_STREQ(type.text(), "NqBrResTypeText");
    std::string whole(size_t(size), '?');
    ASSERT_TRUE(set->read(h, whole.data()));
    EXPECT_STREQ(whole.c_str(), expected);
    EXPECT_EQ(tableSize, size);
    EXPECT_EQ(set->lock(h), static_cast<const void*>(table));
    set->unlock(h);
    const struct {
        uint32_t offset, length;
        bool read;
    } kRanges[] = {{0, uint32_t(size), true}, {1, uint32_t(size) - 1, true}, {1, uint32_t(size), false},
                   {uint32_t(size), 0, true}, {uint32_t(size), 1, false}, {0xFFFFFFFFu, 2, false}};
    for (const auto& r : kRanges) {
        char part[64];
        memset(part, '#', sizeof part);
        EXPECT_EQ(set->readBytes(h, r.offset, r.length, part), r.read) << r.offset << "+" << r.length;
        if (r.read)
            EXPECT_EQ(memcmp(part, expected + r.offset, r.length), 0) << r.offset;
        else
            EXPECT_EQ(part[0], '#') << "nothing copied for " << r.offset << "+" << r.length;
    }
    // A built-in deck is in the same table.
    EXPECT_GT(set->getResourceSize(set->getHandle(20483)), 0);
    for (uint32_t id : {5119u, 100u, 0u, 65000u}) {
        NqResHandle none = set->getHandle(id);
        EXPECT_TRUE(none.isEmpty()) << id;
        EXPECT_EQ(set->getResourceSize(none), 0) << id;
        set->getResourceType(none, &type);
        EXPECT_STREQ(type.text(), "") << id;
        char b[4] = "ab";
        EXPECT_FALSE(set->read(none, b)) << id;
    }
    EXPECT_EQ(set->getCount(), 0);
    EXPECT_TRUE(set->getHandleAt(0).isEmpty());
    EXPECT_TRUE(set->getHandleByType("NqBrResTypeText", 0).isEmpty());
    for (int32_t group : {0, 1, 2}) {
        set->getTypeName(group, &type);
        EXPECT_STREQ(type.text(), group == 0   ? "NqBrResTypeIcon"
                                  : group == 1 ? "NqBrResTypeText"
                                               : "NqBrResTypeUnknown");
    }
    set->Release();
}

} // namespace
