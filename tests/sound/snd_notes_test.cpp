// Notes of songs: the velocity curves at their given rows, the selectors and the velocity's
// wrap.
#include <gtest/gtest.h>

#include "sound/snd_notes.h"

namespace {

constexpr u32 kRow[10] = {0, 1, 16, 32, 48, 64, 80, 96, 112, 127};

SndSong song_with(u8 selector) {
    SndSong s{};
    s.velocity_curve = selector;
    return s;
}

} // namespace

TEST(SndVelocity, CurvesPassTheirRowsAndRiseBetween) {
    struct Case {
        u8 selector;
        u32 values[10];
    };
    const Case cases[] = {
        {1, {0, 2, 32, 72, 142, 186, 218, 238, 246, 254}},
        {2, {0, 15, 22, 31, 44, 63, 89, 127, 182, 254}},
        {3, {0, 2, 16, 32, 48, 66, 100, 138, 198, 255}},
        {0, {0, 1, 16, 34, 54, 86, 118, 154, 204, 252}},
        {5, {0, 1, 16, 34, 54, 86, 118, 154, 204, 252}},
        {255, {0, 1, 16, 34, 54, 86, 118, 154, 204, 252}},
    };
    for (const Case& c : cases) {
        SndSong s = song_with(c.selector);
        for (u32 i = 0; i < 10; i++)
            EXPECT_EQ(snd_velocityCurve(&s, kRow[i]), c.values[i])
                << "selector " << u32(c.selector) << " velocity " << kRow[i];
        for (u32 v = 1; v < 128; v++)
            EXPECT_GE(snd_velocityCurve(&s, v), snd_velocityCurve(&s, v - 1))
                << "selector " << u32(c.selector) << " falls at " << v;
    }
}

TEST(SndVelocity, Selector4IsTwiceTheVelocityAndVelocitiesWrap) {
    SndSong linear = song_with(4);
    for (u32 v = 0; v < 128; v++)
        EXPECT_EQ(snd_velocityCurve(&linear, v), 2 * v);
    SndSong s = song_with(2);
    for (u32 v : {0u, 64u, 127u})
        EXPECT_EQ(snd_velocityCurve(&s, v + 128), snd_velocityCurve(&s, v));
    EXPECT_EQ(snd_velocityCurve(&s, 0xFFFFFFFFu), snd_velocityCurve(&s, 127));
    SndSong other = song_with(0);
    EXPECT_EQ(snd_velocityCurve(nullptr, 80), snd_velocityCurve(&other, 80));
}
