// The predictive inputer on the host: key presses sent to it as the suite's key events, the text
// read back from its field. Its candidates are compared with those the T9 layer gives for the
// same keys when driven on its own record, words of the English database are typed by their
// keys, and the composing, space, digit, symbol, clear, full-field and over-long cases are
// checked against the text they leave. The T9 natives' databases are replaced by the language
// database file of the build and a user database in the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "browser/framework/core/init_object.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_input.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "ruda/klvn/devlayer/input/nq_text_inputer_t9.h"
#include "ruda/port/input/input.h"
#include "tests/browser/event_fixture.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// The device's symbols, handed over once: the last is the euro sign, three bytes of UTF-8.
const uint8_t kSymbols[] = "@#$%&\xe2\x82\xac";

alignas(8) u8 g_ldb[1 << 20];
u32 g_ldb_size;
alignas(8) u8 g_udb[kT9UdbSize];
u32 g_udb_opens;

uint32_t open_udb(uint8_t** buffer) {
    g_udb_opens++;
    *buffer = g_udb;
    return 0;
}

uint32_t loader(T9Record* r, uint32_t, const uint8_t** buffer, uint32_t*) {
    u32 language = t9_u16(r, kT9OffLanguage) & 0xFF;
    if (language != 9) return 0; // only English is on the image
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

// The T9 layer on a record of the test's own.
alignas(8) u8 g_record[kT9RecordSize];
u16 g_text[512];
alignas(8) u8 g_aux[1024];
T9Record* own() {
    return reinterpret_cast<T9Record*>(g_record);
}
u32 no_request(T9Record*, T9Request*) {
    return 0;
}

std::string word_of(T9Record* r) {
    std::string s;
    u32 start = t9_u16(r, kT9OffWordStart), n = t9_u16(r, kT9OffWordLength);
    for (u32 i = 0; i < n; i++)
        s += char(g_text[start + i]);
    return s;
}

// Every candidate the layer offers for the digits, in order.
std::vector<std::string> layer_candidates(const std::string& digits) {
    EXPECT_EQ(T9AWInitialize(own(), g_text, g_aux, 512, sizeof g_aux, no_request, loader), 0u);
    EXPECT_EQ(T9AWSetLanguage(own(), 9, 0, 0), 0u);
    for (char c : digits)
        if (T9AWKey(own(), u32(c - '0')) != 0) return {};
    std::vector<std::string> out;
    u32 count = t9_u16(own(), kT9OffCandidates);
    for (u32 i = 0; i < count; i++) {
        out.push_back(word_of(own()));
        T9AWNextCandidate(own());
    }
    return out;
}

// The phone's letters by key, independent of the database.
char key_of(char c) {
    static const char* const kKeys[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
    for (int k = 0; k < 8; k++)
        if (std::string(kKeys[k]).find(c) != std::string::npos) return char('2' + k);
    return 0;
}

class T9Inputer : public EventSuite {
  protected:
    static void SetUpTestSuite() {
        FILE* f = std::fopen(T9_LDB, "rb");
        ASSERT_NE(f, nullptr) << T9_LDB;
        g_ldb_size = u32(std::fread(g_ldb, 1, sizeof g_ldb, f));
        std::fclose(f);
        DevSetSymbolPickerText(kSymbols, sizeof kSymbols - 1);
    }
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart(); // the input modes the field keeps
        DevT9Hooks = {open_udb, nullptr, loader, nullptr};
        DevT9SetLongPressClearsWord(true);
        field = new NqTextEditView(0);
        new_asserts(); // a view belongs in an application's context; this one is the framework's
        inputer = make(3, 3);
        ASSERT_NE(inputer, nullptr);
    }
    void TearDown() override {
        delete inputer;
        EXPECT_EQ(NqTextInputer::T9References(), 0);
        EXPECT_FALSE(DevT9CoreReady()); // shut down with the last inputer
        field->Release();
        drain();
        // Made outside every application, the field took the current skin: it goes with the
        // suite's heap, before the next test's heap.
        NqUISkin::Shutdown();
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    NqTextInputer* make(int32_t kind, int32_t language) {
        return DevCreateT9Inputer(field, kind, 0, language);
    }

    bool press(uint16_t key) {
        NqKeyEvent down(key, inputer->getSinkID());
        bool used = inputer->HandleEvent(&down);
        NqKeyUpEvent up(key, inputer->getSinkID());
        inputer->HandleEvent(&up);
        drain();
        return used;
    }
    void hold(uint16_t key) {
        NqKeyEvent down(key, inputer->getSinkID());
        inputer->HandleEvent(&down);
        NqKeyEvent repeat(key, inputer->getSinkID(), NqKeyEvent::kLongPress, 0, 1);
        inputer->HandleEvent(&repeat);
        NqKeyUpEvent up(key, inputer->getSinkID());
        inputer->HandleEvent(&up);
        drain();
    }
    void type(const std::string& keys) {
        for (char c : keys)
            press(uint16_t(c));
    }
    std::string text() const {
        std::string s;
        std::vector<uint16_t> units(size_t(field->getLength()) + 1);
        int32_t n = field->getChars(0, -1, units.data());
        for (int32_t i = 0; i < n; i++)
            s += char(units[size_t(i)]);
        return s;
    }
    int32_t selectionStart() const {
        int32_t start;
        field->getSelection(&start);
        return start;
    }
    int32_t selectionLength() const { return field->getSelection(nullptr); }
    int32_t cursor() const { return selectionStart() + selectionLength(); }
    std::string selected() const {
        return text().substr(size_t(selectionStart()), size_t(selectionLength()));
    }
    auto* t9() { return static_cast<NqTextInputer_T9*>(inputer); }

    NqTextEditView* field = nullptr;
    NqTextInputer* inputer = nullptr;
};

} // namespace

// 4663 shows its first candidate as the selected composed stretch; down walks the candidates in
// the layer's own order and wraps; '0' ends the word with a space.
TEST_F(T9Inputer, CandidatesInTheLayersOrder) {
    for (const char* keys : {"4663", "43556", "2", "227", "8378", "7867", "63", "266", "5388"}) {
        SCOPED_TRACE(keys);
        std::vector<std::string> want = layer_candidates(keys);
        ASSERT_FALSE(want.empty());
        field->setText("");
        type(keys);
        std::vector<std::string> got;
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(selected(), text()); // the whole word is the composed stretch
            got.push_back(selected());
            press(NqTextInputer_T9::kDownKey);
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(selected(), want[0]); // wrapped round
        press('0');
        EXPECT_EQ(text(), want[0] + " ");
        EXPECT_EQ(selectionLength(), 0);
        EXPECT_EQ(cursor(), int32_t(want[0].size() + 1));
        EXPECT_EQ(t9()->composedLength(), 0);
        EXPECT_EQ(t9()->lastSymbol(), 127u);
    }
    EXPECT_EQ(layer_candidates("4663")[0], "good");
    EXPECT_EQ(layer_candidates("4663")[1], "home");
    EXPECT_EQ(new_asserts(), 0u);
}

// Words of the language database typed by their letters' keys, found among the candidates.
TEST_F(T9Inputer, SampleWordsAreReachable) {
    std::ifstream in(T9_WORDS);
    std::vector<std::string> sample;
    int n = 0;
    for (std::string w; std::getline(in, w); n++) {
        bool letters = !w.empty();
        for (char c : w)
            letters = letters && key_of(c);
        if (letters && n % 50 == 0) sample.push_back(w);
    }
    ASSERT_GT(sample.size(), 300u);
    for (const std::string& w : sample) {
        field->setText("");
        std::string keys;
        for (char c : w)
            keys += key_of(c);
        type(keys);
        bool found = false;
        for (int i = 0; i < 300 && !found; i++) {
            found = selected() == w;
            if (!found) press(NqTextInputer_T9::kDownKey);
        }
        EXPECT_TRUE(found) << w << " on " << keys;
        press('0');
    }
}

TEST_F(T9Inputer, LongPressDigitSpaceAndSymbols) {
    type("4663");
    hold('5'); // the digit goes in through the inputer's own event and ends composing
    EXPECT_EQ(text(), "good5");
    EXPECT_EQ(selectionLength(), 0);
    EXPECT_EQ(cursor(), 5);
    EXPECT_EQ(t9()->composedLength(), 0);
    type("4663");
    EXPECT_EQ(text(), "good5good");
    EXPECT_EQ(selected(), "good");
    hold('0');
    EXPECT_EQ(text(), "good5good0");
    // '*' and the symbol grid: T9Picker below, with an application to show the grid in.
    // '#' switches the field's input mode: in word mode with initial capital the short press
    // gives upper case, the long press alpha mode.
    ASSERT_TRUE(field->setInputMode(3, false));
    ASSERT_TRUE(field->setInputCase(1));
    press('#');
    EXPECT_EQ(field->getInputCase(), 0);
    EXPECT_EQ(field->getInputMode(), 3);
    hold('#');
    EXPECT_EQ(field->getInputMode(), 1);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(T9Inputer, ClearByCharacterWordAndAll) {
    // Nothing composed: clear is the field's.
    field->setText("ab ");
    EXPECT_FALSE(press(NqTextInputer_T9::kClearKey));
    EXPECT_EQ(text(), "ab ");
    // A short press takes the last key back.
    type("4663");
    ASSERT_EQ(text(), "ab good");
    press(NqTextInputer_T9::kClearKey);
    EXPECT_EQ(text(), "ab " + layer_candidates("466")[0]);
    EXPECT_EQ(selected(), layer_candidates("466")[0]);
    // "word": a long press removes the whole composed word.
    type("3");
    hold(NqTextInputer_T9::kClearKey);
    EXPECT_EQ(text(), "ab ");
    EXPECT_EQ(t9()->composedLength(), 0);
    EXPECT_FALSE(press(NqTextInputer_T9::kClearKey)); // nothing left to compose
    // "all": the long press goes to the inputer base's clear.
    DevT9SetLongPressClearsWord(false);
    type("4663");
    hold(NqTextInputer_T9::kClearKey);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(t9()->lastSymbol(), 127u);
    EXPECT_EQ(new_asserts(), 0u);
}

// A digit's first press in a full field is refused, as is a key past the longest sequence.
TEST_F(T9Inputer, FullFieldAndLongestSequence) {
    field->setMaxCharacters(3);
    EXPECT_TRUE(press('4'));
    EXPECT_TRUE(press('6'));
    EXPECT_TRUE(press('6'));
    EXPECT_FALSE(press('3'));
    EXPECT_EQ(text(), layer_candidates("466")[0]);
    press('0');
    EXPECT_EQ(text().size(), 3u); // the space did not fit either
    delete inputer;
    field->setMaxCharacters(-1);
    field->setText("");
    // A 64-letter user word: its 64 keys compose it, a 65th is refused and nothing grows.
    std::u16string word;
    std::string letters, keys;
    for (int i = 0; i < 64; i++) {
        char c = "goodhome"[i % 8];
        word += char16_t(c);
        letters += c;
        keys += key_of(c);
    }
    std::memset(g_udb, 0, sizeof g_udb);
    ASSERT_EQ(T9AWInitialize(own(), g_text, g_aux, 512, sizeof g_aux, no_request, loader), 0u);
    ASSERT_EQ(T9AWSetLanguage(own(), 9, 0, 0), 0u);
    ASSERT_EQ(T9AWUdbActivate(own(), g_udb, sizeof g_udb, 2, 9), 0u);
    ASSERT_EQ(T9AWUdbAdd(own(), reinterpret_cast<const u16*>(word.data()), 64), 0u);
    inputer = make(3, 3);
    ASSERT_NE(inputer, nullptr);
    type(keys);
    EXPECT_EQ(DevT9CoreKeyCount(), 64);
    EXPECT_EQ(text(), letters);
    EXPECT_FALSE(press('2'));
    EXPECT_FALSE(press('7'));
    EXPECT_EQ(DevT9CoreKeyCount(), 64);
    EXPECT_EQ(text(), letters);
    press('0');
    EXPECT_EQ(text(), letters + " ");
    std::memset(g_udb, 0, sizeof g_udb);
}

TEST_F(T9Inputer, FactoryLanguagesAndRefusal) {
    EXPECT_EQ(make(2, 3), nullptr);
    EXPECT_EQ(NqTextInputer::T9References(), 1);
    NqTextInputer* chinese = make(3, 58);
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(chinese->getInputerLanguage(), 4);
    EXPECT_EQ(chinese->getMode(), 3);
    EXPECT_EQ(NqTextInputer::T9References(), 2);
    delete chinese;
    // Suite language 3 is T9 language 9; 0 is T9 language 0, which the database refuses, so
    // the default 9 is set up instead.
    EXPECT_EQ(DevT9SetLanguage(3), 1);
    EXPECT_EQ(DevT9CoreLanguage(), 9);
    EXPECT_EQ(DevT9SetLanguage(0), 1);
    EXPECT_EQ(DevT9CoreLanguage(), 9);
    uint32_t opens = g_udb_opens;
    EXPECT_EQ(DevT9SetLanguage(200), 1); // outside the table: the default
    EXPECT_EQ(g_udb_opens, opens + 1);
    // Without any database T9 refuses, and so does the factory, with the inputer base's
    // exception and nothing made.
    delete inputer;
    inputer = nullptr;
    EXPECT_EQ(NqTextInputer::T9References(), 0);
    DevT9Hooks.loader = nullptr;
    EXPECT_NE(DevT9SetLanguage(3), 1);
    NqTextInputer* refused = nullptr;
    EXPECT_EQ(thrown_by([&] { refused = make(3, 3); }), 5000);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(NqTextInputer::T9References(), 0);
    // The Chinese languages: the layer has no Chinese module.
    DevT9Hooks.loader = loader;
    EXPECT_NE(DevT9SetLanguage(57), 1);
    DevT9Shutdown();
    inputer = make(3, 3);
}

TEST_F(T9Inputer, KeyTableAfterConstruction) {
    struct Row {
        uint16_t first, last, firstAction, shortAction, longAction;
    };
    const Row want[] = {{224, 224, 9, 3, 10}, {'0', '0', 2, 8, 4}, {'1', '9', 2, 3, 4},
                        {'*', '*', 0, 12, 1}, {'#', '#', 0, 6, 7}, {211, 211, 11, 5, 1},
                        {0, 0, 0, 0, 0}};
    const NqKeyRange* r = NqTextInputer_T9::KeyRanges();
    for (const Row& w : want) {
        EXPECT_EQ(r->fFirstKey, w.first);
        EXPECT_EQ(r->fLastKey, w.last);
        EXPECT_EQ(r->fFirstAction, w.firstAction) << w.first;
        EXPECT_EQ(r->fShortAction, w.shortAction) << w.first;
        EXPECT_EQ(r->fLongAction, w.longAction) << w.first;
        r++;
    }
    // Index 4 is key code 8, clear's short code; 14 is 0xE020, '0''s long code; past 17: none.
    NqTextInputer_T9::SetKeyAction(4, 0, 13);
    NqTextInputer_T9::SetKeyAction(14, 0, 14);
    NqTextInputer_T9::SetKeyAction(18, 1, 1);
    EXPECT_EQ(NqTextInputer_T9::KeyRanges()[0].fShortAction, 13);
    EXPECT_EQ(NqTextInputer_T9::KeyRanges()[1].fLongAction, 14);
    NqTextInputer_T9::SetKeyAction(4, 0, 3);
    NqTextInputer_T9::SetKeyAction(14, 0, 4);
}

// A change of the field ends composing; a word of the field becomes the composed word again.
TEST_F(T9Inputer, FieldChangesAndWordEditing) {
    type("4663");
    NqEvent change(kTextEdit_NqEvent, inputer->getSinkID());
    change.setFast16(NqTextEditView::kFocus_Change);
    EXPECT_FALSE(inputer->HandleEvent(&change));
    EXPECT_EQ(t9()->composedLength(), 4);
    change.setFast16(NqTextEditView::kCutCopy_Change);
    EXPECT_TRUE(inputer->HandleEvent(&change));
    EXPECT_EQ(t9()->composedLength(), 0);
    EXPECT_EQ(t9()->lastSymbol(), 127u);

    field->setText("say home");
    // A cursor step: at the word's start backwards or at its end forwards nothing changes.
    int32_t start = -1, length = -1;
    inputer->adjustCursorStep(4, 0, &start, &length, false);
    inputer->adjustCursorStep(8, 0, &start, &length, true);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(length, -1);
    inputer->adjustCursorStep(6, 0, &start, &length, false);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(t9()->composedStart(), 4);
    EXPECT_EQ(t9()->composedLength(), 4);
    // Down goes on from the word's own candidate.
    std::vector<std::string> words = layer_candidates("4663");
    size_t at = 0;
    while (at < words.size() && words[at] != "home")
        at++;
    ASSERT_LT(at, words.size());
    field->setSelection(4, 4);
    press(NqTextInputer_T9::kDownKey);
    EXPECT_EQ(text(), "say " + words[(at + 1) % words.size()]);
    start = length = -1;
    inputer->adjustCursorStep(3, 1, &start, &length, false); // a selection: nothing more
    EXPECT_EQ(start, -1);
}

namespace {

// The symbol grid through the real grid picker: an application in front shows it, the keys
// walk its cells and OK inserts the chosen symbol.
class T9Picker : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        FILE* f = std::fopen(T9_LDB, "rb");
        ASSERT_NE(f, nullptr) << T9_LDB;
        g_ldb_size = u32(std::fread(g_ldb, 1, sizeof g_ldb, f));
        std::fclose(f);
        launch();
        DevSetSymbolPickerText(kSymbols, sizeof kSymbols - 1);
        DevT9Hooks = {open_udb, nullptr, loader, nullptr};
        field = new NqTextEditView(0);
        inputer = DevCreateT9Inputer(field, 3, 0, 3);
        ASSERT_NE(inputer, nullptr);
    }
    void TearDown() override {
        delete inputer;
        field->Release();
        uidemo::harness_run(10);
        ViewSuite::TearDown();
    }
    void key(uint16_t code) {
        uidemo::harness_key(code, true);
        uidemo::harness_key(code, false);
    }
    // '*' to the inputer, then right steps in the grid and OK.
    void pick(int32_t rights) {
        NqKeyEvent down('*', inputer->getSinkID());
        inputer->HandleEvent(&down);
        NqKeyUpEvent up('*', inputer->getSinkID());
        inputer->HandleEvent(&up);
        uidemo::harness_run(10);
        for (int32_t i = 0; i < rights; i++)
            key(233);
        key(212);
        uidemo::harness_run(10);
    }
    NqTextEditView* field = nullptr;
    NqTextInputer* inputer = nullptr;
};

TEST_F(T9Picker, StarPicksASymbolFromTheGrid) {
    uint16_t units[4];
    pick(3);
    ASSERT_EQ(field->getLength(), 1);
    field->getChars(0, -1, units);
    EXPECT_EQ(units[0], u'%');
    // A symbol is a UTF-8 character: the euro sign is one cell and goes in as one character.
    pick(5);
    ASSERT_EQ(field->getLength(), 2);
    field->getChars(0, -1, units);
    EXPECT_EQ(units[1], 0x20AC);
    // Past the last cell the walk wraps to the first.
    pick(6);
    ASSERT_EQ(field->getLength(), 3);
    field->getChars(0, -1, units);
    EXPECT_EQ(units[2], u'@');
}

} // namespace

