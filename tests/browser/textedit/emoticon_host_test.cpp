// The emoticon inputer on uidemo's host loop: modes 5 and 6 open the grid picker over the
// current application's picker cells, the first alternative of the chosen cell goes into the
// field and the field goes back to the mode it came from; cancelling inserts nothing. And the
// picker's data source: its cells over ranges and emoticons, and a picker that does not load.
#include <gtest/gtest.h>

#include <string>

#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqEmotPickerDataSource.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "tests/browser/emoticon/emot_fixture.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/NqTextInputStatusWidget.h"
#include "browser/framework/widgets/NqTitleBarView.h"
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

// A picker of its own: the emoticon kind's string and layout integers.
std::vector<uint8_t> picker_image(const std::string& text, bool pointSize = true) {
    std::vector<OresTestEntry> e = {{9, "text", emot_text(text)}, {4, "int", emot_s32(20)},
                                    {5, "int", emot_s32(18)}, {6, "int", emot_s32(3)},
                                    {7, "int", emot_s32(4)}};
    if (pointSize) e.push_back({10, "int", emot_s32(14)});
    return ores_test_image(e);
}

TEST_F(Emoticons, PickerCellsFollowRangesAndEmoticonsAndTheTypeIsNamed) {
    struct Case {
        const char* text;
        int32_t rows;
        const char* last; // the last cell's text
    } cases[] = {
        {"0xF700-0xF70F", 16, "\xEF\x9C\x8F"},
        {"0xF700-0xF701 :-(", 3, ":-("},
        {":) ;-)", 2, ";-)"}, // an entry's cell shows its first equivalent
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = picker_image(c.text);
        NqResImage image{bytes.data(), uint32_t(bytes.size())};
        NqEmotPickerDataSource* source =
            NqEmotPickerDataSource::Create(1, NqResourceFactory::OpenROM(&image));
        ASSERT_NE(source, nullptr) << c.text;
        EXPECT_STREQ(source->getTypeName(), "NqEmotPickerDataSource");
        EXPECT_EQ(source->countRows(), c.rows) << c.text;
        NqString text;
        ASSERT_TRUE(source->cellText(&text, c.rows - 1));
        EXPECT_STREQ(text.text(), c.last) << c.text;
        EXPECT_FALSE(source->cellText(&text, c.rows));
        NqUnicodeImageInfo info;
        EXPECT_EQ(source->cellImage(c.rows, &info), nullptr);
        int32_t w, h, x, y;
        source->getLayout(&w, &h, &x, &y);
        EXPECT_EQ(w, 20);
        EXPECT_EQ(h, 18);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 4);
        EXPECT_EQ(source->getPointSize(), 14 << 16);
        source->Release();
    }
    // Without the point-size resource the picker does not load.
    std::vector<uint8_t> bytes = picker_image("0xF700-0xF70F", false);
    NqResImage image{bytes.data(), uint32_t(bytes.size())};
    new_asserts();
    EXPECT_EQ(NqEmotPickerDataSource::Create(1, NqResourceFactory::OpenROM(&image)), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(NqEmotPickerDataSource::Create(1, nullptr), nullptr);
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
        NqEmotPickerDataSource* set = NqEmotPickerDataSource::ForMode(c.mode);
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(field->setInputMode(c.mode, false)) << c.mode;
        uidemo::harness_run(10);
        ASSERT_NE(ac_->getTopLayer(nullptr), before) << "the picker is shown";
        for (int32_t i = 0; i < c.rights; i++)
            key(kRight);
        key(c.cancel ? kBack : kSelect);
        uidemo::harness_run(50);
        EXPECT_EQ(ac_->getTopLayer(nullptr), before) << "the picker is gone";
        if (!c.cancel) {
            NqString cell;
            ASSERT_TRUE(set->cellText(&cell, c.rights));
            want += cell.text();
        }
        set->Release();
        EXPECT_EQ(text(), want) << "mode " << c.mode << " after " << c.rights;
        EXPECT_EQ(field->getInputMode(), NqTextInputer::kAlpha_Mode);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// The title bar's indicator shows what the focused field is typing in: its mode and case as
// they change, nothing in the picture modes or once the field stops editing.
TEST_F(Emoticons, TheTitleIndicatorFollowsTheFieldsModeAndCase) {
    app_->setTitle("Form");
    uidemo::harness_run(10);
    auto* bar = static_cast<NqTitleBarView*>(ac_->getTitleView());
    ASSERT_NE(bar, nullptr);
    NqTextInputStatusWidget* status = bar->getStatusView();
    ASSERT_NE(status, nullptr);
    field->setInputModes(0x67); // and digits
    struct Step {
        int32_t mode, inputCase; // -1: leave as it is
        int32_t shownMode;
        bool visible;
        const char* label;
    } steps[] = {
        {NqTextInputer::kAlpha_Mode, NqTextInputer::kUpper_Case, 1, true, "ABC"},
        {-1, NqTextInputer::kLower_Case, 1, true, "abc"},
        {-1, NqTextInputer::kInitialCap_Case, 1, true, "Abc"},
        {NqTextInputer::kDigit_Mode, -1, 2, true, "123"},
        {NqTextInputer::kAlpha_Mode, NqTextInputer::kLower_Case, 1, true, "abc"},
    };
    for (const Step& st : steps) {
        if (st.mode >= 0) field->setInputMode(st.mode, false);
        if (st.inputCase >= 0) field->setInputCase(st.inputCase);
        uidemo::harness_run(10);
        EXPECT_EQ(status->shownMode(), field->getInputMode()) << st.label;
        EXPECT_EQ(status->shownMode(), st.shownMode) << st.label;
        EXPECT_EQ(status->shownCase(), field->getInputCase()) << st.label;
        EXPECT_EQ(status->isVisible(), st.visible) << st.label;
        NqString label;
        status->getLabel(&label);
        EXPECT_STREQ(label.text(), st.label);
    }
    // A bar first shown while the field edits shows its mode at once, before any change.
    NqTitleBarView* late = NqTitleBarView::Create(0);
    late->setTitle("Late");
    app_->adoptChild(late, -1);
    ASSERT_NE(late->getStatusView(), nullptr);
    EXPECT_EQ(late->getStatusView()->shownMode(), 1);
    EXPECT_EQ(late->getStatusView()->shownCase(), NqTextInputer::kLower_Case);
    EXPECT_TRUE(late->getStatusView()->isVisible());
    late->removeFromParent();
    // The field stops editing: no mode, nothing shown.
    field->setFocusState(NqTextEditView::kUnfocused);
    uidemo::harness_run(10);
    EXPECT_EQ(status->shownMode(), 0);
    EXPECT_FALSE(status->isVisible());
}

} // namespace
