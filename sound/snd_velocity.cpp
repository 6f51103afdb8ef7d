// The five velocity curves. Each is given by its values at velocities 0, 1, 16, 32, 48, 64, 80,
// 96, 112 and 127 and is linear between them (rounded to the nearest value); selector 4's
// points make it exactly twice the velocity.
#include "sound/snd_notes.h"

namespace {

constexpr u32 kKnots = 10;
constexpr u8 kAt[kKnots] = {0, 1, 16, 32, 48, 64, 80, 96, 112, 127};

struct Curve {
    u8 v[128];
};

constexpr Curve make_curve(const u8 (&points)[kKnots]) {
    Curve c{};
    for (u32 k = 0; k + 1 < kKnots; k++) {
        u32 x0 = kAt[k], x1 = kAt[k + 1];
        s32 y0 = points[k], y1 = points[k + 1];
        for (u32 x = x0; x <= x1; x++) {
            s32 span = s32(x1 - x0), t = s32(x - x0);
            s32 num = y0 * span + (y1 - y0) * t;
            c.v[x] = u8((num + span / 2) / span);
        }
    }
    return c;
}

constexpr u8 kPoints[5][kKnots] = {
    {0, 2, 32, 72, 142, 186, 218, 238, 246, 254},   // selector 1
    {0, 15, 22, 31, 44, 63, 89, 127, 182, 254},     // selector 2
    {0, 2, 16, 32, 48, 66, 100, 138, 198, 255},     // selector 3
    {0, 2, 32, 64, 96, 128, 160, 192, 224, 254},    // selector 4: twice the velocity
    {0, 1, 16, 34, 54, 86, 118, 154, 204, 252},     // any other selector
};

constexpr Curve kCurves[5] = {make_curve(kPoints[0]), make_curve(kPoints[1]),
                              make_curve(kPoints[2]), make_curve(kPoints[3]),
                              make_curve(kPoints[4])};

static_assert(kCurves[3].v[127] == 254 && kCurves[3].v[63] == 126);

} // namespace

u32 snd_velocityCurve(const SndSong* song, u32 velocity) {
    u32 selector = song ? song->velocity_curve : 0;
    const Curve& c = kCurves[selector >= 1 && selector <= 4 ? selector - 1 : 4];
    return c.v[velocity & 127];
}
