// The engine's display code on the running engine: a card made current is shown by the engine's
// own events once the display starts, once per card; the splash at the first resumption holds
// the display back until its two screens end (none with a splash time of 0); the page counter
// decides the redisplay when the browser comes back.
#include "tests/browser/engine/show/show_fixture.h"

#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/framework/util/vars.h"

namespace {

uint32_t gNow;
uint32_t now_ms() {
    return gNow;
}
uint32_t no_day() {
    return 0;
}
std::vector<int32_t> gScreens;
void on_screen(int32_t n) {
    gScreens.push_back(n);
}

// The current context shows card of deck (as the content slave leaves a page it applied).
void make_current(NqMID* deck, uint32_t card) {
    NqMID* ctx = NavContextCurrent();
    NavContext* c = NavContextLock(ctx);
    c->slave.contentBits = kContentReaderOpen;
    c->slave.currentDocumentMID = ptr_word(deck);
    c->slave.currentCard = decltype(c->slave.currentCard)(card);
    NavContextUnlock(ctx);
}

void forget_current() {
    NqMID* ctx = NavContextCurrent();
    NavContext* c = NavContextLock(ctx);
    c->slave.contentBits = 0;
    c->slave.currentDocumentMID = 0;
    c->slave.currentCard = 0;
    NavContextUnlock(ctx);
}

class Display : public ShowEngine {
  protected:
    void prepare() override {
        gNow = 1000;
        gScreens.clear();
        TimerSetClocks(now_ms, no_day);
        if (splashTime_)
            NqConfigSetString("browser:splashtime", splashTime_);
        else
            NqConfigDelete("browser:splashtime");
    }
    void TearDown() override {
        forget_current(); // the deck handles go with the test
        ShowSetListener(nullptr);
        NqConfigDelete("browser:splashtime");
        ShowEngine::TearDown();
        TimerSetClocks(nullptr, nullptr);
    }
    void drain() {
        for (int32_t i = 0; i < 200 && !BrowserIdle(); i++) {
        }
    }
    void run(uint32_t ms) {
        gNow += ms;
        TimerFire();
        drain();
    }
    int32_t active() { return browser_globals_ptr->displayActive; }
    uint32_t top_card() {
        return ui()->numWindows ? ui()->windows[ui()->numWindows - 1].cardWord : 0u;
    }
    bool queued(uint16_t type) {
        const auto* q = word_ptr<EventQueue>(browser_globals_ptr->mainQueue);
        for (int32_t i = 0; i < q->count; i++)
            if (q->events[i].type == type) return true;
        return false;
    }
    const char* splashTime_ = nullptr;
};

// A synced task start brings the shown card up to the variables of the display stamp: after
// a change of the stamped page's variables the card is laid out again (once) before the task
// runs; unchanged variables, or another page than the stamped one, lay nothing out.
std::vector<std::string> gTasks;
void record_task(NqMID*, int32_t task, NqMID*) {
    gTasks.push_back(std::to_string(task));
}

TEST_F(Display, ASyncedTaskLaysTheCardOutAgainWhenItsVariablesChanged) {
    SplashSkip();
    uint32_t one = 0;
    NqMID* d = deck(kTwoCards, &one);
    make_current(d, one);
    NqMID* vars = VarsSetValueStr(nullptr, "v", "1");
    vars = VarsSetValueStr(vars, "w", "x"); // room for the changes below to stay in place
    NqMID* ctx = NavContextCurrent();
    auto set_page = [&](uint32_t activation) {
        NavContext* c = NavContextLock(ctx);
        c->slave.currentVarsMID = ptr_word(vars);
        c->slave.activationId = activation;
        NavContextUnlock(ctx);
    };
    set_page(77);
    BrowserPostEvent(kEvFocus, 6);
    drain();
    ASSERT_EQ(top_card(), one);
    events();
    gTasks.clear();
    engine_core_standin_set_task_runner(record_task);
    NavDisplayStamp(nullptr);
    const struct {
        const char* v; // the value of "v" before the task, null: unchanged
        uint32_t page; // the activation shown
        bool laidOutAgain;
    } rows[] = {{nullptr, 77, false},
                {"2", 77, true},
                {nullptr, 77, false},
                {"3", 78, false},
                {"4", 77, true}};
    for (const auto& r : rows) {
        if (r.v) {
            ASSERT_EQ(VarsSetValueStr(vars, "v", r.v), vars);
        }
        set_page(r.page);
        NavTaskStartSynced(ctx, 5, nullptr, nullptr);
        std::string e = events();
        EXPECT_EQ(e.find("layout") != std::string::npos, r.laidOutAgain)
            << (r.v ? r.v : "-") << " " << r.page << ": " << e;
    }
    EXPECT_EQ(gTasks.size(), std::size(rows)) << "a task did not start";
    engine_core_standin_set_task_runner(nullptr);
    NavContext* c = NavContextLock(ctx);
    c->slave.currentVarsMID = 0;
    NavContextUnlock(ctx);
    GlueMemRelease(vars);
}

// The browser coming up shows the current card; further engine events lay nothing out again
// until another card becomes current, which the next event shows; a hidden browser stops.
TEST_F(Display, ACardMadeCurrentIsShownOnce) {
    SplashSkip();
    uint32_t one = 0, two = 0;
    NqMID* d = deck(kTwoCards, &one);
    deck(kTwoCards, &two, "two");
    make_current(d, one);
    drain();
    EXPECT_EQ(ui()->numWindows, 0); // not shown before the display starts
    EXPECT_EQ(active(), 0);
    BrowserPostEvent(kEvFocus, 6);
    drain();
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(top_card(), one);
    // Painted by the show, then once more at the end of the card's layout pass (its repaint
    // request served by the engine's next step).
    EXPECT_EQ(events(), "open 1 3, layout 0, paint 0, paint 0");
    BrowserPostEvent(kEvNothing, 0);
    BrowserPostEvent(kEvNothing, 0);
    drain();
    EXPECT_EQ(events(), ""); // the same card: nothing laid out or painted
    make_current(d, two);
    BrowserPostEvent(kEvNothing, 0);
    drain();
    EXPECT_EQ(top_card(), two);
    EXPECT_EQ(events(), "close 1, open 2 3, layout 0, paint 0, paint 0");
    // Hidden: the display ends; a card made current meanwhile is not shown.
    BrowserPostEvent(kEvFocus, 0);
    drain();
    make_current(d, one);
    BrowserPostEvent(kEvNothing, 0);
    drain();
    EXPECT_EQ(top_card(), two);
}

// Coming back to the browser asks for a redisplay only when the current context's page counter
// moved since the page was last seen.
TEST_F(Display, ARedisplayWhenThePageChanged) {
    SplashSkip();
    uint32_t one = 0;
    NqMID* d = deck(kTwoCards, &one);
    make_current(d, one);
    BrowserPostEvent(kEvFocus, 6);
    drain();
    ASSERT_EQ(active(), 1);
    NavPageSeen();
    EXPECT_EQ(NavPageChanged(), 0);
    BrowserEvent back = {kEvFocus, 0, 8};
    EXPECT_EQ(NavHandleEvent(&back), 1);
    EXPECT_FALSE(queued(kEvRestartDisplay));
    NqMID* ctx = NavContextCurrent();
    NavContextLock(ctx)->nav.pageCounter++;
    NavContextUnlock(ctx);
    EXPECT_EQ(NavPageChanged(), 1);
    EXPECT_EQ(NavHandleEvent(&back), 1);
    EXPECT_TRUE(queued(kEvRestartDisplay));
    NavPageSeen();
    EXPECT_EQ(NavPageChanged(), 0);
    drain();
}

// The first resumption starts the splash: two screens of 500 ms, the card kept back and keys
// not taken; its end resumes the display by the reason kept, and the card shows. Later
// resumptions show at once.
TEST_F(Display, TheSplashHoldsTheDisplayBackUntilItEnds) {
    static const ShowListener kListener{on_screen, nullptr};
    ShowSetListener(&kListener);
    uint32_t one = 0;
    NqMID* d = deck(kTwoCards, &one);
    make_current(d, one);
    BrowserPostEvent(kEvFocus, 6);
    drain();
    EXPECT_EQ(gScreens, std::vector<int32_t>{1});
    EXPECT_EQ(NavSplashShown(), 1);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(ui()->numWindows, 0);
    BrowserEvent key = {kEvKey, 0, 180};
    EXPECT_EQ(NavHandleEvent(&key), 0);
    run(500);
    EXPECT_EQ(gScreens, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(active(), 0);
    run(500);
    EXPECT_EQ(NavSplashShown(), 0);
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(top_card(), one);
    EXPECT_EQ(events(), "open 1 3, layout 0, paint 0, paint 0");
    EXPECT_EQ(NavSplashStart(1), 0); // done: the display resumes at once from now on
    BrowserPostEvent(kEvFocus, 0);
    BrowserPostEvent(kEvFocus, 7);
    drain();
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(gScreens, (std::vector<int32_t>{1, 2}));
}

class DisplayWithoutSplash : public Display {
  protected:
    void prepare() override {
        splashTime_ = "0";
        Display::prepare();
    }
};

// A splash time of 0 shows no screen and does not hold the display back.
TEST_F(DisplayWithoutSplash, TheCardShowsAtOnce) {
    static const ShowListener kListener{on_screen, nullptr};
    ShowSetListener(&kListener);
    uint32_t one = 0;
    NqMID* d = deck(kTwoCards, &one);
    make_current(d, one);
    BrowserPostEvent(kEvFocus, 6);
    drain();
    EXPECT_TRUE(gScreens.empty());
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(top_card(), one);
}

// The shown page's requests still in flight are what the display's pending loads count.
TEST_F(Display, PendingLoadsAreTheShownPagesRequestsInFlight) {
    ShowState* s = ShowGetState();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(NavEmbeddedLoadsPending(), 0);
    s->images[0] = ShowImage{1, 0, ptr_word(GlueMemAlloc(4, 0)), 0, 0, 0, 0, 0};
    s->images[1] = ShowImage{2, 0, 0, ptr_word(GlueMemAlloc(4, 0)), 200, 0, 1, 0};
    s->numImages = 2;
    s->sheets[0] = ShowSheet{3, ptr_word(GlueMemAlloc(4, 0)), 0, 0};
    s->numSheets = 1;
    EXPECT_EQ(NavEmbeddedLoadsPending(), 2);
    s->images[0].done = 1;
    EXPECT_EQ(NavEmbeddedLoadsPending(), 1);
    ShowReleasePage();
    EXPECT_EQ(NavEmbeddedLoadsPending(), 0);
}

} // namespace
