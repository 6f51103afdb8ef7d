// Chinese input on uidemo's host loop over a deterministic Chinese module installed in the T9
// layer: pinyin spellings and their choice, candidate pages, a long press taking a candidate and
// the associations that follow it, the clear key, strokes with the omission mark and the partial
// character, the panel's place, and which languages and locales get the inputer and the modes;
// then pinyin and strokes over the T9 layer's own Chinese module and the build's Chinese
// database (T9_CDB), loaded as the device's Chinese loader hands it over.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/NqChineseEditView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "kits/t9/t9_cdb.h"
#include "kits/t9/t9_chinese.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "tests/browser/textedit/t9_database_fixture.h"

namespace {

// The module: keys make three spellings (the first, second and third letters of each key);
// spelling s (1-based) on page p has candidates U+5000 + 100 s + 10 p + i, nine on page 0 and
// four on page 1; strokes have the module's reserved characters U+E000 + i. With no keys a context
// character c has the associations c + 1 .. c + 3. Strokes are kept as entered; a partial character
// stands for the strokes before its position.
struct Double {
    bool pinyin = true;
    std::vector<uint8_t> keys;
    uint32_t spelling = 1, page = 0;
    uint16_t context = 0, partial = 0;
    uint32_t partialAt = 0;
    std::vector<uint32_t> sent;
    std::vector<uint16_t> contexts;
    void reset() { *this = Double(); }
};
Double g;

const char* const kLetters[10] = {"", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};

uint32_t count_now() {
    if (!g.keys.empty()) return g.pinyin && g.page == 1 ? 4 : 9;
    return g.context ? 3 : 0;
}

const T9ChineseModule kModule = {
    [](u32 s) -> u32 {
        g.sent.push_back(s);
        if (s >= 1 && s <= 9) g.keys.push_back(uint8_t(s)), g.spelling = 1, g.page = 0;
        if (s == 17 && g.page == 0 && !g.keys.empty()) g.page = 1;
        if (s == 18) g.page = 0;
        if (s == 20 && !g.keys.empty()) g.keys.pop_back();
        if (s == 127) g.keys.clear();
        return 0;
    },
    [](u32 p) { g.pinyin = p == 1; },
    [] {},
    []() -> u32 { return u32(g.keys.size()); },
    [](u8* out, u32 max) -> u32 {
        u32 n = 0;
        for (uint8_t k : g.keys)
            if (n < max) out[n++] = k;
        return n;
    },
    [](u16* c, u32* at) -> bool {
        if (!g.partial) return false;
        *c = g.partial, *at = g.partialAt;
        return true;
    },
    [](u16 c) -> bool { return c >= 0xE000 && c <= 0xF8FF; },
    [](u16 out[kT9ChineseSlots]) {
        u32 n = count_now();
        for (u32 i = 0; i < n; i++)
            out[i] = g.keys.empty() ? u16(g.context + 1 + i)
                     : g.pinyin     ? u16(0x5000 + 100 * g.spelling + 10 * g.page + i)
                                    : u16(0xE000 + i);
    },
    count_now,
    []() -> bool { return g.page > 0; },
    []() -> bool { return !g.keys.empty() && g.pinyin && g.page == 0; },
    [](u16* out, u32 max) -> u32 {
        u32 n = 0;
        for (u32 s = 0; s < 3; s++) {
            if (s && n < max) out[n++] = ' ';
            for (uint8_t k : g.keys)
                if (n < max) out[n++] = u16(kLetters[k][s < strlen(kLetters[k]) ? s : 0]);
        }
        return n;
    },
    []() -> u32 { return g.keys.empty() ? 0 : g.spelling; },
    []() -> u32 { return g.keys.empty() ? 0 : 3; },
    [](u32 i) { g.spelling = i; },
    [](u16 c) -> u32 {
        g.contexts.push_back(c);
        g.context = c;
        if (c) g.keys.clear(), g.page = 0;
        return 0;
    },
    [] { g.page = 0; },
    [] { g.keys.clear(); },
};

uint32_t chinese_loader(T9Record*, void*) {
    return 0;
}

constexpr uint16_t kDown = 211, kUp = 210, kLeft = 232, kRight = 233, kClear = 224;

std::string utf8(const std::vector<uint16_t>& units) {
    std::string s;
    for (uint16_t u : units) {
        if (u < 0x80) {
            s += char(u);
        } else if (u < 0x800) {
            s += char(0xC0 | u >> 6), s += char(0x80 | (u & 0x3F));
        } else {
            s += char(0xE0 | u >> 12), s += char(0x80 | ((u >> 6) & 0x3F)),
                s += char(0x80 | (u & 0x3F));
        }
    }
    return s;
}

class Chinese : public T9ViewSuite {
  protected:
    void SetUp() override {
        T9ViewSuite::SetUp();
        g.reset();
        T9ChineseInstall(&kModule);
        DevT9Hooks = {open_udb, nullptr, loader, chinese_loader};
        fLocale = DevLocaleText();
        DevLocaleSetText("en_GB_HK");
        NqTextEditView::ResetTextInputState();
        NqTextInputer::UnregisterFactory(NqTextInputer_T9Chinese::Factory);
        NqTextInputer::RegisterFactory(NqTextInputer_T9Chinese::Factory);
        NqTextEditView::SetModeFilter(NqTextInputer_T9Chinese::ModeFilter);
        launch();
    }
    void TearDown() override {
        ViewSuite::TearDown();
        DevLocaleSetText(fLocale.c_str());
        T9ChineseInstall(nullptr);
    }
    NqTextEditView* add(int32_t y, int32_t mode) {
        auto* v = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        v->setBoundsPixels(8, y, 160, 24);
        v->setInputModes(1u << 1 | 1u << 10 | 1u << 12);
        v->setInputMode(NqTextInputer::kAlpha_Mode, false);
        app_->adoptChild(v, -1);
        app_->setFocus(v, NqView::kDirectFocus);
        v->setFocusState(NqTextEditView::kEditing);
        v->setInputMode(mode, false);
        uidemo::harness_run(0);
        return v;
    }
    void press(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_run(0);
        uidemo::harness_key(key, false);
        uidemo::harness_run(10);
    }
    void hold(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_run(1500);
        uidemo::harness_key(key, false);
        uidemo::harness_run(10);
    }
    static NqChineseEditView* panel(NqTextEditView* v) {
        auto* in = static_cast<NqTextInputer_T9Chinese*>(v->getInputer());
        return in ? in->getPanel() : nullptr;
    }
    // The spelling line, with "|START,COUNT" when a stretch of it is selected.
    static std::string spelling(NqTextEditView* v) {
        NqTextEditView* line = panel(v)->spellingLine();
        NqString text;
        line->getText(0, -1, &text);
        int32_t start;
        int32_t count = line->getSelection(&start);
        if (!count) return text.text();
        return std::string(text.text()) + "|" + std::to_string(start) + "," + std::to_string(count);
    }
    // The nine slots, blank ones as "_".
    static std::string slots(NqTextEditView* v) {
        std::string all;
        for (int32_t i = 0; i < NqChineseEditView::kSlots; i++) {
            NqString s;
            panel(v)->getCandidate(i, &s);
            all += i ? " " : "";
            all += strcmp(s.text(), " ") == 0 ? std::string("_") : std::string(s.text());
        }
        return all;
    }
    static std::string text(NqTextEditView* v) {
        NqString t;
        v->getText(0, -1, &t);
        return t.text();
    }
    static std::string row(uint16_t first, int32_t count) {
        std::vector<std::string> cells;
        std::string all;
        for (int32_t i = 0; i < 9; i++) {
            all += i ? " " : "";
            all += i < count ? utf8({uint16_t(first + i)}) : std::string("_");
        }
        return all;
    }
    std::string fLocale;
};

TEST_F(Chinese, PinyinSpellingsPagesAndACandidateWithItsAssociations) {
    NqTextEditView* v = add(40, NqTextInputer::kPinyin_Mode);
    ASSERT_EQ(v->getInputMode(), NqTextInputer::kPinyin_Mode);
    ASSERT_NE(panel(v), nullptr) << "the factory made the Chinese inputer";
    EXPECT_FALSE(v->getInputer()->allowsPredictions());
    EXPECT_EQ(spelling(v), "");
    EXPECT_EQ(slots(v), row(0, 0));
    press('6');
    press('4');
    EXPECT_EQ((std::vector<uint32_t>{6, 4}), g.sent);
    // Three spellings, the first chosen; right and left move the choice, wrapping.
    EXPECT_EQ(spelling(v), "mg nh oi|0,2");
    EXPECT_EQ(slots(v), row(0x5064, 9));
    press(kLeft);
    EXPECT_EQ(spelling(v), "mg nh oi|6,2");
    press(kRight);
    press(kRight);
    EXPECT_EQ(spelling(v), "mg nh oi|3,2");
    EXPECT_EQ(slots(v), row(0x50C8, 9));
    // Down turns the page: four candidates, the previous-page arrow; up turns back.
    EXPECT_TRUE(panel(v)->hasNextArrow());
    press(kDown);
    EXPECT_EQ(slots(v), row(0x50D2, 4));
    EXPECT_TRUE(panel(v)->hasPrevArrow());
    EXPECT_FALSE(panel(v)->hasNextArrow());
    // A slot without a candidate takes nothing.
    hold('9');
    EXPECT_EQ(text(v), "");
    press(kUp);
    EXPECT_EQ(slots(v), row(0x50C8, 9));
    // A long 3 takes the third candidate; its associations follow.
    hold('3');
    std::string taken = utf8({0x50CA});
    EXPECT_EQ(text(v), taken);
    ASSERT_FALSE(g.contexts.empty());
    EXPECT_EQ(g.contexts.back(), 0x50CA);
    EXPECT_EQ(slots(v), row(0x50CB, 3));
    EXPECT_EQ(spelling(v), "");
    // The clear key deletes keys while there are some, else the character before the cursor.
    press('2');
    press('3');
    press(kClear);
    EXPECT_EQ(g.keys, (std::vector<uint8_t>{2}));
    EXPECT_EQ(text(v), taken);
    press(kClear);
    EXPECT_TRUE(g.keys.empty());
    press(kClear);
    EXPECT_EQ(text(v), "");
    // '0' puts a blank in; with no keys entered it becomes the context.
    press('0');
    EXPECT_EQ(text(v), " ");
    EXPECT_EQ(g.contexts.back(), u' ');
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Chinese, StrokesTakeOnlySixKeysAndShowTheLastEightWithAnOmissionMark) {
    NqTextEditView* v = add(40, NqTextInputer::kStrokes_Mode);
    ASSERT_NE(panel(v), nullptr);
    EXPECT_FALSE(g.pinyin);
    for (uint16_t k : {'7', '8', '9'})
        press(k);
    EXPECT_TRUE(g.sent.empty()) << "7, 8 and 9 are no strokes";
    const std::vector<uint16_t> glyph = {0, 0x4E00, 0x4E28, 0x4E3F, 0x4E36, 0x4E5B, 0xFF1F};
    const char* strokes = "1234561234";
    for (const char* s = strokes; *s; s++)
        press(uint16_t(*s));
    ASSERT_EQ(g.keys.size(), 10u);
    std::vector<uint16_t> want = {0x2026};
    for (const char* s = strokes + 2; *s; s++)
        want.push_back(glyph[size_t(*s - '0')]);
    EXPECT_EQ(spelling(v), utf8(want));
    // Nine strokes still show whole.
    press(kClear);
    want.assign(1, glyph[1]);
    for (const char* s = strokes + 1; s < strokes + 9; s++)
        want.push_back(glyph[size_t(*s - '0')]);
    EXPECT_EQ(spelling(v), utf8(want));
    // A partial character at stroke 6 stands for the strokes before it.
    g.partial = 0x6728;
    g.partialAt = 6;
    press('1');
    want = {0x6728, glyph[1], glyph[2], glyph[3], glyph[1]};
    EXPECT_EQ(spelling(v), utf8(want));
    // A candidate in the module's reserved range is chosen but not inserted.
    hold('1');
    EXPECT_EQ(text(v), "");
    // Strokes or a partial character are pending input; a long clear drops the strokes.
    press('2');
    EXPECT_TRUE(v->getInputer()->hasPendingInput());
    hold(kClear);
    EXPECT_TRUE(g.keys.empty());
    EXPECT_TRUE(v->getInputer()->hasPendingInput()) << "the partial character";
    g.partial = 0;
    EXPECT_FALSE(v->getInputer()->hasPendingInput());
}

TEST_F(Chinese, PanelTakesTheSideAwayFromTheField) {
    struct Case {
        int32_t fieldY;
        bool atTop;
    } cases[] = {{40, false}, {150, true}};
    for (const Case& c : cases) {
        NqTextEditView* v = add(c.fieldY, NqTextInputer::kPinyin_Mode);
        NqChineseEditView* p = panel(v);
        ASSERT_NE(p, nullptr);
        NqViewLayer* layer = v->getLayer();
        ASSERT_EQ(p->getParent(), layer);
        EXPECT_EQ(p->getWidth(), layer->getWidth());
        EXPECT_EQ(p->getHeight(), NqChineseEditView::kHeight << 16);
        EXPECT_EQ(p->getY(), c.atTop ? 0 : layer->getHeight() - (NqChineseEditView::kHeight << 16))
            << c.fieldY;
        // The layer and the inputer hold the panel each; another mode takes it away, and only
        // the reference held here is left.
        p->AddRef();
        EXPECT_EQ(p->RefCount(), 3);
        v->setInputMode(NqTextInputer::kAlpha_Mode, false);
        uidemo::harness_run(10);
        EXPECT_EQ(p->getParent(), nullptr);
        EXPECT_EQ(p->RefCount(), 1);
        p->Release();
        v->setFocusState(NqTextEditView::kUnfocused);
        app_->removeChild(v);
        v->Release();
    }
}

TEST_F(Chinese, LanguageAndLocaleDecideTheInputerAndTheModes) {
    const uint32_t all = 1u << 1 | 1u << 10 | 1u << 11 | 1u << 12;
    struct Case {
        const char* locale;
        int32_t language, mode;
        bool made;
        uint32_t allowed;
    } cases[] = {
        {"en_GB_HK", 58, 12, true, all & ~(1u << 11)},
        {"en_GB", 58, 10, true, all & ~(1u << 11)},
        {"en_GB", 4, 12, false, 1u << 1},
        {"en_GB_CN", 4, 10, true, all & ~(1u << 11)},
        {"en_GB_CN", 4, 3, false, all & ~(1u << 11)},
    };
    for (const Case& c : cases) {
        DevLocaleSetText(c.locale);
        EXPECT_EQ(NqTextInputer_T9Chinese::ModeFilter(all, c.language), c.allowed) << c.locale;
        auto* v = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        NqTextInputer* made = NqTextInputer_T9Chinese::Factory(v, c.mode, 1, c.language);
        EXPECT_EQ(made != nullptr, c.made) << c.locale << " " << c.language << " " << c.mode;
        if (made) {
            EXPECT_EQ(made->getMode(), c.mode);
            EXPECT_TRUE(NqTextInputer_T9Chinese::IsChineseLanguage(made->getInputerLanguage()));
            made->Release();
        }
        v->Release();
    }
    EXPECT_EQ(NqTextInputer::T9References(), 0);
}

alignas(8) uint8_t g_chinese_db[1 << 16];
uint32_t g_chinese_db_size;

uint32_t database_loader(T9Record*, void* header) {
    return T9CdbFillHeader(g_chinese_db, g_chinese_db_size, header);
}

// The same inputer over the module that the Chinese database brings.
class ChineseDatabase : public Chinese {
  protected:
    static void SetUpTestSuite() {
        Chinese::SetUpTestSuite();
        FILE* f = std::fopen(T9_CDB, "rb");
        ASSERT_NE(f, nullptr) << T9_CDB;
        g_chinese_db_size = uint32_t(std::fread(g_chinese_db, 1, sizeof g_chinese_db, f));
        std::fclose(f);
    }
    void SetUp() override {
        Chinese::SetUp();
        T9ChineseInstall(nullptr);
        DevT9Hooks.chineseLoader = database_loader;
    }
    static std::string chars(const std::vector<uint16_t>& cs) {
        std::string all;
        for (size_t i = 0; i < 9; i++)
            all += (i ? " " : "") + (i < cs.size() ? utf8({cs[i]}) : std::string("_"));
        return all;
    }
};

TEST_F(ChineseDatabase, PinyinKeysSpellTheTablesSyllablesAndTakeTheirCharacters) {
    NqTextEditView* v = add(40, NqTextInputer::kPinyin_Mode);
    ASSERT_NE(panel(v), nullptr);
    EXPECT_TRUE(g.sent.empty()) << "the database's module, not the double, takes the keys";
    press('6');
    press('4');
    EXPECT_TRUE(g.sent.empty());
    // 6 4 spells "ni" and "mi"; "ni" is 你, and 年, 鸟 and 牛 begin with it.
    EXPECT_EQ(spelling(v), "ni mi|0,2");
    EXPECT_EQ(slots(v), chars({0x4F60, 0x5E74, 0x9E1F, 0x725B}));
    EXPECT_FALSE(panel(v)->hasNextArrow());
    hold('9');
    EXPECT_EQ(text(v), "") << "a slot without a candidate";
    press(kRight);
    EXPECT_EQ(spelling(v), "ni mi|3,2");
    EXPECT_EQ(slots(v), chars({0x7C73, 0x9762, 0x6C11, 0x660E}));
    press(kLeft);
    // A long 3 takes the third candidate, 鸟; the first takes 你, then 们 follows it (你们).
    hold('3');
    EXPECT_EQ(text(v), utf8({0x9E1F}));
    EXPECT_EQ(spelling(v), "");
    EXPECT_EQ(slots(v), chars({}));
    press('6');
    press('4');
    hold('1');
    EXPECT_EQ(slots(v), chars({0x4EEC}));
    hold('1');
    EXPECT_EQ(text(v), utf8({0x9E1F, 0x4F60, 0x4EEC}));
    EXPECT_EQ(slots(v), chars({}));
    // A key that spells nothing is not kept: 9 after 9 4 ("yi", "zh", "zi", "xi").
    press('9');
    press('4');
    press('9');
    EXPECT_EQ(spelling(v), "yi zh zi xi|0,2");
    EXPECT_EQ(slots(v), chars({0x4E00, 0x4EE5, 0x5DF2, 0x610F}));
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ChineseDatabase, StrokesNarrowToTheCharacterAndTenShowTheLastEight) {
    NqTextEditView* v = add(40, NqTextInputer::kStrokes_Mode);
    ASSERT_NE(panel(v), nullptr);
    // The first ten of 道's twelve strokes; only 道 has them.
    const char* strokes = "4313251114";
    for (const char* s = strokes; *s; s++)
        press(uint16_t(*s));
    EXPECT_EQ(slots(v), chars({0x9053}));
    const std::vector<uint16_t> glyph = {0, 0x4E00, 0x4E28, 0x4E3F, 0x4E36, 0x4E5B, 0xFF1F};
    std::vector<uint16_t> want = {0x2026};
    for (const char* s = strokes + 2; *s; s++)
        want.push_back(glyph[size_t(*s - '0')]);
    EXPECT_EQ(spelling(v), utf8(want));
    // 7, 8 and 9 are no strokes; 6 stands for any one.
    press('7');
    press('9');
    press(kClear);
    press(kClear);
    press('6');
    press('6');
    EXPECT_EQ(slots(v), chars({0x9053}));
    hold('1');
    EXPECT_EQ(text(v), utf8({0x9053}));
    EXPECT_EQ(spelling(v), "");
    // Twelve characters begin with 3 4: nine on the first page in the table's order, three on
    // the next.
    press('3');
    press('4');
    EXPECT_EQ(slots(v),
              chars({0x4EBA, 0x4E2A, 0x4F1A, 0x516C, 0x4ECE, 0x5206, 0x7231, 0x4ECA, 0x5165}));
    EXPECT_TRUE(panel(v)->hasNextArrow());
    press(kDown);
    EXPECT_EQ(slots(v), chars({0x516B, 0x7236, 0x7238}));
    EXPECT_TRUE(panel(v)->hasPrevArrow());
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
