// What the layout tells the interface manager about a shown card: the card laid-out mark
// around a layout (a popup's option layout leaves it alone), repaint requests made while a list
// paints served as one later repaint, a key waiting in the engine's queue asking the layout
// to let the device decide, and an access key running its link.
#include "tests/browser/engine/show/show_fixture.h"

#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/wm/uicard_hooks.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/uipopup.h"

namespace {

class CardHooks : public ShowEngine {
  protected:
    void SetUp() override {
        ShowEngine::SetUp();
        uint32_t card = 0;
        NqMID* d = deck("<?xml version=\"1.0\"?><wml><card id=\"c\"><do type=\"x\" label=\"A\">"
                        "<go href=\"a\"/></do><do type=\"x\" label=\"B\"><go href=\"b\"/></do>"
                        "<do type=\"x\" label=\"C\"><go href=\"c\"/></do><p>text</p></card></wml>",
                        &card);
        ctx_ = context();
        UIShow(records({record(ctx_, 3, d, card)}), 1, 0);
        ASSERT_EQ(ui()->numWindows, 1);
    }
    void TearDown() override {
        UIShow(nullptr, 0, 0);
        ShowEngine::TearDown();
    }
    NqMID* ctx_ = nullptr;
};

TEST_F(CardHooks, LaidOutMarkSurroundsACardLayoutOnly) {
    EXPECT_EQ(UICardIsLaidOut(), 1); // the show laid the card out
    ui()->cardLaidOut = 0;
    UICardRelayout(ptr_word(ctx_));
    EXPECT_EQ(UICardIsLaidOut(), 1);
    EXPECT_EQ(UICardPresentation(), 1);
    // A popup's options are laid out in modes that leave the card's mark as it is.
    ui()->cardLaidOut = 0;
    UIContextEnter();
    EXPECT_EQ(UISoftKeyMenuOpen(), 1);
    UIContextLeave();
    EXPECT_EQ(ui()->numWindows, 2);
    EXPECT_EQ(UICardIsLaidOut(), 0);
}

TEST_F(CardHooks, RepaintRequestsWhilePaintingAreServedOnceLater) {
    events();
    BrowserGlobals* g = browser_globals_ptr;
    g->refresh = 0;
    UIRequestRepaint();
    UIRequestRepaint();
    EXPECT_EQ(events(), "");  // nothing painted from inside the request
    EXPECT_EQ(g->refresh, 1); // one flag for both requests
    auto* queue = word_ptr<EventQueue>(g->mainQueue);
    for (int32_t i = 0; i < queue->count; i++)
        EXPECT_NE(queue->events[i].type, 3);
    // The engine's step serves the flag once as a repaint event.
    g->refresh = 0;
    BrowserEvent repaint{3, 1, 0};
    UIEventDispatch(&repaint);
    EXPECT_EQ(events(), "paint 0");
    EXPECT_EQ(g->refresh, 0);
}

// An access key's item action runs the link of its drawable as select on it would, and only
// that link.
class AccessKeys : public ShowEngine {};

TEST_F(AccessKeys, AnAccessKeyRunsItsLink) {
    uint32_t card = 0;
    NqMID* d =
        deck("<?xml version=\"1.0\"?><wml><card id=\"c\"><p><a href=\"http://127.0.0.1/one\" "
             "accesskey=\"1\">one</a> <a href=\"http://127.0.0.1/two\" accesskey=\"2\">two</a>"
             "</p></card></wml>",
             &card);
    UIShow(records({record(context(), 3, d, card)}), 1, 0);
    ASSERT_EQ(ui()->numWindows, 1);
    std::string before = engine_standin_log();
    BrowserEvent key{1, 1, '2'};
    UIEventDispatch(&key);
    std::string added = std::string(engine_standin_log()).substr(before.size());
    EXPECT_NE(added.find("NavTaskStart 6 http://127.0.0.1/two"), std::string::npos) << added;
    EXPECT_EQ(added.find("/one"), std::string::npos) << added;
    UIShow(nullptr, 0, 0);
}

TEST_F(CardHooks, AWaitingKeyAsksTheLayoutToStop) {
    auto* keys = word_ptr<EventQueue>(browser_globals_ptr->keyQueue);
    keys->count = 0;
    EXPECT_EQ(UIInterruptPending(), 0);
    ASSERT_EQ(BrowserPostEventEx(1, 0xD3, 0), 0);
    EXPECT_EQ(UIInterruptPending(), 1);
    keys->count = 0;
    EXPECT_EQ(UIInterruptPending(), 0);
}

} // namespace
