// The key-frame interpolator: the stretches, repetitions, hold and the timing curves, with the
// 0/1/2 answers of an evaluation.
#include <gtest/gtest.h>

#include "browser/framework/view/animate/NqInterpolator.h"
#include "tests/browser/view/view_fixture.h"

namespace {

constexpr int32_t k1 = NqInterpolator::kScalar1;

class Interpolator : public ViewSuite {};

// Key frames (0: 0) and (1000: 100.0), timed by the second's flags.
void pair(NqInterpolator& in, uint8_t flags = NqInterpolator::kLinear_Flag) {
    int32_t a = 0, b = 100 * k1;
    in.addKeyFrame(0, &a, uint8_t(0));
    in.addKeyFrame(1000, &b, flags);
}

TEST_F(Interpolator, LinearPairRepeatAndHold) {
    struct Case {
        const char* name;
        int32_t repeat; // 16.16
        bool hold;
        uint32_t t;
        int32_t result;
        int32_t value; // 16.16, when the result is not 0
    };
    const Case cases[] = {
        {"a quarter", k1, false, 250, 2, 25 * k1},
        {"at the end", k1, false, 1000, 2, 100 * k1},
        {"after the end", k1, false, 1500, 0, 0},
        {"after the end, held", k1, true, 1500, 2, 100 * k1},
        {"second repetition", 2 * k1, false, 1500, 2, 50 * k1},
        {"after two repetitions", 2 * k1, false, 2001, 0, 0},
        {"endless", NqInterpolator::kRepeatForever, false, 123250, 2, 25 * k1},
        {"one and a half", k1 + k1 / 2, false, 1499, 2, 4990 * k1 / 100},
        {"past one and a half", k1 + k1 / 2, false, 1501, 0, 0},
    };
    for (const Case& c : cases) {
        NqInterpolator in(1);
        pair(in);
        in.setRepeat(c.repeat, c.hold);
        int32_t v = -1;
        EXPECT_EQ(in.evaluate(c.t, &v), c.result) << c.name;
        if (c.result)
            EXPECT_NEAR(v, c.value, 128) << c.name; // 16.16 fractions of whole milliseconds
        else
            EXPECT_EQ(v, -1) << c.name << ": nothing written";
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Interpolator, AnswersSameForTheSameNormalisedTime) {
    NqInterpolator in(1);
    int32_t v = 0;
    EXPECT_EQ(in.evaluate(0, &v), 0) << "no key frames";
    pair(in);
    EXPECT_EQ(in.evaluate(250, &v), 2);
    EXPECT_EQ(in.evaluate(250, &v), 1);
    in.setRepeat(k1, true);
    EXPECT_EQ(in.evaluate(1500, &v), 2) << "held: normalised to 1000";
    EXPECT_EQ(in.evaluate(1700, &v), 1) << "still 1000";
    EXPECT_EQ(v, 100 * k1);
    in.resetLastTime();
    EXPECT_EQ(in.evaluate(0, &v), 1) << "0 is the reset time";
    EXPECT_EQ(in.evaluate(1000, &v), 2);
}

TEST_F(Interpolator, HeldMiddleKeyFrame) {
    NqInterpolator in(2);
    int32_t a[2] = {0, 10 * k1}, b[2] = {100 * k1, 20 * k1}, c[2] = {200 * k1, 40 * k1};
    in.addKeyFrame(0, a, uint8_t(0));
    in.addKeyFrame(1000, b, NqInterpolator::kHold_Flag);
    in.addKeyFrame(2000, c, uint8_t(0));
    for (uint32_t t : {0u, 1u, 500u, 999u, 1000u}) {
        int32_t v[2] = {-1, -1};
        in.evaluate(t, v);
        EXPECT_EQ(v[0], 0) << t;
        EXPECT_EQ(v[1], 10 * k1) << t;
    }
    int32_t v[2];
    in.evaluate(1500, v);
    EXPECT_EQ(v[0], 150 * k1);
    EXPECT_EQ(v[1], 30 * k1);
}

TEST_F(Interpolator, EasesAtTheMiddle) {
    auto half = [](uint8_t flags) {
        NqInterpolator in(1);
        pair(in, flags);
        int32_t v = 0;
        in.evaluate(500, &v);
        return v;
    };
    EXPECT_LT(half(NqInterpolator::kEaseIn_Flag), 50 * k1);
    EXPECT_GT(half(NqInterpolator::kEaseOut_Flag), 50 * k1);
    EXPECT_NEAR(half(NqInterpolator::kEaseInOut_Flag), 50 * k1, 100 * k1 / 200);
    EXPECT_EQ(half(9), half(NqInterpolator::kEaseInOut_Flag)) << "other mixes of 0x0B ease in and out";
    EXPECT_EQ(half(NqInterpolator::kLinear_Flag), 50 * k1);
}

TEST_F(Interpolator, CurvesStayWithinTheirEnds) {
    // Curves as straight lines give y = x; the eases and wild points never leave 0..1.
    const NqTimingCurve line = {k1 / 3, k1 / 3, 2 * k1 / 3, 2 * k1 / 3};
    for (int32_t x = 0; x <= k1; x += k1 / 16)
        EXPECT_NEAR(NqInterpolator::EvalCurve(line, x), x, k1 / 100) << x;
    EXPECT_EQ(NqInterpolator::EvalCurve(line, -5), 0);
    EXPECT_EQ(NqInterpolator::EvalCurve(line, k1 + 5), k1);
    int32_t previous = 0;
    const NqTimingCurve in = {k1 / 2, 0, k1, k1 / 2};
    for (int32_t x = 0; x <= k1; x += k1 / 64) {
        int32_t y = NqInterpolator::EvalCurve(in, x);
        EXPECT_GE(y, previous - 2) << "rises: " << x;
        EXPECT_GE(y, 0);
        EXPECT_LE(y, k1);
        previous = y;
    }
    // A curve whose points are outside 0..1 is kept inside: no overshoot past the frame values.
    NqInterpolator over(1);
    int32_t a = 0, b = 100 * k1;
    over.addKeyFrame(0, &a, uint8_t(0));
    over.addKeyFrame(1000, &b, NqTimingCurve{-3 * k1, 4 * k1, 5 * k1, -2 * k1});
    EXPECT_GT(new_asserts(), 0u) << "the points are reported";
    for (uint32_t t = 0; t <= 1000; t += 50) {
        int32_t v = -1;
        over.evaluate(t, &v);
        EXPECT_GE(v, 0) << t;
        EXPECT_LE(v, 100 * k1) << t;
    }
}

TEST_F(Interpolator, KeyFramesReplacedAndOrdered) {
    NqInterpolator in(1);
    int32_t a = 10, b = 20, c = 30, d = 5;
    in.addKeyFrame(100, &a, uint8_t(0));
    in.addKeyFrame(300, &b, uint8_t(0));
    in.addKeyFrame(300, &c, uint8_t(0));
    EXPECT_EQ(in.getKeyFrameCount(), 2) << "an equal time replaces";
    in.addKeyFrame(0, &d, uint8_t(0));
    EXPECT_EQ(in.getKeyFrameCount(), 3);
    uint32_t start = 99, end = 0;
    ASSERT_TRUE(in.getTimes(&end, &start));
    EXPECT_EQ(start, 0u) << "prepended";
    EXPECT_EQ(end, 300u);
    int32_t v = 0;
    in.evaluate(0, &v);
    EXPECT_EQ(v, 5);
    in.evaluate(300, &v);
    EXPECT_EQ(v, 30) << "the replacement's value";
    in.evaluate(200, &v);
    EXPECT_EQ(v, 20) << "halfway between 10 and 30";
    // A single key frame: its values at its time (the end of its one repetition), none after;
    // repeated endlessly it has no stretch, and nothing is written.
    NqInterpolator one(1);
    one.addKeyFrame(50, &a, uint8_t(0));
    v = -1;
    EXPECT_NE(one.evaluate(50, &v), 0);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(one.evaluate(49, &v), 0);
    EXPECT_EQ(one.evaluate(51, &v), 0);
    one.setRepeat(NqInterpolator::kRepeatForever, false);
    v = -1;
    EXPECT_NE(one.evaluate(70, &v), 0);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Interpolator, SetEndTimeAndRepetitions) {
    NqInterpolator in(1);
    int32_t a = 0, b = 1000;
    in.addKeyFrame(0, &a, uint8_t(0));
    in.addKeyFrame(1, &b, uint8_t(0));
    in.setEndTime(400);
    int32_t v = 0;
    in.evaluate(100, &v);
    EXPECT_EQ(v, 250);
    in.setRepeat(3 * k1, false);
    EXPECT_EQ(in.repetitionAt(0), 0);
    EXPECT_EQ(in.repetitionAt(450), 1);
    EXPECT_EQ(in.repetitionAt(5000), 2) << "capped at the last of three";
    in.setRepeat(k1 * 5 / 2, false);
    EXPECT_EQ(in.repetitionAt(5000), 2) << "2.5 repetitions: the third is the last";
    int32_t count = 0;
    EXPECT_FALSE(in.getRepeat(&count));
    EXPECT_EQ(count, k1 * 5 / 2);
    in.setValueCount(2);
    EXPECT_EQ(in.getKeyFrameCount(), 0) << "a new value count drops the key frames";
    EXPECT_FALSE(in.getTimes(nullptr));
}

} // namespace
