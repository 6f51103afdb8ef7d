// Emoticon sets: loading the numbered form (and the resources whose absence stops it), the
// longest-match conversion to code points and back, image choice by cutoff, the module's
// sharing of sets between applications, and picker strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/framework/emoticon/NqEmotPickerString.h"
#include "tests/browser/emoticon/emot_fixture.h"

namespace {

std::string utf8(uint32_t c) {
    NqString s;
    s.appendUnichar(NqUnichar(c));
    return s.text();
}

class Sets : public EmotSuite {
  protected:
    NqEmotMgr* load(const std::vector<OresTestEntry>& entries, bool* ok = nullptr) {
        NqResources* r = open(entries);
        EXPECT_NE(r, nullptr);
        auto* mgr = new NqEmotMgr;
        bool loaded = mgr->load(r);
        if (ok) *ok = loaded;
        if (r) r->Release();
        return mgr;
    }
    std::string to_code_points(NqEmotMgr* mgr, const std::string& text, bool* replaced = nullptr) {
        NqString out;
        bool r = mgr->textToCodePoints(text.data(), int32_t(text.size()), &out);
        if (replaced) *replaced = r;
        return std::string(out.text(), size_t(out.length()));
    }
    std::string to_text(NqEmotMgr* mgr, const std::string& text) {
        NqString out;
        mgr->codePointsToText(text.data(), int32_t(text.size()), &out);
        return std::string(out.text(), size_t(out.length()));
    }
};

TEST_F(Sets, TextBecomesCodePointsWithTheLongestEquivalentAndComesBackAsTheFirst) {
    bool ok = false;
    NqEmotMgr* mgr = load(emot_set_entries(12, ":-) :)\n:( :-(\n:-)) ;;"), &ok);
    ASSERT_TRUE(ok);
    uint32_t first, last;
    mgr->getRange(&first, &last);
    // The built-in set took the first block.
    EXPECT_EQ(first, 0xF606u);
    EXPECT_EQ(last, 0xF608u);
    const std::string smile = utf8(first), sad = utf8(first + 1), big = utf8(first + 2);
    struct Case {
        const char* text;
        std::string want;
        bool replaced;
    } cases[] = {
        {"ok :-) fine", "ok " + smile + " fine", true},
        {":)", smile, true},
        {":-))", big, true}, // the longest equivalent wins over ":-)"
        {":-)):)", big + smile, true},
        {"a:", "a:", false}, // a trailing lone colon is copied
        {":", ":", false},
        {":-", ":-", false},
        {";;:(", big + sad, true},
        {"\xC3\xA9:-(", "\xC3\xA9" + sad, true}, // a multi-byte character is copied whole
        {"", "", false},
    };
    for (const Case& c : cases) {
        bool replaced = !c.replaced;
        EXPECT_EQ(to_code_points(mgr, c.text, &replaced), c.want) << c.text;
        EXPECT_EQ(replaced, c.replaced) << c.text;
    }
    // Back: each emoticon's first equivalent, not necessarily the one typed.
    EXPECT_EQ(to_text(mgr, to_code_points(mgr, "x :) y :-( ;;")), "x :-) y :( :-))");
    // A private code point of no entry is copied.
    EXPECT_EQ(to_text(mgr, utf8(0xF610) + "z"), utf8(0xF610) + "z");
    int32_t at = -1, matched = 0;
    NqEmotEntry* entry = nullptr;
    ASSERT_TRUE(mgr->findFirst("ab :( c", 7, &at, &matched, &entry));
    EXPECT_EQ(at, 3);
    EXPECT_EQ(matched, 2);
    EXPECT_EQ(entry->codePoint(), first + 1);
    EXPECT_FALSE(mgr->findFirst("abc:", 4, &at, &matched, &entry));
    mgr->Release();
}

TEST_F(Sets, AOneByteEquivalentIsRefusedAndTheOthersStillWork) {
    NqEmotMgr* mgr = load(emot_set_entries(12, "X :-x xx\n:-)"));
    EXPECT_EQ(mgr->countEntries(), 2);
    const std::string x = utf8(mgr->entryAt(0)->codePoint());
    EXPECT_EQ(to_code_points(mgr, "X :-x xx"), "X " + x + " " + x);
    NqString text;
    mgr->entryAt(0)->getText(0xF600, &text);
    EXPECT_STREQ(text.text(), ":-x"); // the first kept equivalent
    mgr->Release();
}

TEST_F(Sets, MissingResourcesStopTheLoadWithoutCodePoints) {
    struct Case {
        const char* what;
        std::vector<OresTestEntry> entries;
        int32_t entries_kept;
    } cases[] = {
        {"no base point size", emot_set_entries(-1, ":-)\n:-("), 0},
        {"no image of line 1", emot_set_entries(12, ":-)\n:-(\n;-)", 12, {101}), 1},
        {"a line of one byte", emot_set_entries(12, ":-)\nx\n;-)"), 1},
        {"no equivalents", {{94, "int", emot_s32(12)}}, 0},
    };
    for (const Case& c : cases) {
        bool ok = true;
        uint32_t next = NqUnicodeImage::AllocateRange(0);
        NqEmotMgr* mgr = load(c.entries, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(mgr->countEntries(), c.entries_kept) << c.what;
        uint32_t first, last;
        mgr->getRange(&first, &last);
        EXPECT_EQ(first, 0u) << c.what;
        // Nothing was allocated or registered: the code point it would have had draws no image.
        EXPECT_EQ(NqUnicodeImage::AllocateRange(0), next) << c.what;
        NqUnicodeImageInfo info;
        EXPECT_EQ(NqUnicodeImage::CreateImage(next, 12, &info), nullptr) << c.what;
        EXPECT_EQ(to_code_points(mgr, ":-)"), ":-)") << c.what;
        mgr->Release();
    }
    // An image that exists but is no picture is skipped and the numbering goes on.
    auto entries = emot_set_entries(12, ":-)\n:-(\n;-)", 12, {101});
    entries.push_back({101, "bmp", "not a picture"});
    bool ok = false;
    NqEmotMgr* mgr = load(entries, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(mgr->countEntries(), 2);
    EXPECT_STREQ(mgr->entryAt(1)->firstEquivalent(), ";-)");
    mgr->Release();
}

TEST_F(Sets, TheMarkupFormComesFirstWithItsDefaultsAndCutoffs) {
    const std::string markup =
        "<emots><defaults points='12' top='1' scale='true'/>"
        "<emot utf8=':-) :)' scale='false'><img res='res:101'/>"
        "<img res='res:102' points='16' cutoff='16' adv-x='20'/></emot>"
        "<emot utf8='x :x'><img res='res:999'/></emot></emots>";
    auto entries = emot_set_entries(12, "(numbered)"); // ignored: the mark-up is read
    entries.push_back({90, "text/xml", emot_text(markup)});
    entries.push_back({101, "bmp", emot_bmp(12, 12)});
    entries.push_back({102, "bmp", emot_bmp(16, 16)});
    bool ok = false;
    NqEmotMgr* mgr = load(entries, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(mgr->countEntries(), 2);
    NqUnicodeImageInfo info{};
    NqImage* image = mgr->entryAt(0)->createImage(0, 12, &info);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.fPointSize, 12);
    EXPECT_EQ(info.fAdvance, 12); // 255: the picture's width
    EXPECT_EQ(info.fTop, 1);
    EXPECT_EQ(info.fFlags, NqUnicodeImageInfo::kFixedSize_Flag); // the emot does not scale
    image->Release();
    image = mgr->entryAt(0)->createImage(0, 20, &info);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.fPointSize, 16);
    EXPECT_EQ(info.fAdvance, 20);
    image->Release();
    // An "img" without a loadable picture is skipped: its emot has no picture.
    EXPECT_EQ(mgr->entryAt(1)->countImages(), 0);
    EXPECT_EQ(mgr->entryAt(1)->createImage(0, 12, &info), nullptr);
    EXPECT_EQ(to_code_points(mgr, "(numbered)"), "(numbered)");
    uint32_t first, last;
    mgr->getRange(&first, &last);
    EXPECT_EQ(to_code_points(mgr, "a :) :x"), "a " + utf8(first) + " " + utf8(first + 1));
    mgr->Release();
}

TEST_F(Sets, TheImageOfTheLargestCutoffAtMostThePointSizeIsChosen) {
    NqEmotEntry entry;
    std::string small = emot_bmp(8, 8), large = emot_bmp(20, 20);
    entry.addImage(NqImage::CreateFromBytes(small.data(), int32_t(small.size())),
                   {12, 255, 0, 0, 0}, 0);
    entry.addImage(NqImage::CreateFromBytes(large.data(), int32_t(large.size())),
                   {16, 18, 1, -2, 1}, 16);
    struct Case {
        uint8_t points;
        uint8_t advance;
        uint8_t infoPoints;
    } cases[] = {{12, 8, 12}, {15, 8, 12}, {16, 18, 16}, {20, 18, 16}, {1, 8, 12}};
    for (const Case& c : cases) {
        NqUnicodeImageInfo info{};
        NqImage* image = entry.createImage(0, c.points, &info);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(info.fAdvance, c.advance) << int(c.points); // 255 became the width
        EXPECT_EQ(info.fPointSize, c.infoPoints) << int(c.points);
        image->Release();
    }
}

TEST_F(Sets, ApplicationsNamingOneImageShareOneSetAndForgettingKeepsItForOthers) {
    const NqResImage* set = image(emot_set_entries(12, ":-)\n:-("));
    NqEmotMgr* builtin = NqEmotMgr::GetCurrent();
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->countEntries(), 6);
    ASSERT_TRUE(NqEmotMgr::SetEmoticonSet(set));
    NqEmotMgr* a = NqEmotMgr::GetCurrent();
    NqEmotMgr* b = NqEmotMgr::LoadManager(set);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, builtin);
    // The application goes: the set stays with the cache and with the callers' references.
    NqEmotMgr::ForgetApplication(nullptr);
    NqEmotMgr* again = NqEmotMgr::GetCurrent();
    EXPECT_EQ(again, builtin); // a new record takes the default
    NqUnicodeImageInfo info;
    uint32_t first, last;
    a->getRange(&first, &last);
    NqImage* image = NqUnicodeImage::CreateImage(first, 12, &info);
    EXPECT_NE(image, nullptr);
    if (image) image->Release();
    again->Release(), a->Release(), b->Release(), builtin->Release();
}

