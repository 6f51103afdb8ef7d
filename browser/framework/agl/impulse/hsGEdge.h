// One edge of the path scan converter: a line piece stepped one pixel row at a time, and for
// curves the forward differences that give the next piece. Rows are sampled at their centres;
// x carries 0.5 so that x >> 16 rounds to the nearest pixel boundary.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGIRect.h"
#include "browser/framework/agl/utils/hsGTypes.h"

struct hsGEdge {
    hsGEdge* fNext;
    hsGFixed fX;
    hsGFixed fDX;
    int32_t fWinding;
    int16_t fFirstRow;
    int16_t fRowCount;
    // Curves (64-bit so that far-off points cannot overflow the differences).
    int64_t fCurveX, fCurveY;
    int64_t fD1X, fD1Y, fD2X, fD2Y, fD3X, fD3Y;
    int32_t fShift;
    hsGFixed fEndX, fEndY;
    int16_t fCurveCount; // 0 a line; n > 0 pieces left of a quadratic; -n of a cubic
    int16_t fCurveWinding;

    // The rows whose centres lie between y0 and y1, cut to the clip's rows when one is given.
    bool SetLine(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1, int32_t winding,
                 const hsGIRect* clip);
    void SetQuad(const hsGPoint pts[3]);
    void SetCubic(const hsGPoint pts[4]);
    // A long line as a quadratic with its control point at the midpoint, in 2^shift pieces.
    void SetLongLine(const hsGPoint& p0, const hsGPoint& p1, int32_t shift);
    // The next piece of a curve that covers a row; false when the curve is used up.
    bool NextLine(const hsGIRect* clip);
};
