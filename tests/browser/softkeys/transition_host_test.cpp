// Transitions on the harness's fake clock: positions at every 33 ms step against the straight
// line between start and end, a reversal half way, and a duration of 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/view/transition/NqTransition.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class Transitions : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        a_ = new NqView(NqView::kVisible_Flag);
        b_ = new NqView(NqView::kVisible_Flag);
        a_->setBoundsPixels(0, 0, 100, 50);
        b_->setBoundsPixels(0, 0, 100, 50);
        app_->adoptChild(a_, -1);
        app_->adoptChild(b_, -1);
        calls().clear();
    }
    void TearDown() override {
        NqTransition::SetDuration(NqTransition::kScreen, 575);
        NqTransition::SetDuration(NqTransition::kPopupOpenDuration, 330);
        ViewSuite::TearDown();
    }
    static std::vector<std::string>& calls() {
        static std::vector<std::string> c;
        return c;
    }
    static void done(void* what) { calls().push_back(static_cast<const char*>(what)); }
    // The straight line from a to b at t of d milliseconds, in 16.16.
    static int32_t line(int32_t a, int32_t b, int32_t t, int32_t d) {
        return a + int32_t(int64_t(b - a) * t / d);
    }
    NqView* a_ = nullptr;
    NqView* b_ = nullptr;
};

TEST_F(Transitions, BothViewsFollowTheLineAtEveryStep) {
    NqTransition::run(ac_->transitions(), NqTransition::kSlideFromRight, a_, b_, &done,
                      (void*)"done", &done, (void*)"reversed");
    const int32_t d = 575, w = 100 << 16;
    EXPECT_EQ(b_->getX(), w); // placed to the right of the old view
    for (int32_t t = 33; t <= d; t += 33) {
        uidemo::harness_run(33);
        EXPECT_EQ(a_->getX(), line(0, -w, t, d)) << t;
        EXPECT_EQ(b_->getX(), line(w, 0, t, d)) << t;
        EXPECT_EQ(a_->getY(), 0);
    }
    uidemo::harness_run(33);
    EXPECT_EQ(a_->getX(), -w);
    EXPECT_EQ(b_->getX(), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"done"});
}

TEST_F(Transitions, TheOppositeRequestReversesFromWhereTheViewsAre) {
    NqTransition::run(ac_->transitions(), NqTransition::kSlideFromRight, a_, b_, &done,
                      (void*)"done", &done, (void*)"reversed");
    const int32_t d = 575, w = 100 << 16;
    uidemo::harness_run(198); // six steps
    int32_t at = b_->getX();
    EXPECT_EQ(at, line(w, 0, 198, d));
    NqTransition::run(ac_->transitions(), NqTransition::kSlideFromLeft, b_, a_, &done,
                      (void*)"other", nullptr, nullptr);
    uidemo::harness_run(99);
    EXPECT_EQ(b_->getX(), line(w, 0, 198 - 99, d)); // on its way back
    uidemo::harness_run(200);
    EXPECT_EQ(b_->getX(), w);
    EXPECT_EQ(a_->getX(), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"reversed"});
}

TEST_F(Transitions, DurationZeroJumps) {
    NqTransition::SetDuration(NqTransition::kScreen, 0);
    a_->setLocationPixels(5, 7);
    NqTransition::run(ac_->transitions(), NqTransition::kSlideFromRight, a_, b_, &done,
                      (void*)"done", nullptr, nullptr);
    EXPECT_EQ(calls(), std::vector<std::string>{"done"});
    EXPECT_EQ(b_->getX(), 5 << 16);
    EXPECT_EQ(b_->getY(), 7 << 16);
    EXPECT_FALSE(a_->isVisible());
    NqTransition::SetDuration(NqTransition::kPopupOpenDuration, 0);
    b_->setLocationPixels(0, 10);
    NqTransition::run(ac_->transitions(), NqTransition::kPopupOpen, nullptr, b_, &done,
                      (void*)"open", nullptr, nullptr);
    EXPECT_EQ(b_->getY(), 10 << 16); // left in place
    EXPECT_EQ(calls().back(), "open");
}

TEST_F(Transitions, ClosingAPopupWhileItOpensSlidesItBack) {
    b_->setLocationPixels(0, 100);
    NqTransition::run(ac_->transitions(), NqTransition::kPopupOpen, nullptr, b_, nullptr, nullptr,
                      &done, (void*)"popped");
    const int32_t d = 330, h = 50 << 16, rest = 100 << 16;
    EXPECT_EQ(b_->getY(), rest + h); // starts below by its height
    uidemo::harness_run(132);
    EXPECT_EQ(b_->getY(), line(rest + h, rest, 132, d));
    NqTransition::run(ac_->transitions(), NqTransition::kPopupClose, nullptr, b_, &done,
                      (void*)"closed", nullptr, nullptr);
    uidemo::harness_run(66);
    EXPECT_EQ(b_->getY(), line(rest + h, rest, 66, d));
    uidemo::harness_run(100);
    EXPECT_EQ(b_->getY(), rest + h);
    EXPECT_EQ(calls(), std::vector<std::string>{"popped"});
}

} // namespace