TEST_F(Sets, PickerStringsSkipBadTokensAndKeepTheGoodOnes) {
    NqEmotMgr* mgr = NqEmotMgr::GetCurrent();
    ASSERT_NE(mgr, nullptr);
    struct Case {
        const char* text;
        int32_t cells;
        uint32_t reports;
    } cases[] = {
        {"0xF600-0xF60F", 16, 0},
        {"0xf600-0xf60f :-)", 17, 0},
        {"0xF60F-0xF600", 0, 1},               // reversed
        {"0xDFFF-0xE001 0xE000-0xE001", 2, 1}, // outside the private area
        {"0xF600-F60F", 0, 1},                 // no second "0x"
        {"0xF6G0-0xF60F", 0, 1},               // a bad digit
        {"0xF600-", 0, 1},                     // unterminated
        {":-) ??", 1, 1},                      // unknown text
        {":-)  :-(", 2, 1},                    // a token beginning with a blank
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        NqTArray<NqUnicodeImage*> items;
        uint32_t before = DevAssertCount();
        bool ok = NqEmotPicker_ParseString(c.text, int32_t(strlen(c.text)), mgr, &items);
        EXPECT_EQ(ok, c.cells > 0) << c.text;
        EXPECT_EQ(NqEmotPicker_CountCells(items), c.cells) << c.text;
        EXPECT_EQ(DevAssertCount() - before, c.reports) << c.text;
        NqEmotPicker_ReleaseItems(&items);
    }
    mgr->Release();
}

