// Quadratic and cubic Bezier curves of 16.16 points: cuts at a parameter, at the extrema in x
// or y (monotonic pieces for the scan converters), between two parameters, and a quadratic
// raised to a cubic. Parameters are 16.16 fractions in 0..0x10000.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"

struct hsGCurve {
    // 1 and t when numer / denom lies strictly inside (0, 1), else 0.
    static int ValidUnitDivide(hsGFixed numer, hsGFixed denom, hsGFixed* t);
    static int FindCubicExtrema(hsGFixed a, hsGFixed b, hsGFixed c, hsGFixed d, hsGFixed t[2]);
    static int FindQuadExtrema(hsGFixed a, hsGFixed b, hsGFixed c, hsGFixed* t);
    static void ChopCubicAt(const hsGPoint src[4], hsGFixed t, hsGPoint dst[7]);
    static void ChopQuadAt(const hsGPoint src[3], hsGFixed t, hsGPoint dst[5]);
    // dst receives the interior points: 5 for one cut, 8 for two; returns the number of cuts.
    static int ChopCubicAtYExtrema(const hsGPoint src[4], hsGPoint dst[8]);
    static int ChopCubicAtXExtrema(const hsGPoint src[4], hsGPoint dst[8]);
    // dst receives the three interior points of a cut; returns 1 when cut.
    static int ChopQuadAtYExtrema(const hsGPoint src[3], hsGPoint dst[3]);
    static int ChopQuadAtXExtrema(const hsGPoint src[3], hsGPoint dst[3]);
    static void QuadToCubic(const hsGPoint src[3], hsGPoint dst[4]);
    // Throw (kNqExceptionType, kAglErrBadState) for parameters out of order or range.
    static void ChopQuadBetween(const hsGPoint src[3], hsGFixed t0, hsGFixed t1, hsGPoint dst[3]);
    static void ChopCubicBetween(const hsGPoint src[4], hsGFixed t0, hsGFixed t1, hsGPoint dst[4]);
    static int IntersectSegments(const hsGPoint a[2], const hsGPoint b[2], hsGPoint* out);

    // p + t * (q - p) per coordinate, rounded as nq_math_fixed_mul rounds; the difference is
    // taken in 64 bits, so points further apart than the 16.16 range still cut between them.
    static hsGFixed Lerp(hsGFixed p, hsGFixed q, hsGFixed t) {
        int64_t d = int64_t(q) - p;
        uint64_t mag =
            (uint64_t(t < 0 ? -int64_t(t) : t) * uint64_t(d < 0 ? -d : d) + 0x8000) >> 16;
        int64_t v = int64_t(p) + (((t < 0) != (d < 0)) ? -int64_t(mag) : int64_t(mag));
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : hsGFixed(v);
    }
    static hsGPoint Lerp(const hsGPoint& p, const hsGPoint& q, hsGFixed t) {
        return hsGPoint{Lerp(p.x, q.x, t), Lerp(p.y, q.y, t)};
    }
};
