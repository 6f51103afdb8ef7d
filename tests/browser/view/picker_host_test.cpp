// The modal menu picker: the initial row clamped, the answer with and without its integer, the
// string list and the language list answering locale codes, and a source without rows.
#include <string>

#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/menu/NqModalMenuPicker.h"
#include "tests/browser/view/view_fixture.h"

namespace {

constexpr uint16_t kAnswer = 301;

// Tells each answer it gets: "picked N" or "cancelled".
class Asker : public NqView {
  public:
    Asker() : NqView(0) {}
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kAnswer) return NqView::HandleEvent(e);
        int32_t v;
        seen().push_back(e->findInt("choice", &v) ? "picked " + std::to_string(v) : "cancelled");
        return true;
    }
};

class Picker : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        asker_ = new Asker;
        app_->adoptChild(asker_, -1);
        seen().clear();
    }
    NqEvent* response() { return new NqEvent(kAnswer, asker_->getSinkID()); }
    void command(NqMenuView* menu, uint32_t command) {
        NqEvent::PostTo(new NqCmdEvent(command, 0, menu->getParent()->getSinkID()),
                        menu->getParent()->getSinkID());
        uidemo::harness_run(0);
    }
    Asker* asker_ = nullptr;
};

const char* const kFive[] = {"zero", "one", "two", "two", "four"};

TEST_F(Picker, InitialRowIsClampedAndTheAnswerCarriesTheRow) {
    struct Case {
        int32_t initial, selected;
        uint32_t command;
        const char* answer;
    } cases[] = {
        {9, 4, 18, "picked 4"}, {-3, 0, 18, "picked 0"}, {2, 2, 18, "picked 2"},
        {3, 3, 2, "cancelled"},
    };
    for (const Case& c : cases) {
        seen().clear();
        NqMenuView* menu = NqModalMenuPicker::PickString(kFive, 5, response(), "choice", c.initial);
        ASSERT_NE(menu, nullptr);
        uidemo::harness_run(0);
        EXPECT_EQ(menu->getSelection(), c.selected) << c.initial;
        EXPECT_EQ(menu->getDataSource()->getRowCount(), 5) << "duplicates kept";
        EXPECT_NE(ac_->getTopLayer(nullptr), app_);
        command(menu, c.command);
        EXPECT_EQ(seen(), (std::vector<std::string>{c.answer})) << c.initial;
        EXPECT_EQ(ac_->getTopLayer(nullptr), app_) << "the picker's layer is gone";
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Picker, AnEmptyListAnswersAtOnceUnchanged) {
    EXPECT_EQ(NqModalMenuPicker::PickString(kFive, 0, response(), "choice", 0), nullptr);
    uidemo::harness_run(0);
    EXPECT_EQ(seen(), (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(ac_->getTopLayer(nullptr), app_);
}

TEST_F(Picker, LanguageListAnswersTheLocaleCode) {
    ASSERT_GE(NqLocale::GetCount(), 3);
    // A set of three supported codes around one the device does not have.
    uint16_t codes[4] = {uint16_t(NqLocale::GetAt(2)), 9999, uint16_t(NqLocale::GetAt(0)),
                         uint16_t(NqLocale::GetAt(1))};
    NqMID* set = NqMidNew(sizeof codes);
    memcpy(NqMidLock(set), codes, sizeof codes);
    NqMidUnlock(set);
    NqMenuView* menu = NqModalMenuPicker::PickLanguage(response(), "choice", set, codes[2]);
    ASSERT_NE(menu, nullptr);
    uidemo::harness_run(0);
    ASSERT_EQ(menu->getDataSource()->getRowCount(), 3) << "the unsupported code left out";
    EXPECT_EQ(menu->getSelection(), 1) << "the current code's row";
    // The rows are the display names (none in a program without the Java side).
    NqString name, expected;
    bool named = NqLocale::GetDisplayName(codes[3], &expected);
    EXPECT_EQ(menu->getDataSource()->getString(&name, 0, 2), named);
    if (named) {
        EXPECT_TRUE(name.equals(expected));
    }
    menu->setSelection(2);
    command(menu, 18);
    EXPECT_EQ(seen(), (std::vector<std::string>{"picked " + std::to_string(codes[3])}));

    // Without a set: every device locale, the current one selected.
    seen().clear();
    menu = NqModalMenuPicker::PickLanguage(response(), "choice", nullptr, NqLocale::GetAt(2));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getDataSource()->getRowCount(), NqLocale::GetCount());
    EXPECT_EQ(menu->getSelection(), 2);
    command(menu, 2);
    EXPECT_EQ(seen(), (std::vector<std::string>{"cancelled"}));

    // A set without a supported code shows and posts nothing; the event stays the caller's.
    uint16_t none[1] = {9999};
    set = NqMidNew(sizeof none);
    memcpy(NqMidLock(set), none, sizeof none);
    NqMidUnlock(set);
    seen().clear();
    NqEvent* kept = response();
    EXPECT_EQ(NqModalMenuPicker::PickLanguage(kept, "choice", set, -1), nullptr);
    uidemo::harness_run(0);
    EXPECT_TRUE(seen().empty());
    delete kept;
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
