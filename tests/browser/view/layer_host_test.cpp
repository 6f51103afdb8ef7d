// View layers: key records, repeat and long-press timing with its configuration, lost key-ups,
// focus movement by the up and down keys.
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class Layers : public ViewSuite {
  protected:
    Rec* focused() {
        launch();
        Rec* v = new Rec("v");
        v->setSizePixels(40, 20);
        app_->adoptChild(v, -1);
        app_->setFocus(v, NqView::kDirectFocus);
        seen().clear();
        return v;
    }
    // The repeat counts and long-press marks the held key delivered.
    std::vector<std::pair<int, int>> repeats() {
        std::vector<std::pair<int, int>> r;
        for (const std::string& s : seen()) {
            unsigned key, count, state;
            if (sscanf(s.c_str(), "v key %u %u %u", &key, &count, &state) == 3 && count > 0)
                r.push_back({int(count), int(state)});
        }
        return r;
    }
};

TEST_F(Layers, KeyTimingHoldsItsDefaultsBeforeTheConfigurationIsRead) {
    // harness_start registered the key timing; its start event has not been dispatched.
    const NqKeyTiming& t = NqViewLayer::KeyTiming();
    EXPECT_EQ(t.fFirstRepeatDelay, 800);
    EXPECT_EQ(t.fNthRepeatDelay, 100);
    EXPECT_EQ(t.fLongPressRepeatCount, 6);
}

TEST_F(Layers, HeldKeysRepeatAndTurnIntoLongPresses) {
    struct Case {
        int32_t holdMs;
        std::vector<std::pair<int, int>> want;
    } cases[] = {
        {50, {}},
        {799, {}},
        {850, {{1, 0}}},
        {1550, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {8, 1}}},
    };
    Rec* v = focused();
    (void)v;
    for (const Case& c : cases) {
        seen().clear();
        uidemo::harness_key('2', true);
        uidemo::harness_run(c.holdMs);
        uidemo::harness_key('2', false);
        uidemo::harness_run(500);
        EXPECT_EQ(repeats(), c.want) << c.holdMs;
        EXPECT_EQ(seen().front(), "v key 50 0 0");
        EXPECT_EQ(seen().back(), "v keyup 50") << "exactly one key-up at the end";
        EXPECT_EQ(std::count(seen().begin(), seen().end(), "v keyup 50"), 1);
    }
}

