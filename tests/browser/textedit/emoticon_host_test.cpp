// The emoticon inputer on uidemo's host loop: modes 5 and 6 open the grid picker over their
// set, the chosen character goes into the field and the field goes back to the mode it came
// from; cancelling inserts nothing. And how the sets count their items.
#include <gtest/gtest.h>

#include <string>

#include "browser/framework/event/nq_emoticons.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/textedit/t9_database_fixture.h"

namespace {

constexpr uint16_t kRight = 233, kSelect = 212, kBack = 213;

class Emoticons : public T9ViewSuite {
  protected:
    void SetUp() override {
        T9ViewSuite::SetUp();
        DevT9Hooks = {open_udb, nullptr, loader, nullptr};
        NqTextEditView::ResetTextInputState();
        launch();
        field = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        field->setBoundsPixels(8, 40, 160, 24);
        field->setInputModes(0x63); // upper, lower, emoticon, emoji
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
    std::string text() {
        NqString t;
        field->getText(0, -1, &t);
        return t.text();
    }
    NqTextEditView* field = nullptr;
};

TEST_F(Emoticons, SetsCountTheirItemsOverTheRangesAndARangeFromZeroIsOne) {
    const NqEmotPickerDataSource::Range ranges[] = {{0x2639, 0x263B}, {0, 0}, {0x2605, 0x2605}};
    NqEmotPickerDataSource set(ranges, 3);
    EXPECT_EQ(set.countItems(), 5);
    const uint32_t want[] = {0x2639, 0x263A, 0x263B, 0, 0x2605};
    for (int32_t i = 0; i < 5; i++)
        EXPECT_EQ(set.itemAt(i), want[i]) << i;
    EXPECT_EQ(set.itemAt(5), 0u);
    EXPECT_EQ(set.itemAt(-1), 0u);
    NqString text;
    set.appendText(&text);
    EXPECT_STREQ(text.text(), "\u2639\u263A\u263B\u2605");
    // Each mode has its own set; the other modes none.
    ASSERT_NE(NqEmotPickerDataSource::ForMode(NqTextInputer::kEmoticon_Mode), nullptr);
    ASSERT_NE(NqEmotPickerDataSource::ForMode(NqTextInputer::kEmoji_Mode), nullptr);
    EXPECT_NE(NqEmotPickerDataSource::ForMode(5), NqEmotPickerDataSource::ForMode(6));
    EXPECT_EQ(NqEmotPickerDataSource::ForMode(4), nullptr);
}

TEST_F(Emoticons, PickedCharacterIsInsertedAndTheFieldGoesBack) {
    struct Case {
        int32_t mode;
        int32_t rights;
        bool cancel;
    } cases[] = {
        {NqTextInputer::kEmoticon_Mode, 1, false},
        {NqTextInputer::kEmoji_Mode, 0, false},
        {NqTextInputer::kEmoji_Mode, 4, false},
        {NqTextInputer::kEmoticon_Mode, 2, true},
    };
    NqViewLayer* before = ac_->getTopLayer(nullptr);
    std::string want;
    for (const Case& c : cases) {
        const NqEmotPickerDataSource* set = NqEmotPickerDataSource::ForMode(c.mode);
        ASSERT_TRUE(field->setInputMode(c.mode, false)) << c.mode;
        uidemo::harness_run(10);
        ASSERT_NE(ac_->getTopLayer(nullptr), before) << "the picker is shown";
        for (int32_t i = 0; i < c.rights; i++)
            key(kRight);
        key(c.cancel ? kBack : kSelect);
        uidemo::harness_run(50);
        EXPECT_EQ(ac_->getTopLayer(nullptr), before) << "the picker is gone";
        if (!c.cancel) {
            NqString one;
            one.appendUnichar(NqUnichar(set->itemAt(c.rights)));
            want += one.text();
        }
        EXPECT_EQ(text(), want) << "mode " << c.mode << " after " << c.rights;
        EXPECT_EQ(field->getInputMode(), NqTextInputer::kAlpha_Mode);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