// The inputer base asks the factory that the services' first level registers, with the current
// input language; without it word mode gets the built-in inputer of the fixed language 4.
TEST_F(T9Inputer, FactoryRegisteredWithTheFirstServiceLevel) {
    delete inputer;
    inputer = NqTextInputer::Create(field, 3, 0);
    ASSERT_NE(inputer, nullptr);
    EXPECT_EQ(inputer->getInputerLanguage(), NqTextInputer::kBuiltInT9Language);
    delete inputer;
    NqInitObject::InitToLevel(NqInitObject::kFirstNonCoreService);
    inputer = NqTextInputer::Create(field, 3, 0);
    ASSERT_NE(inputer, nullptr);
    EXPECT_EQ(inputer->getMode(), 3);
    int32_t language = NqTextInputer::GetLanguage();
    EXPECT_EQ(inputer->getInputerLanguage(), language >= 57 && language <= 59 ? 4 : language);
    type("4663");
    EXPECT_EQ(text(), layer_candidates("4663")[0]);
    delete inputer;
    inputer = nullptr;
    NqInitObject::TerminateToLevel(NqInitObject::kFirstNonCoreService);
    inputer = NqTextInputer::Create(field, 3, 0);
    ASSERT_NE(inputer, nullptr);
    EXPECT_EQ(inputer->getInputerLanguage(), NqTextInputer::kBuiltInT9Language);
}