TEST_F(Layers, TheLongPressCountFollowsTheConfiguration) {
    focused();
    NqConfigSetInt("phone:key.long_press_repeat_count", 3);
    uidemo::harness_run(0); // the change notification is dispatched
    uidemo::harness_key('2', true);
    uidemo::harness_run(1150);
    uidemo::harness_key('2', false);
    EXPECT_EQ(repeats(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 1}, {4, 1}}));
    NqConfigDelete("phone:key.long_press_repeat_count");
    uidemo::harness_run(0);
    EXPECT_EQ(NqViewLayer::GetLongPressCount(), 6);
    NqConfigSetInt("phone:key.first_repeat_delay", 300);
    NqConfigSetInt("phone:key.nth_repeat_delay", 50);
    uidemo::harness_run(0);
    seen().clear();
    uidemo::harness_key('2', true);
    uidemo::harness_run(420);
    uidemo::harness_key('2', false);
    EXPECT_EQ(repeats(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(Layers, ASecondPressOfAHeldKeyEndsTheOldPressFirst) {
    focused();
    uidemo::harness_key('7', true);
    uidemo::harness_run(100);
    uidemo::harness_key('7', true); // the key-up was lost
    uidemo::harness_run(100);
    uidemo::harness_key('7', false);
    uidemo::harness_run(1000);
    EXPECT_EQ(seen(), (std::vector<std::string>{"v key 55 0 0", "v keyup 55", "v key 55 0 0",
                                                "v keyup 55"}));
}

TEST_F(Layers, AKeyNobodyTakesLeavesNoRecordAndIsReportedUnhandled) {
    Rec* v = focused();
    v->fTakesKeys = false;
    DevPrintClear();
    uidemo::harness_key('1', true);
    uidemo::harness_run(1000);
    uidemo::harness_key('1', false);
    EXPECT_EQ(app_->countKeyRecords(), 0);
    EXPECT_EQ(seen(), std::vector<std::string>{"v key 49 0 0"});
    EXPECT_NE(strstr(DevPrintCaptured(), "DevUnhandledKey called"), nullptr);
}

TEST_F(Layers, UpAndDownMoveTheFocusWithRepeatWhileHeld) {
    launch();
    Rec* views[6];
    for (int i = 0; i < 6; i++) {
        static const char* names[] = {"a", "b", "c", "d", "e", "f"};
        views[i] = new Rec(names[i], NqView::kVisible_Flag | NqView::kCanFocus_Flag, false);
        views[i]->setBoundsPixels(0, 20 * i, 40, 18);
        app_->adoptChild(views[i], -1);
    }
    app_->setFocus(views[0], NqView::kDirectFocus);
    // The medium speed: a move at the press, one after 500 ms, then every 150 ms.
    uidemo::harness_key(211, true);
    EXPECT_EQ(app_->getFocusView(), views[1]);
    uidemo::harness_run(499);
    EXPECT_EQ(app_->getFocusView(), views[1]);
    uidemo::harness_run(1);
    EXPECT_EQ(app_->getFocusView(), views[2]);
    uidemo::harness_run(150);
    EXPECT_EQ(app_->getFocusView(), views[3]);
    uidemo::harness_key(211, false);
    uidemo::harness_run(1000);
    EXPECT_EQ(app_->getFocusView(), views[3]);
    EXPECT_FALSE(app_->isFocusScrolling());
    uidemo::harness_key(210, true);
    uidemo::harness_key(210, false);
    EXPECT_EQ(app_->getFocusView(), views[2]);
}

TEST_F(Layers, ADirectionKeyPressedWhileAnotherIsHeldTakesTheScrollingOver) {
    launch();
    Rec* views[6];
    for (int i = 0; i < 6; i++) {
        static const char* names[] = {"a", "b", "c", "d", "e", "f"};
        views[i] = new Rec(names[i], NqView::kVisible_Flag | NqView::kCanFocus_Flag, false);
        views[i]->setBoundsPixels(0, 20 * i, 40, 18);
        app_->adoptChild(views[i], -1);
    }
    app_->setFocus(views[2], NqView::kDirectFocus);
    uidemo::harness_key(211, true);
    EXPECT_EQ(app_->getFocusView(), views[3]);
    uidemo::harness_run(100);
    uidemo::harness_key(210, true); // down still held
    EXPECT_EQ(app_->getFocusView(), views[2]);
    // The held down key's pulse (500 ms after its press) no longer moves anything; its release
    // leaves the up key's scrolling running, whose first pulse comes 500 ms after its press.
    uidemo::harness_run(100);
    uidemo::harness_key(211, false);
    uidemo::harness_run(399);
    EXPECT_EQ(app_->getFocusView(), views[2]);
    EXPECT_TRUE(app_->isFocusScrolling());
    uidemo::harness_run(1);
    EXPECT_EQ(app_->getFocusView(), views[1]);
    uidemo::harness_key(210, false);
    uidemo::harness_run(1000);
    EXPECT_EQ(app_->getFocusView(), views[1]);
    EXPECT_FALSE(app_->isFocusScrolling());
}

// Quick presses of a direction key leave no pending steps behind: the timers pending after
// twenty taps are the ones pending before.
TEST_F(Layers, TappedDirectionKeysLeaveNoTimersBehind) {
    launch();
    Rec* views[3];
    for (int i = 0; i < 3; i++) {
        static const char* names[] = {"a", "b", "c"};
        views[i] = new Rec(names[i], NqView::kVisible_Flag | NqView::kCanFocus_Flag, false);
        views[i]->setBoundsPixels(0, 20 * i, 40, 18);
        app_->adoptChild(views[i], -1);
    }
    app_->setFocus(views[0], NqView::kDirectFocus);
    uidemo::harness_run(10);
    int32_t before = NqTimer_Count();
    for (int i = 0; i < 20; i++) {
        uint16_t key = i % 2 ? 210 : 211;
        uidemo::harness_key(key, true);
        uidemo::harness_run(1);
        uidemo::harness_key(key, false);
        uidemo::harness_run(1);
    }
    EXPECT_EQ(app_->getFocusView(), views[0]);
    EXPECT_FALSE(app_->isFocusScrolling());
    EXPECT_EQ(NqTimer_Count(), before);
}

} // namespace
