// Edges: line set-up in 26.6 and the forward-difference stepping of curves.
#include "browser/framework/agl/impulse/hsGEdge.h"

#include "browser/framework/agl/utils/nq_math.h"

namespace {
int64_t abs64(int64_t v) {
    return v < 0 ? -v : v;
}
int32_t clamp_row(int32_t r) {
    return r < kAglCoordMin ? kAglCoordMin : r > kAglCoordMax + 1 ? kAglCoordMax + 1 : r;
}
hsGFixed clamp32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : hsGFixed(v);
}
} // namespace

bool hsGEdge::SetLine(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1, int32_t winding,
                      const hsGIRect* clip) {
    int32_t ax = x0 >> 10, ay = y0 >> 10, bx = x1 >> 10, by = y1 >> 10;
    if (by < ay) {
        int32_t t = ax;
        ax = bx;
        bx = t;
        t = ay;
        ay = by;
        by = t;
        winding = -winding;
    }
    int32_t top = clamp_row((ay + 32) >> 6), bottom = clamp_row((by + 32) >> 6);
    if (top == bottom) return false;
    if (clip) {
        if (top < clip->top) top = clip->top;
        if (bottom > clip->bottom) bottom = clip->bottom;
        if (top >= bottom) return false;
    }
    int32_t xd = bx - ax, yd = by - ay;
    hsGFixed slope;
    if (xd == int16_t(xd))
        slope = hsGFixed((int64_t(xd) << 16) / yd);
    else
        slope = nq_math_fixed_div(xd, yd);
    int64_t xtop = int64_t(ax) << 10, ytop = int64_t(ay) << 10;
    int64_t offset = (int64_t(top) << 16) + 0x8000 - ytop;
    fX = clamp32(xtop + ((offset * slope + 0x8000) >> 16) + 0x8000);
    fDX = slope;
    fWinding = winding;
    fFirstRow = int16_t(top);
    fRowCount = int16_t(bottom - top);
    return true;
}

void hsGEdge::SetQuad(const hsGPoint in[3]) {
    hsGPoint p0 = in[0], p1 = in[1], p2 = in[2];
    fCurveWinding = 1;
    if (p0.y > p2.y) {
        hsGPoint t = p0;
        p0 = p2;
        p2 = t;
        fCurveWinding = -1;
    }
    if (p1.y < p0.y) p1.y = p0.y;
    if (p1.y > p2.y) p1.y = p2.y;
    int64_t ax = int64_t(p0.x) - 2 * int64_t(p1.x) + p2.x;
    int64_t ay = int64_t(p0.y) - 2 * int64_t(p1.y) + p2.y;
    int64_t m = abs64(ax) > abs64(ay) ? abs64(ax) : abs64(ay);
    int64_t d = (m + 0x20000) >> 18;
    int32_t s = d <= 1 ? 1 : d <= 3 ? 2 : d <= 15 ? 3 : d < 64 ? 4 : 5;
    fShift = s;
    fD1X = 2 * (int64_t(p1.x) - p0.x) + (ax >> s);
    fD1Y = 2 * (int64_t(p1.y) - p0.y) + (ay >> s);
    fD2X = ax >> (s - 1);
    fD2Y = ay >> (s - 1);
    fD3X = fD3Y = 0;
    fCurveX = p0.x;
    fCurveY = p0.y;
    fEndX = p2.x;
    fEndY = p2.y;
    fCurveCount = int16_t(1 << s);
    fRowCount = 0;
}

void hsGEdge::SetLongLine(const hsGPoint& a, const hsGPoint& b, int32_t shift) {
    hsGPoint p0 = a, p2 = b;
    fCurveWinding = 1;
    if (p0.y > p2.y) {
        p0 = b;
        p2 = a;
        fCurveWinding = -1;
    }
    // A straight quadratic: no second difference.
    fShift = shift;
    fD1X = 2 * ((int64_t(p2.x) - p0.x) / 2);
    fD1Y = 2 * ((int64_t(p2.y) - p0.y) / 2);
    fD2X = fD2Y = fD3X = fD3Y = 0;
    fCurveX = p0.x;
    fCurveY = p0.y;
    fEndX = p2.x;
    fEndY = p2.y;
    fCurveCount = int16_t(1 << shift);
    fRowCount = 0;
}

