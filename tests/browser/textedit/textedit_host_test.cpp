// Text fields on uidemo's host loop: key sessions read back as the field's text and selection
// (multi-tap cycling, the cycle timer, long presses, full fields, digits of the phone hint),
// the cycle time from the configuration, the maximum length, the input modes with their labels,
// '#' switching and the remembered state, soft keys from the handset's template, the clear
// key's long press, autofill, out-of-range arguments and word learning.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"
#include "tests/browser/textedit/t9_database_fixture.h"

namespace {

constexpr uint16_t kUp = 210, kDown = 211, kClear = 224, kLeft = 232;

class TextEdit : public T9ViewSuite {
  protected:
    void SetUp() override {
        T9ViewSuite::SetUp();
        std::memset(g_udb, 0, sizeof g_udb);
        DevT9Hooks = {open_udb, nullptr, loader, nullptr};
        NqConfigAdminStart(); // afresh
        NqTextEditView::ResetTextInputState();
        NqTextEditView::ResetHandsetSettings();
        launch();
        field = add(40);
    }
    void TearDown() override {
        NqTextEditView::ResetHandsetSettings();
        NqConfigAdminStart(); // afresh
        ViewSuite::TearDown();
    }
    // A one-line alpha field in lower case at y, 160x24.
    NqTextEditView* add(int32_t y, uint32_t settings = 0) {
        auto* v = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        v->setBoundsPixels(8, y, 160, 24);
        if (settings) v->setSettings(settings);
        v->setInputModes(0x3);
        v->setInputMode(NqTextInputer::kAlpha_Mode, false);
        v->setInputCase(NqTextInputer::kLower_Case);
        app_->adoptChild(v, -1);
        return v;
    }
    void edit(NqTextEditView* v) {
        app_->setFocus(v, NqView::kDirectFocus);
        v->setFocusState(NqTextEditView::kEditing);
        uidemo::harness_run(0);
    }
    void press(uint16_t key, int32_t after = 10) {
        uidemo::harness_key(key, true);
        uidemo::harness_run(0);
        uidemo::harness_key(key, false);
        uidemo::harness_run(after);
    }
    void hold(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_run(1500);
        uidemo::harness_key(key, false);
        uidemo::harness_run(10);
    }
    // The text, then "|START,COUNT".
    static std::string state(NqTextEditView* v) {
        NqString text;
        v->getText(0, -1, &text);
        int32_t start;
        int32_t count = v->getSelection(&start);
        return std::string(text.text()) + "|" + std::to_string(start) + "," + std::to_string(count);
    }
    NqTextEditView* field = nullptr;
};

// Presses (a digit or '+' for a long press of the next key, '.' for 2000 ms of waiting) and
// the field after each step.
struct Session {
    const char* name;
    uint32_t settings;
    const char* keys;
    std::vector<std::string> after;
};

TEST_F(TextEdit, MultiTapSessions) {
    const Session kSessions[] = {
        {"three presses cycle", 0, "222.", {"a|0,1", "b|0,1", "c|0,1", "c|1,0"}},
        {"another key commits", 0, "23", {"a|0,1", "ad|1,1"}},
        {"five presses wrap", 0, "22222", {"a|0,1", "b|0,1", "c|0,1", "2|0,1", "a|0,1"}},
        {"long press is final", 0, "+2", {"2|1,0"}},
        {"long press in a password", NqTextEditView::kPassword_Setting, "+2.", {"2|0,1", "2|1,0"}},
        {"a word and a space", 0, "44.4440", {"g|0,1", "h|0,1", "h|1,0", "hg|1,1", "hh|1,1",
                                             "hi|1,1", "hi |2,1"}},
    };
    for (const Session& s : kSessions) {
        SCOPED_TRACE(s.name);
        NqTextEditView* v = add(100, s.settings);
        edit(v);
        size_t step = 0;
        for (const char* k = s.keys; *k; k++) {
            if (*k == '+') {
                hold(uint16_t(*++k));
            } else if (*k == '.') {
                uidemo::harness_run(2000);
            } else {
                press(uint16_t(*k));
            }
            ASSERT_LT(step, s.after.size());
            EXPECT_EQ(state(v), s.after[step]) << "step " << step;
            step++;
        }
        EXPECT_EQ(step, s.after.size());
        v->removeFromParent();
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// The phone hint's digit map: a long 0 is '+', a long 1 is '-'; the short presses are digits.
TEST_F(TextEdit, PhoneDigits) {
    field->setInputModes(0x4);
    field->setContentHint(1);
    edit(field);
    EXPECT_EQ(field->getInputMode(), 2);
    hold('0');
    hold('1');
    press('5');
    EXPECT_EQ(state(field), "+-5|3,0");
}

// With 5 of 5 characters a new key is refused, but the pending character still cycles.
TEST_F(TextEdit, FullFieldStillCycles) {
    field->setMaxCharacters(5);
    edit(field);
    for (char c : std::string("4444"))
        press(uint16_t(c), 2100);
    press('2');
    EXPECT_EQ(state(field), "gggga|4,1");
    press('2');
    EXPECT_EQ(state(field), "ggggb|4,1");
    uidemo::harness_run(2100);
    press('3');
    EXPECT_EQ(state(field), "ggggb|5,0");
}

TEST_F(TextEdit, CycleTimeFromTheConfiguration) {
    struct Case {
        const char* value;
        int32_t want;
    };
    const Case kCases[] = {{"250", 2000}, {"251", 251}, {"32767", 32767}, {"40000", 32767},
                           {"x", 32767}, {"2000", 2000}};
    for (const Case& c : kCases) {
        NqConfigSetString("ui:entry.cycletime.current", c.value);
        NqTextInputer::ReadCycleTime();
        EXPECT_EQ(NqTextInputer::GetCycleTime(), c.want) << c.value;
    }
    // A running inputer follows a change: 251 ms end the cycle.
    edit(field);
    NqConfigSetString("ui:entry.cycletime.current", "251");
    uidemo::harness_run(0);
    press('2', 0);
    EXPECT_EQ(state(field), "a|0,1");
    uidemo::harness_run(260);
    EXPECT_EQ(state(field), "a|1,0");
    NqConfigSetString("ui:entry.cycletime.current", "2000");
    NqTextInputer::ReadCycleTime();
}

TEST_F(TextEdit, MaximumLength) {
    field->setMaxCharacters(5);
    field->setText("abc");
    int32_t n = -1;
    EXPECT_FALSE(field->insertText(-1, "defg", -1, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(state(field), "abcde|5,0");
    field->setText("0123456789");
    EXPECT_EQ(state(field), "01234|5,0");
    // A pair of surrogates is never cut in half: the last unit would not fit with its partner.
    field->setText("abcd\xF0\x9F\x98\x80");
    EXPECT_EQ(state(field), "abcd|4,0");
    // Text that is not UTF-8 comes back as UTF-8.
    field->setMaxCharacters(-1);
    field->setText("a\xFF" "b");
    EXPECT_EQ(state(field), "a\xEF\xBF\xBD" "b|3,0");
}

TEST_F(TextEdit, ModeLabels) {
    struct Case {
        int32_t mode, inputCase;
        const char* label;
    };
    const Case kCases[] = {{1, 1, "Abc"}, {1, 0, "ABC"}, {1, 2, "abc"}, {3, 1, "T9 abc"},
                           {3, 0, "T9 ABC"}, {2, 0, "123"}, {4, 1, "Symbol"}, {30, 1, "unset_inputmode_label"}};
    field->setInputModes(0x5F);
    for (const Case& c : kCases) {
        ASSERT_TRUE(field->setInputCase(c.inputCase));
        NqString label;
        field->getModeLabel(c.mode, &label);
        EXPECT_STREQ(label.text(), c.label) << c.mode << " " << c.inputCase;
    }
}

// '#' in alpha mode cycles the case, then digits, then back to the mode group (word mode before
// any other was remembered) in lower case; in word mode lower case gives initial capital.
TEST_F(TextEdit, HashSwitching) {
    field->setInputModes(0x5F);
    ASSERT_TRUE(field->setInputCase(1));
    edit(field);
    struct Step {
        int32_t mode, inputCase;
    };
    const Step kSteps[] = {{1, 0}, {2, 0}, {3, 2}, {3, 1}, {3, 0}, {2, 0}};
    for (const Step& s : kSteps) {
        press('#');
        EXPECT_EQ(field->getInputMode(), s.mode);
        EXPECT_EQ(field->getInputCase(), s.inputCase);
    }
    int32_t value = -1;
    EXPECT_TRUE(NqConfigGetInt("phone:textinput.modegroup", &value));
    EXPECT_EQ(value, 3);
    // A long '#' from alpha tries pinyin (not allowed here), then word mode.
    field->setInputMode(1, true);
    hold('#');
    EXPECT_EQ(field->getInputMode(), 3);
}

// Choosing a mode to be remembered makes it the global mode when its inputer keeps modes: the
// multi-tap and word inputers do, the symbol inputer (a mode the field returns from) does not.
TEST_F(TextEdit, RememberedModeFollowsTheInputer) {
    field->setInputModes(0x5F);
    edit(field);
    struct Case {
        int32_t mode, global;
    };
    const Case kCases[] = {{3, 3}, {1, 1}, {2, 2}, {4, 2}, {1, 1}, {4, 1}};
    for (const Case& c : kCases) {
        field->setInputMode(c.mode, true);
        ASSERT_EQ(field->getInputMode(), c.mode);
        EXPECT_EQ(NqTextInputer::GetGlobalMode(), c.global) << c.mode;
    }
}

TEST_F(TextEdit, RememberedModeOutOfRange) {
    struct Case {
        int32_t stored, want;
    };
    const Case kCases[] = {{18, 3}, {-1, 3}, {5, 5}, {17, 17}};
    for (const Case& c : kCases) {
        NqTextEditView::ResetTextInputState();
        NqConfigSetInt("phone:textinput.currmode", c.stored);
        NqTextEditView::LoadTextInputState();
        EXPECT_EQ(NqTextInputer::GetGlobalMode(), c.want) << c.stored;
    }
}

// Values out of their ranges leave the field as it was.
TEST_F(TextEdit, OutOfRangeArgumentsChangeNothing) {
    field->setInputModes(0x5F);
    field->setSettings(NqTextEditView::kOverwrite_Setting);
    field->setContentHint(2);
    uint32_t before = DevAssertCount();
    EXPECT_FALSE(field->setInputMode(18, false));
    EXPECT_FALSE(field->setInputMode(-1, false));
    field->setSettings(16);
    field->setContentHint(5);
    field->setFormat(4, nullptr, 0);
    field->setFormat(1, nullptr, 16);
    EXPECT_EQ(field->getInputMode(), 1);
    EXPECT_EQ(field->getSettings(), uint32_t(NqTextEditView::kOverwrite_Setting));
    EXPECT_EQ(field->getContentHint(), 2);
    EXPECT_EQ(field->getFormat(nullptr), 0);
    EXPECT_EQ(DevAssertCount() - before, 6u); // each is reported
    asserts_ = DevAssertCount();
    // The label of the mode stays a real one (both cases allowed: initial capital).
    NqString label;
    field->getModeLabel(0, &label);
    EXPECT_STREQ(label.text(), "Abc");
}

// The handset's soft-key template: mode entries only with two modes allowed, none of the
// entries a read-only field excludes, cut and paste disabled there.
const char kHandset[] =
    "<texteditview><softkey-template>"
    "<language-cmd/><mode-cmd type='abc'/><mode-cmd type='digit'/><mode-cmd type='word'/>"
    "<clip-cmd type='cut'/><clip-cmd type='copy'/><clip-cmd type='paste'/><overwrite-cmd/>"
    "</softkey-template><global-settings longpress-clear='%s'/>"
    "<options language='true' clipboard='true' overwrite='true'/></texteditview>";

class TextEditTemplate : public TextEdit {
  protected:
    void handset(const char* clear) {
        char text[sizeof kHandset + 8];
        snprintf(text, sizeof text, kHandset, clear);
        NqRODom dom(text, int32_t(strlen(text)), nullptr, true);
        NqTextEditView::ParseHandsetSettings(&dom, dom.getRootNode());
    }
    // "LABEL" per entry of the view's soft keys, "-" in front of a disabled one.
    std::vector<std::string> keys(NqTextEditView* v) {
        std::vector<std::string> out;
        bool exclusive;
        NqSoftKeys* set = static_cast<NqView*>(v)->getSoftKeys(&exclusive);
        for (NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext)
            out.push_back(std::string(i->isEnabled() ? "" : "-") + (i->getLabel() ? i->getLabel() : ""));
        return out;
    }
};

TEST_F(TextEditTemplate, SoftKeysByModesAndSettings) {
    handset("all");
    NqTextEditView* v = add(100);
    v->setOptions(7);
    v->setInputModes(0xF);
    v->setText("x");
    edit(v);
    EXPECT_EQ(keys(v), (std::vector<std::string>{"Done", "Language", "Abc", "123", "T9 abc",
                                                 "Cut Text", "Copy Text", "-Paste Text",
                                                 "Overwrite mode"}));
    // Digits only: no mode entries.
    v->setInputModes(0x4);
    EXPECT_EQ(v->getInputMode(), 2);
    EXPECT_EQ(keys(v), (std::vector<std::string>{"Done", "Language", "Cut Text", "Copy Text",
                                                 "-Paste Text", "Overwrite mode"}));
    // Read-only: no language, mode or overwrite entries; cut and paste disabled.
    v->setInputModes(0xF);
    v->setSettings(NqTextEditView::kReadOnly_Setting);
    v->updateSoftKeys();
    EXPECT_EQ(keys(v), (std::vector<std::string>{"Done", "-Cut Text", "Copy Text", "-Paste Text"}));
    // Without "display-done-label" Done is disabled.
    v->setSettings(0);
    const char kNoDone[] = "<texteditview><softkey-template/>"
                           "<global-settings display-done-label='false'/></texteditview>";
    NqRODom dom(kNoDone, int32_t(strlen(kNoDone)), nullptr, true);
    NqTextEditView::ParseHandsetSettings(&dom, dom.getRootNode());
    v->updateSoftKeys();
    EXPECT_EQ(keys(v), (std::vector<std::string>{"-Done"}));
    // Selected state: only Edit.
    v->setFocusState(NqTextEditView::kSelected);
    EXPECT_EQ(keys(v), (std::vector<std::string>{"Edit"}));
}

// The clear key's long press by "longpress-clear": all empties the field, word deletes back one
// word.
TEST_F(TextEditTemplate, LongPressClear) {
    struct Case {
        const char* setting;
        const char* after;
    };
    const Case kCases[] = {{"all", "|0,0"}, {"word", "one two |8,0"}};
    for (const Case& c : kCases) {
        handset(c.setting);
        NqTextEditView* v = add(100);
        v->setText("one two three");
        edit(v);
        hold(kClear);
        EXPECT_EQ(state(v), c.after) << c.setting;
        press(kClear);
        v->removeFromParent();
    }
}

// Autofill: a field named "password..." has none; a password field never stores; 200 characters
// are remembered, 201 are not.
TEST_F(TextEdit, Autofill) {
    NqTextEditView::ClearAllAutofill();
    field->setAutofill("password1", nullptr);
    EXPECT_EQ(field->getAutofillStore(), nullptr);
    struct Case {
        uint32_t settings;
        int32_t length;
        int32_t remembered;
    };
    const Case kCases[] = {{0, 200, 1}, {0, 201, 0}, {NqTextEditView::kPassword_Setting, 5, 0},
                           {0, 5, 1}};
    for (const Case& c : kCases) {
        NqTextEditView::ClearAllAutofill();
        NqTextEditView* v = add(100, c.settings);
        v->setAutofill("name", nullptr);
        ASSERT_NE(v->getAutofillStore(), nullptr);
        edit(v);
        v->setText(std::string(size_t(c.length), 'x').c_str());
        app_->setFocus(field, NqView::kDirectFocus); // leaving editing stores
        uidemo::harness_run(0);
        EXPECT_EQ(v->getAutofillStore()->Entries().count(), c.remembered) << c.length << " " << c.settings;
        v->removeFromParent();
    }
}

// The prediction list: down takes the first match, up from it restores the typed text; an
// empty list leaves up and down to the field.
TEST_F(TextEdit, PredictionChoice) {
    NqTextEditView::ClearAllAutofill();
    NqEntryHistory store("city", "te_gen", 10);
    store.Add("paris");
    store.Add("parma");
    field->setAutofill("city", nullptr);
    field->setText("par");
    edit(field);
    ASSERT_EQ(field->predictionCount(), 2);
    press(kDown);
    EXPECT_EQ(state(field), "parma|5,0"); // newest first
    press(kDown);
    EXPECT_EQ(state(field), "paris|5,0");
    press(kDown);
    EXPECT_EQ(state(field), "par|3,0");
    field->setText("xyz");
    EXPECT_EQ(field->predictionCount(), 0);
    press(kLeft, 300);
    EXPECT_EQ(state(field), "xyz|2,0");
}

// Key 32 teaches the user database the field's words, never those of a password field.
TEST_F(TextEdit, WordLearningLeavesPasswordsOut) {
    struct Case {
        uint32_t settings;
        bool learnt;
    };
    const Case kCases[] = {{NqTextEditView::kPassword_Setting, false}, {0, true}};
    for (const Case& c : kCases) {
        NqTextEditView* v = add(100, c.settings);
        v->setText("zyxwv");
        edit(v);
        std::vector<uint8_t> before(g_udb, g_udb + sizeof g_udb);
        press(32);
        EXPECT_EQ(std::vector<uint8_t>(g_udb, g_udb + sizeof g_udb) != before, c.learnt)
            << c.settings;
        v->removeFromParent();
    }
}

// A grid-picker command without its text opens nothing and is not taken.
TEST_F(TextEdit, GridPickerCommandNeedsItsText) {
    edit(field);
    NqTextInputer* inputer = field->getInputer();
    ASSERT_NE(inputer, nullptr);
    NqCmdEvent bare(NqTextEditView::kGridPicker_Cmd, 0, inputer->getSinkID());
    int32_t layers = ac_->countChildren();
    EXPECT_FALSE(inputer->HandleEvent(&bare));
    uidemo::harness_run(10);
    EXPECT_EQ(ac_->countChildren(), layers);
    EXPECT_EQ(new_asserts(), 1u);
    NqCmdEvent full(NqTextEditView::kGridPicker_Cmd, 0, inputer->getSinkID());
    full.addString(NqTextInputer_AlphaNum::kGridPickerParam, "@#");
    EXPECT_TRUE(inputer->HandleEvent(&full));
    uidemo::harness_run(10);
    EXPECT_GT(ac_->countChildren(), layers);
}

// In the selected state a digit starts editing and is typed; left at 0 leaves editing.
TEST_F(TextEdit, SelectedStateAndLeftAtStart) {
    app_->setFocus(field, NqView::kDirectFocus);
    uidemo::harness_run(0);
    EXPECT_EQ(field->getFocusState(), 1);
    press('5', 2100);
    EXPECT_EQ(field->getFocusState(), 2);
    EXPECT_EQ(state(field), "j|1,0");
    press(kLeft, 300);
    EXPECT_EQ(state(field), "j|0,0");
    press(kLeft, 300);
    EXPECT_EQ(field->getFocusState(), 1);
}

} // namespace
