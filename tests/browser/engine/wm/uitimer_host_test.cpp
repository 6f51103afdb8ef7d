// The interface manager's timers on the engine's timer list over a fake clock: the ticker's
// settings and its steps of the shown card's focused multi-line link, the deferral while the
// interface timer runs, the blink, and the wait indicator with what the glue's wait dialog is
// told.
#include "tests/browser/engine/show/show_fixture.h"

#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/glue/tv_wait.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/fugu/drawlist_view.h"

namespace {

uint32_t gNow;
uint32_t clock_ms() {
    return gNow;
}

std::vector<std::string> g_waits;
void on_wait(int32_t reason) {
    g_waits.push_back(std::to_string(reason));
}
void on_wait_stop() {
    g_waits.push_back("stop");
}

class UITimers : public ShowEngine {
  protected:
    void prepare() override {
        gNow = 1000;
        TimerSetClocks(clock_ms, nullptr);
        settings();
    }
    virtual void settings() {}
    void SetUp() override {
        ShowEngine::SetUp();
        static const UIWaitListener kListener{on_wait, on_wait_stop};
        UISetWaitListener(&kListener);
        g_waits.clear();
        uint32_t card = 0;
        // A link whose text runs over several lines: the ticker moves its shown line.
        NqMID* d = deck("<?xml version=\"1.0\"?><wml><card id=\"c\"><p>x <a href=\"#c\">a link "
                        "whose text runs over several lines of the card, far wider than the "
                        "screen of the handset is</a></p></card></wml>",
                        &card);
        UIShow(records({record(context(), 3, d, card)}), 1, 0);
        events();
        DrawList* l = list();
        ASSERT_NE(l, nullptr);
        for (int32_t i = 0; i < l->count; i++) {
            Drawable* item = DrawListLockItem(l, i);
            bool focusable = item && (item->flags & kDrawFocusable);
            DrawListUnlockItem(l, i);
            if (focusable) {
                l->focus = int16_t(i);
                break;
            }
        }
        // The link's ticker at its start, as the down key onto it leaves it.
        l->tickerLine = l->tickerOffset = l->tickerSteps = 0;
    }
    void TearDown() override {
        UIShow(nullptr, 0, 0);
        UISetWaitListener(nullptr);
        ShowEngine::TearDown();
        TimerSetClocks(nullptr, nullptr);
    }
    // The clock moved on ms milliseconds, the due timers run as they come due.
    void run_for(uint32_t ms) {
        for (uint32_t i = 0; i < ms; i++) {
            gNow++;
            TimerFire();
        }
    }
    DrawList* list() { return UICardGetDrawList(); }
    // How far the ticker has moved the focused link's shown line.
    int32_t offset() { return list()->tickerOffset; }
    std::string waits() {
        std::string s;
        for (const auto& w : g_waits)
            s += (s.empty() ? "" : " ") + w;
        g_waits.clear();
        return s;
    }
};

// The ticker runs at "ui:scroll.time" and moves by "ui:scroll.dist": 200 ms and 6 pixels when
// absent or empty; a step the list answers negatively (its passes made) ends it.
struct TickerCase {
    const char* time;
    const char* dist;
    uint32_t period;
    int32_t distance;
};
class Ticker : public UITimers, public ::testing::WithParamInterface<TickerCase> {
  protected:
    void settings() override {
        if (GetParam().time) NqConfigSetString("ui:scroll.time", GetParam().time);
        if (GetParam().dist) NqConfigSetString("ui:scroll.dist", GetParam().dist);
    }
};

TEST_P(Ticker, StepsAtTheSettings) {
    const TickerCase& c = GetParam();
    UITickerStart(1);
    ASSERT_TRUE(UITickerRunning());
    EXPECT_EQ(TimerRemaining(uint32_t(ui()->tickerTimer)), c.period);
    EXPECT_EQ(offset(), 0); // starting moves nothing
    run_for(c.period - 1);
    EXPECT_EQ(offset(), 0);
    run_for(1);
    EXPECT_EQ(offset(), c.distance);
    run_for(c.period);
    EXPECT_EQ(offset(), 2 * c.distance);
    list()->tickerSteps = kHighlightTickerSteps; // its passes made: the next step ends it
    run_for(c.period);
    EXPECT_FALSE(UITickerRunning());
    EXPECT_EQ(offset(), 0);  // back at the line's start
    list()->tickerSteps = 0; // a step now would move the line again
    run_for(c.period * 2);
    EXPECT_EQ(offset(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, Ticker,
                         ::testing::Values(TickerCase{nullptr, nullptr, 200, 6},
                                           TickerCase{"", "", 200, 6},
                                           TickerCase{"350", "9", 350, 9},
                                           TickerCase{"fast", "x", 200, 6}));

// A covered card keeps its timer's time left (beyond 16 bits of milliseconds, and a timer due
// now as 1 ms) until it shows again, whatever time passes and however often it is covered;
// its resume runs it on from there. A context released while covered gets no timer back.
TEST_F(UITimers, ACoveredCardKeepsItsTimerUntilItShowsAgain) {
    NqMID* a = context();
    const struct {
        int32_t ms, ran, kept;
    } kCases[] = {{60000, 20000, 40000}, {5000, 4999, 1}, {300, 0, 300}};
    for (const auto& c : kCases) {
        NavCardTimerStart(a, c.ms);
        run_for(uint32_t(c.ran));
        UICardSuspend();
        EXPECT_EQ(list()->savedTimer, c.kept) << c.ms;
        UICardSuspend(); // a second cover (a popup over the popup's card) keeps it
        EXPECT_EQ(list()->savedTimer, c.kept) << c.ms;
        run_for(70000);
        EXPECT_EQ(NavCardTimerStop(), -1) << "ran while covered " << c.ms;
        UICardResume();
        EXPECT_EQ(list()->savedTimer, 0);
        EXPECT_EQ(NavCardTimerStop(), c.kept) << c.ms;
    }
    NqMID* gone = NavContextCreate(0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    NavCardTimerStart(gone, 3000);
    UICardSuspend();
    EXPECT_EQ(list()->savedTimer, 3000);
    NavContextRelease(gone); // the list's reference keeps the record until its resume
    UICardResume();
    EXPECT_EQ(NavCardTimerStop(), -1);
}

// While the interface timer runs, a ticker step only comes back 200 ms later without moving;
// once the interface timer has ended the step moves again. The deferral answers 0 and starts
// nothing without the interface timer.
TEST_F(UITimers, StepsWaitWhileTheInterfaceTimerRuns) {
    int32_t slot = 0;
    EXPECT_EQ(UITimerDefer(&slot, kUITimerTicker, 0), 0);
    EXPECT_EQ(slot, 0);
    UITickerStart(1);
    run_for(150);
    UIInterfaceTimerRestart(); // a key: quiet for 200 ms
    ASSERT_NE(ui()->uiTimer, 0);
    run_for(50); // the ticker's step comes due and is put off
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(TimerRemaining(uint32_t(ui()->tickerTimer)), 200u);
    run_for(150); // the interface timer ends
    EXPECT_EQ(ui()->uiTimer, 0);
    run_for(50); // the deferred step moves
    EXPECT_EQ(offset(), 6);
    EXPECT_EQ(TimerRemaining(uint32_t(ui()->tickerTimer)), 200u);
    UITickerStop();
    EXPECT_FALSE(UITickerRunning());
    // The blink is put off in the same way.
    UIInterfaceTimerRestart();
    const uint8_t phase = list()->blinkPhase;
    UIBlinkStart(0);
    EXPECT_EQ(list()->blinkPhase, phase); // put off: no tick yet
    run_for(400);
    // One tick: the blinking drawables' phase turned over, the repaint's pass mark cleared.
    EXPECT_EQ(list()->blinkPhase, phase ^ kBlinkPhaseOn);
    EXPECT_EQ(TimerRemaining(uint32_t(ui()->blinkTimer)), 800u);
    UIBlinkStop();
}

// A second reason is only handed to the glue; a repaint shows the first again; the stop ends
// the wait once, and a stop without a wait does nothing (no repaint).
TEST_F(UITimers, WaitKeepsItsFirstReason) {
    UIWaitStartPublic(2);
    EXPECT_EQ(ui()->waiting, 1);
    EXPECT_EQ(ui()->waitReason, 2);
    EXPECT_EQ(TVWaitInPeriod(), 1);
    UIWaitStartPublic(3);
    EXPECT_EQ(ui()->waitReason, 2);
    UIWaitStartPublic(2); // the reason it started with again
    EXPECT_EQ(waits(), "2 3");
    BrowserEvent repaint{3, 1, 0};
    UIEventDispatch(&repaint);
    EXPECT_EQ(waits(), "2");
    EXPECT_NE(ui()->waitTimer, 0);
    run_for(500); // the tick starts its timer again
    EXPECT_NE(ui()->waitTimer, 0);
    events();
    UIWaitStopPublic(1);
    EXPECT_EQ(ui()->waiting, 0);
    EXPECT_EQ(ui()->waitReason, -1);
    EXPECT_EQ(ui()->waitTimer, 0);
    EXPECT_EQ(TVWaitInPeriod(), 0);
    EXPECT_EQ(waits(), "stop");
    EXPECT_NE(events(), "");
    UIWaitStopPublic(1);
    EXPECT_EQ(waits(), "");
    EXPECT_EQ(events(), "");
}

// A page fetch's progress entries drive the wait: starting shows reason 0, data turns it to
// receiving (the glue told, the first reason kept, the fetch told to go on), and either of the
// two end entries stops it once.
TEST_F(UITimers, ProgressEntriesStartAndEndTheWait) {
    const RequestFeedbackTable* t = UIWaitProgressFeedback();
    ASSERT_NE(t, nullptr);
    for (int32_t end : {7, 8}) {
        SCOPED_TRACE(end);
        t->starting(nullptr);
        EXPECT_EQ(ui()->waiting, 1);
        EXPECT_EQ(ui()->waitReason, 0);
        EXPECT_EQ(t->progress(nullptr, 100, 1000, nullptr), 1);
        EXPECT_EQ(ui()->waitReason, 0);
        EXPECT_EQ(TVWaitInPeriod(), 1);
        if (end == 7)
            t->unused7(nullptr);
        else
            t->finished(nullptr, 1, 200);
        EXPECT_EQ(ui()->waiting, 0);
        EXPECT_EQ(ui()->waitReason, -1);
        EXPECT_EQ(TVWaitInPeriod(), 0);
        t->finished(nullptr, 1, 200); // a second end has nothing left to stop
        EXPECT_EQ(waits(), "0 1 stop");
    }
    // The entries that are not the progress display's stay empty.
    EXPECT_EQ(t->sent, nullptr);
    EXPECT_EQ(t->redirected, nullptr);
    EXPECT_EQ(t->blocked, nullptr);
}

// The keys the engine's idle step holds its second queue back for; no key throttle runs here.
TEST_F(UITimers, ScrollKeys) {
    const struct {
        uint16_t type;
        uint32_t code;
        int32_t scroll;
    } kCases[] = {{1, 212, 1}, {1, 213, 1}, {1, 0x100 | 212, 1}, {1, 0x80000000u | 212, 0},
                  {1, 211, 0}, {2, 212, 0}, {4, 213, 0}};
    for (const auto& c : kCases) {
        BrowserEvent e{c.type, 0, c.code};
        EXPECT_EQ(UIIsScrollKey(&e), c.scroll) << c.type << " " << c.code;
    }
    EXPECT_EQ(UIIsScrollKey(nullptr), 0);
    EXPECT_EQ(UIKeyThrottleActive(), 0);
}

// The wait dialog's texts; outside a wait period a message changes nothing; without the
// browser application a period has no reason (-2).
TEST_F(UITimers, WaitDialogTexts) {
    const char* kTexts[] = {"Sending", "Receiving", "Connecting", "Working", "Back", "Working"};
    for (int32_t r = 0; r <= 5; r++)
        EXPECT_STREQ(TVWaitReasonText(r), kTexts[r]) << r;
    EXPECT_STREQ(TVWaitReasonText(-1), "");
    TVWaitSetMessage(2, "ignored");
    EXPECT_EQ(TVWaitInPeriod(), 0);
    EXPECT_EQ(TVWaitCurrentReason(), -2);
    TVWaitBegin(2);
    EXPECT_EQ(TVWaitInPeriod(), 1);
    EXPECT_EQ(TVWaitCurrentReason(), -2);
    TVWaitEnd();
    EXPECT_EQ(TVWaitInPeriod(), 0);
}

} // namespace
