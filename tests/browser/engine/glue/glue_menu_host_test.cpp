// The browser menu's requests as the engine's queues receive them, and the active context.
#include <gtest/gtest.h>

#include <string>

#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/wm/wm.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

class Menu : public RunningEngine {
  protected:
    // The queued events of a queue as "type/code" ("type/URL" for the URL events).
    static std::string events(EventQueue* q) {
        std::string s;
        for (int32_t i = 0; i < q->count; i++) {
            const BrowserEvent& e = q->events[i];
            s += std::to_string(e.type) + "/";
            if (e.type == 96 || e.type == 118)
                s += mid_text(word_ptr<NqMID>(e.code));
            else
                s += std::to_string(e.code);
            s += " ";
        }
        return s;
    }
};

TEST_F(Menu, RequestsBecomeEngineEventsAndWakeTheApplication) {
    int32_t wakes = glue_standin_wakes();
    TVGoToUrl(text_mid("http://example.org/"), 1);
    TVFindText("needle");
    TVGoHome();
    TVPostMenuEvent();
    EXPECT_EQ(events(main_queue()), "40/2 96/http://example.org/ 118/needle 88/0 13/16 ");
    TVPostForwardKey(); // a navigation key: the main queue
    EXPECT_EQ(events(main_queue()), "40/2 96/http://example.org/ 118/needle 88/0 13/16 1/238 ");
    EXPECT_EQ(events(key_queue()), "");
    EXPECT_GE(glue_standin_wakes(), wakes + 5); // each request; the first event wakes as well
    EXPECT_EQ(TVGetActiveContext(), current()); // no active context: the current one
    drain();
}

TEST_F(Menu, TheEnginesOwnUrlsAndKeys) {
    EXPECT_EQ(TVUrlIsInternal("internal:home"), 1);
    EXPECT_EQ(TVUrlIsInternal("device:home"), 1);
    EXPECT_EQ(TVUrlIsInternal("http://example.org/"), 0);
    EXPECT_EQ(TVUrlIsInternal(nullptr), 0);
    EXPECT_EQ(new_asserts(), 1u); // the missing URL is reported
    EXPECT_EQ(TVCanGoForward(), 0); // nothing to go forward to on an empty page
    EXPECT_EQ(TVCanUseKey225(), 1);
}

// The menu's scroll step reaches the interface manager, which the page's scrolling reads.
TEST_F(Menu, TheScrollStepGoesToTheInterfaceManager) {
    for (int32_t step : {-2, -1, 0, 24}) {
        TVSetScrollStep(step);
        EXPECT_EQ(UIGetScrollPixels(), step);
    }
}

} // namespace
