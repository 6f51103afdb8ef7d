// The stroker: a path becomes the closed outline of its stroke (filled with non-zero winding).
// Each contour gets an outer and an inner offset at the half width, joined at corners (miter
// with a limit, round, bevel) and capped at open ends (butt, round, square); curves are offset
// through their control points after subdivision where they bend too much.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/path/hsPath.h"

class hsGStroke {
  public:
    // Style code bits (the attribute's stroke style code).
    enum : uint32_t { kRoundJoin = 1, kBevelJoin = 2, kRoundCap = 4, kSquareCap = 8 };

    // A negative radius or limit, or a null destination, throws (kNqExceptionType,
    // kAglErrBadState). A limit below 1.0 bevels every miter join.
    static void StrokePath(const hsPath& path, hsGFixed radius, hsGFixed miterLimit, uint32_t code,
                           hsPath* dst);

  private:
    hsGStroke(hsGFixed radius, hsGFixed miterLimit, uint32_t code, hsPath* dst);
    void Walk(const hsPath& path);
    bool FirstDirection(const hsGPoint pts[], int32_t count, hsGPoint* dir) const;
    bool BeginContour(const hsGPoint pts[], int32_t kind);
    bool Join(const hsGPoint pts[], int32_t kind, int32_t prevKind);
    void LineTo(const hsGPoint pts[]);
    void QuadTo(hsGPoint* dir, const hsGPoint pts[3], int32_t depth);
    void CubicTo(hsGPoint* dir, const hsGPoint pts[4], int32_t depth);
    void Cap(const hsGPoint& pt, const hsGPoint& dir, bool start);
    void Arc(hsPath* path, const hsGPoint& centre, hsGFixed start, hsGFixed sweep, const hsGPoint& end);
    void FinishOpen();
    void FinishClosed(int32_t lastKind);
    hsGPoint Offset(const hsGPoint& p, const hsGPoint& dir, int32_t sign) const;

    hsGFixed fRadius;
    hsGFixed fMiterLimit;
    hsGFixed fInvLimit;
    bool fMiterNever;
    uint32_t fCode;
    hsPath* fDst;
    hsPathTemp fOuter, fInner;
    hsGPoint fFirstPt = {0, 0}, fFirstDistinct = {0, 0}, fFirstDir = {0, 0};
    hsGPoint fLastPt = {0, 0}, fDir = {0, 0};
    int32_t fSegments = 0;
    mutable int32_t fDistinct = 1; // the point FirstDirection found
};
