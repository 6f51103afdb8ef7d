// The animations on uidemo's loop and fake clock: steps, repetitions, the end, the self-release
// and what the view animations do to their view.
#include <gtest/gtest.h>

#include <vector>

#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/view/animate/NqAnimate.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// Records each apply's elapsed time and counts its own destruction.
class Recording : public NqAnimate {
  public:
    explicit Recording(int32_t* destroyed) : fDestroyed(destroyed) {}
    ~Recording() override { ++*fDestroyed; }
    void apply(uint32_t elapsed) override { steps.push_back(elapsed); }
    std::vector<uint32_t> steps;

  private:
    int32_t* fDestroyed;
};

class Animate : public ViewSuite {};

TEST_F(Animate, OneRepetitionRisesThenEndsAtTheDuration) {
    launch();
    int32_t destroyed = 0;
    auto* a = new Recording(&destroyed);
    a->setInterval(100);
    a->setDuration(1000);
    a->start();
    EXPECT_TRUE(a->isRunning());
    uidemo::harness_run(1500);
    EXPECT_FALSE(a->isRunning());
    ASSERT_GE(a->steps.size(), 10u);
    EXPECT_LE(a->steps.size(), 12u);
    for (size_t i = 1; i + 1 < a->steps.size(); i++)
        EXPECT_GT(a->steps[i], a->steps[i - 1]) << i;
    EXPECT_EQ(a->steps.back(), 1000u);
    size_t n = a->steps.size();
    uidemo::harness_run(500);
    EXPECT_EQ(a->steps.size(), n) << "no steps after the end";
    a->Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Animate, EndlessWrapsAndStopsOnlyWhenAsked) {
    launch();
    int32_t destroyed = 0;
    auto* a = new Recording(&destroyed);
    a->setInterval(100);
    a->setDuration(300);
    a->setRepeatCount(0xFFFF);
    EXPECT_EQ(a->getRepeatCount(), -1);
    a->start();
    uidemo::harness_run(2000);
    EXPECT_TRUE(a->isRunning());
    int wraps = 0;
    for (size_t i = 1; i < a->steps.size(); i++) {
        EXPECT_LE(a->steps[i], 300u);
        if (a->steps[i] < a->steps[i - 1]) wraps++;
    }
    EXPECT_GE(wraps, 5) << "2000 ms of 300 ms repetitions";
    a->setRepeatCount(0);
    EXPECT_FALSE(a->isRunning()) << "a repeat count of 0 stops it";
    size_t n = a->steps.size();
    uidemo::harness_run(500);
    EXPECT_EQ(a->steps.size(), n);
    a->Release();
}

TEST_F(Animate, AutoReleaseAfterTheLastTickReturns) {
    launch();
    int32_t destroyed = 0;
    auto* a = new Recording(&destroyed);
    a->setInterval(50);
    a->setDuration(200);
    a->setAutoRelease(true);
    EXPECT_EQ(a->getFlags(), NqAnimate::kAutoRelease);
    a->start();
    uidemo::harness_run(240);
    EXPECT_EQ(destroyed, 0) << "still running";
    uidemo::harness_run(100);
    EXPECT_EQ(destroyed, 1) << "the posted notify released the last reference";
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Animate, NoIntervalNoDuration) {
    launch();
    int32_t destroyed = 0;
    // An interval of 0 steps at the timer floor instead of posting in a loop.
    auto* a = new Recording(&destroyed);
    a->setInterval(0);
    a->setDuration(1000);
    a->start();
    uidemo::harness_run(1100);
    EXPECT_FALSE(a->isRunning());
    EXPECT_LE(a->steps.size(), size_t(1000 / NqAnimate::kTimerFloor + 2));
    EXPECT_EQ(a->steps.back(), 1000u);
    a->Release();
    // A duration of 0 applies its end at once.
    auto* b = new Recording(&destroyed);
    b->setInterval(100);
    b->start();
    EXPECT_FALSE(b->isRunning());
    ASSERT_EQ(b->steps.size(), 1u);
    EXPECT_EQ(b->steps[0], 0u);
    b->Release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(Animate, ViewAnimationsReachTheirTargets) {
    launch();
    auto box = [&](int32_t x, int32_t y) {
        Rec* v = new Rec("box");
        v->setBoundsPixels(x, y, 40, 40);
        app_->adoptChild(v, -1);
        return v;
    };
    Rec* moved = box(0, 0);
    auto* move = new NqMoveAnimate(moved, 136 << 16, 168 << 16, NqInterpolator::kLinear_Flag);
    Rec* grown = box(10, 10);
    auto* bounds =
        new NqBoundsAnimate(grown, NqPoint{0, 0}, 176 << 16, 208 << 16, NqInterpolator::kLinear_Flag);
    Rec* faded = box(0, 50);
    auto* fade = new NqFadeAnimate(faded, 0, 255, NqInterpolator::kLinear_Flag);
    Rec* dim = box(50, 50);
    auto* fade160 = new NqFadeAnimate(dim, 0, 160, NqInterpolator::kEaseInOut_Flag);
    NqViewAnimate* all[] = {move, bounds, fade, fade160};
    for (NqViewAnimate* a : all) {
        a->setInterval(50);
        a->setDuration(1000);
        a->start();
    }
    uidemo::harness_run(500);
    EXPECT_NEAR(moved->getX(), 68 << 16, 1 << 16);
    EXPECT_NEAR(moved->getY(), 84 << 16, 1 << 16);
    EXPECT_NEAR(grown->getWidth(), 108 << 16, 1 << 16);
    EXPECT_NEAR(fade->getAlpha(), 127, 2);
    uidemo::harness_run(600);
    EXPECT_EQ(moved->getX(), 136 << 16);
    EXPECT_EQ(moved->getY(), 168 << 16);
    EXPECT_EQ(grown->getX(), 0);
    EXPECT_EQ(grown->getWidth(), 176 << 16);
    EXPECT_EQ(grown->getHeight(), 208 << 16);
    EXPECT_EQ(faded->getBufferAlpha(), 255);
    EXPECT_EQ(dim->getBufferAlpha(), 160);
    // Each animation holds its view: the view outlives its removal from the tree.
    move->setTarget(nullptr);
    for (NqViewAnimate* a : all)
        a->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace

namespace {

TEST_F(Animate, WipeRevealsFromTheLeft) {
    launch();
    Rec* v = new Rec("wiped");
    v->colour = 0xFFFF0000;
    v->setOpaque(true);
    v->setBoundsPixels(0, 0, 40, 40);
    app_->adoptChild(v, -1);
    auto* wipe = new NqWipeAnimate(v, 0);
    wipe->setInterval(50);
    wipe->setDuration(1000);
    wipe->start();
    uidemo::harness_run(500);
    const uint16_t* px = uidemo::harness_pixels();
    auto at = [&](int x, int y) { return px[y * uidemo::kScreenWidth + x]; };
    EXPECT_EQ(at(5, 20), 0xF800) << "revealed";
    EXPECT_EQ(at(35, 20), 0xFFFF) << "not yet";
    uidemo::harness_run(600);
    EXPECT_EQ(at(35, 20), 0xF800);
    wipe->Release();
}

} // namespace
