// The display's modes and settings around the navigation: the home key's leave of a popup's
// mode (the soft-key menu over a card closes, the card stays), and the display settings read
// again after a full reset (the scroll step and the text input's cycle time).
#include "tests/browser/engine/show/show_fixture.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uipopup.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/framework/request/request_action.h"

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

namespace {

std::vector<NqMID*> gCancelled;
void cancelled(NqMID* action) {
    gCancelled.push_back(action);
}
NqMID* no_start(const RequestAction*) {
    return nullptr;
}

// The display's restart ends the page's embedded loads in flight (cancelled in the network,
// their references given back) and keeps what arrived.
TEST_F(DisplayModes, TheRestartEndsTheEmbeddedLoadsInFlight) {
    gCancelled.clear();
    glue_standin_set_net(no_start, nullptr);
    glue_standin_set_net_cancel(cancelled);
    ShowState* s = ShowGetState();
    ASSERT_NE(s, nullptr);
    NqMID* image = RequestActionNew();
    NqMID* sheet = RequestActionNew();
    NqMID* arrived = GlueMemAlloc(4, 0);
    s->images[0] = ShowImage{1, 0, ptr_word(image), 0, 0, 0, 0, 0};
    s->images[1] = ShowImage{2, 0, 0, ptr_word(arrived), 200, 0, 1, 0};
    s->numImages = 2;
    s->sheets[0] = ShowSheet{3, ptr_word(sheet), 0, 0};
    s->numSheets = 1;
    RequestRetain(image); // watched past the end
    RequestRetain(sheet);
    ASSERT_EQ(NavEmbeddedLoadsPending(), 2);
    NavEmbeddedListFree();
    EXPECT_EQ(NavEmbeddedLoadsPending(), 0);
    EXPECT_EQ(gCancelled, (std::vector<NqMID*>{image, sheet}));
    EXPECT_EQ(NqMidGetRefs(image), 1) << "the page kept the image's action";
    EXPECT_EQ(NqMidGetRefs(sheet), 1) << "the page kept the sheet's action";
    bool kept = false;
    for (int32_t i = 0; i < s->numImages; i++)
        kept = kept || s->images[i].data == ptr_word(arrived);
    EXPECT_TRUE(kept) << "the image that arrived went";
    glue_standin_set_net(nullptr, nullptr);
    glue_standin_set_net_cancel(nullptr);
    RequestRelease(image);
    RequestRelease(sheet);
    ShowReleasePage();
}

} // namespace
