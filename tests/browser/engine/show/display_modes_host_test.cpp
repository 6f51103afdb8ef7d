// The display's modes and settings around the navigation: the home key's leave of a popup's
// mode (the soft-key menu over a card closes, the card stays), and the display settings read
// again after a full reset (the scroll step and the text input's cycle time).
#include "tests/browser/engine/show/show_fixture.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uipopup.h"

namespace {

class DisplayModes : public ShowEngine {
  protected:
    void TearDown() override {
        UIShow(nullptr, 0, 0);
        ShowEngine::TearDown();
    }
};

TEST_F(DisplayModes, LeavingTheModeClosesThePopupsOverTheCard) {
    std::string keys;
    for (const char* label : {"One", "Two", "Three"})
        keys += std::string("<do type=\"x\" label=\"") + label +
                "\"><go href=\"http://127.0.0.1/x\"/></do>";
    uint32_t card = 0;
    NqMID* d =
        deck("<?xml version=\"1.0\"?><wml><card id=\"c\">" + keys + "<p>x</p></card></wml>", &card);
    ASSERT_NE(card, 0u);
    UIShow(records({record(context(), 3, d, card)}), 1, 0);
    ASSERT_EQ(ui()->numWindows, 1);
    UIContextEnter();
    int32_t opened = UISoftKeyMenuOpen();
    UIContextLeave();
    ASSERT_EQ(opened, 1);
    ASSERT_EQ(ui()->numWindows, 2);
    NavLeaveMode(0);
    EXPECT_EQ(ui()->numWindows, 1) << "the soft-key menu stayed open";
    NavLeaveMode(0); // nothing over the card: the card stays
    EXPECT_EQ(ui()->numWindows, 1);
}

TEST_F(DisplayModes, AFullResetReadsTheDisplaySettingsAgain) {
    const int32_t started = UIGetScrollPixels();
    ASSERT_TRUE(NqConfigSetString("browser:scroll.pixels", "7"));
    ASSERT_TRUE(NqConfigSetString("ui:entry.cycletime.current", "900"));
    EXPECT_EQ(UIGetScrollPixels(), started) << "read before the reset";
    BrowserFullReset();
    EXPECT_EQ(UIGetScrollPixels(), 7);
    EXPECT_EQ(UIGetEntryCycleTime(), 900);
    NqConfigDelete("browser:scroll.pixels");
    NqConfigDelete("ui:entry.cycletime.current");
    BrowserFullReset();
    EXPECT_EQ(UIGetScrollPixels(), 0);
    EXPECT_EQ(UIGetEntryCycleTime(), 1500);
}

} // namespace
