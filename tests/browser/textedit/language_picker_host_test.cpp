// The language picker of a text field on uidemo's host loop: it lists the device's languages with
// the current one focused, the chosen one becomes the input language through the field's `chla`
// command, and cancelling changes nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/NqLanguagePicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/textedit/t9_database_fixture.h"

namespace {

constexpr uint16_t kRight = 233, kSelect = 212, kBack = 213;

class LanguagePicker : public T9ViewSuite {
  protected:
    void SetUp() override {
        T9ViewSuite::SetUp();
        DevT9Hooks = {open_udb, nullptr, loader, nullptr};
        NqTextEditView::ResetTextInputState();
        launch();
        field = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        field->setBoundsPixels(8, 40, 160, 24);
        field->setInputModes(0x3);
        field->setInputMode(NqTextInputer::kAlpha_Mode, false);
        app_->adoptChild(field, -1);
        app_->setFocus(field, NqView::kDirectFocus);
        field->setFocusState(NqTextEditView::kEditing);
        uidemo::harness_run(10);
    }
    void key(uint16_t code) {
        uidemo::harness_key(code, true);
        uidemo::harness_key(code, false);
        uidemo::harness_run(10);
    }
    NqTextEditView* field = nullptr;
};

TEST_F(LanguagePicker, ChosenLanguageBecomesTheInputLanguageAndCancelKeepsIt) {
    ASSERT_GE(NqLocale::GetCount(), 2) << "two languages to choose from";
    int32_t current = NqTextInputer::GetLanguage();
    int32_t at = NqLocale::IndexOf(current);
    ASSERT_GE(at, 0);
    int32_t next = NqLocale::GetAt((at + 1) % NqLocale::GetCount());
    NqViewLayer* before = ac_->getTopLayer(nullptr);
    // Cancel: the picker goes, the language stays.
    ASSERT_TRUE(field->doPickerAction(2, 0));
    uidemo::harness_run(10);
    EXPECT_NE(ac_->getTopLayer(nullptr), before) << "the picker is shown";
    key(kBack);
    uidemo::harness_run(50);
    EXPECT_EQ(ac_->getTopLayer(nullptr), before);
    EXPECT_EQ(NqTextInputer::GetLanguage(), current);
    // The picker starts on the current language: one step right (wrapping) is the next one.
    ASSERT_TRUE(field->doPickerAction(2, 0));
    uidemo::harness_run(10);
    key(kRight);
    key(kSelect);
    uidemo::harness_run(50);
    EXPECT_EQ(NqTextInputer::GetLanguage(), next);
    EXPECT_EQ(ac_->getTopLayer(nullptr), before);
    NqTextInputer::SetLanguage(current);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