void hsGEdge::SetCubic(const hsGPoint in[4]) {
    hsGPoint p[4] = {in[0], in[1], in[2], in[3]};
    fCurveWinding = 1;
    if (p[0].y > p[3].y) {
        hsGPoint t = p[0];
        p[0] = p[3];
        p[3] = t;
        t = p[1];
        p[1] = p[2];
        p[2] = t;
        fCurveWinding = -1;
    }
    auto cross = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        return abs64(ax * by - ay * bx);
    };
    int64_t ix[4], iy[4];
    for (int i = 0; i < 4; i++) {
        ix[i] = p[i].x >> 16;
        iy[i] = p[i].y >> 16;
    }
    int64_t f1 = cross(ix[3] - ix[1], iy[3] - iy[1], ix[0] - ix[1], iy[0] - iy[1]);
    int64_t f2 = cross(ix[0] - ix[2], iy[0] - iy[2], ix[3] - ix[2], iy[3] - iy[2]);
    int64_t f = f1 > f2 ? f1 : f2;
    int32_t s = f <= 1 ? 1 : f <= 3 ? 2 : f < 16 ? 3 : f < 64 ? 4 : 5;
    fShift = s;
    auto setup = [&](int64_t p0, int64_t p1, int64_t p2, int64_t p3, int64_t* d1, int64_t* d2,
                     int64_t* d3) {
        int64_t b = 6 * (p0 - 2 * p1 + p2);
        int64_t c = (p3 - 3 * p2 + 3 * p1 - p0) >> (s - 1);
        *d1 = 3 * (p1 - p0) + ((b + c) >> (s + 1));
        *d2 = b + 3 * c;
        *d3 = 3 * c;
    };
    setup(p[0].x, p[1].x, p[2].x, p[3].x, &fD1X, &fD2X, &fD3X);
    setup(p[0].y, p[1].y, p[2].y, p[3].y, &fD1Y, &fD2Y, &fD3Y);
    fCurveX = p[0].x;
    fCurveY = p[0].y;
    fEndX = p[3].x;
    fEndY = p[3].y;
    fCurveCount = int16_t(-(1 << s));
    fRowCount = 0;
}

bool hsGEdge::NextLine(const hsGIRect* clip) {
    while (fCurveCount != 0) {
        int64_t nx, ny;
        if (fCurveCount > 0) {
            if (fCurveCount == 1) {
                nx = fEndX;
                ny = fEndY;
            } else {
                nx = fCurveX + (fD1X >> fShift);
                ny = fCurveY + (fD1Y >> fShift);
                fD1X += fD2X;
                fD1Y += fD2Y;
            }
            fCurveCount--;
        } else {
            if (fCurveCount == -1) {
                nx = fEndX;
                ny = fEndY;
            } else {
                nx = fCurveX + (fD1X >> fShift);
                ny = fCurveY + (fD1Y >> fShift);
                fD1X += fD2X >> fShift;
                fD1Y += fD2Y >> fShift;
                fD2X += fD3X;
                fD2Y += fD3Y;
            }
            fCurveCount++;
        }
        // The curve runs downward; a difference's rounding must not turn a piece upward, which
        // would turn its winding round.
        if (ny < fCurveY) ny = fCurveY;
        if (ny > fEndY) ny = fEndY;
        bool covers = SetLine(clamp32(fCurveX), clamp32(fCurveY), clamp32(nx), clamp32(ny),
                              fCurveWinding, clip);
        fCurveX = nx;
        fCurveY = ny;
        if (covers) return true;
    }
    return false;
}