TEST_F(Sets, APickerWithoutItsPointSizeResourceDoesNotLoad) {
    NqResources* builtin = NqResourceFactory::OpenROM(NqEmotMgr::BuiltinImage());
    ASSERT_NE(builtin, nullptr);
    NqEmotMgr* mgr = NqEmotMgr::GetCurrent();
    NqEmotPickerLayout layout{};
    NqTArray<NqUnicodeImage*> items;
    EXPECT_TRUE(NqEmotPicker_Load(builtin, 1, mgr, &layout, &items));
    EXPECT_EQ(NqEmotPicker_CountCells(items), 6);
    EXPECT_EQ(layout.pointSize, 12);
    NqEmotPicker_ReleaseItems(&items);
    builtin->Release();
    NqResources* r = open({{9, "text", emot_text("0xF600-0xF60F")}, {4, "int", emot_s32(16)},
                           {5, "int", emot_s32(16)}, {6, "int", emot_s32(2)},
                           {7, "int", emot_s32(2)}});
    new_asserts();
    EXPECT_FALSE(NqEmotPicker_Load(r, 1, mgr, &layout, &items));
    EXPECT_EQ(new_asserts(), 1u); // "Missing Critical Emoticon Picker Resource Data"
    EXPECT_EQ(items.count(), 0);
    r->Release();
    mgr->Release();
}

} // namespace
