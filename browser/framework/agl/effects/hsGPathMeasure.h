// Measures a path contour by contour: its length, the point and direction at a distance, and
// the piece between two distances. Curves are sampled at equal parameter steps (8 for
// quadratics, 16 for cubics) and their chords summed; distances go back to parameters by
// linear interpolation in that table.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/path/hsPath.h"

struct hsGMeasureSegment {
    enum : uint8_t { kLine = 0, kQuad = 1, kCubic = 2 };
    struct Entry {
        hsGFixed distance, t;
    };
    hsGFixed fLength = 0;
    uint8_t fKind = kLine;
    hsGPoint fPts[4] = {};
    Entry* fTable = nullptr;
    int32_t fUsed = 0, fCapacity = 0;

    void FreeTable();
    hsGFixed SetLine(const hsGPoint pts[2]);
    hsGFixed SetQuad(const hsGPoint pts[3]);
    hsGFixed SetCubic(const hsGPoint pts[4]);
    hsGFixed DistanceToT(hsGFixed d) const;
    hsGPoint PointAt(hsGFixed t) const;
    // The point at distance d: exact on lines, through the parameter on curves.
    hsGPoint PointAtDistance(hsGFixed d) const;
    void PosTanAt(hsGFixed d, hsGPoint* pos, hsGPoint* tan) const;
    // Appends the piece [start, start + length) (cut at the segment's end); the length used.
    hsGFixed AppendPiece(hsGFixed start, hsGFixed length, hsPath* out) const;

  private:
    void BuildTable(int32_t n);
};

class hsGPathMeasure {
  public:
    hsGPathMeasure() = default;
    explicit hsGPathMeasure(hsPath::Iter* iter) : fIter(iter) {}
    ~hsGPathMeasure();
    hsGPathMeasure(const hsGPathMeasure&) = delete;
    hsGPathMeasure& operator=(const hsGPathMeasure&) = delete;

    void SetIter(hsPath::Iter* iter);
    hsGFixed GetLength();
    bool GetPosTan(hsGFixed d, hsGPoint* pos, hsGPoint* tan, bool wrap);
    void GetSegment(hsGFixed start, hsGFixed end, hsPath* out, bool startWithMove);
    bool NextContour();
    int32_t SegmentCount() { Build(); return fCount; }

  private:
    void Build();
    void FreeSegments();

    hsPath::Iter* fIter = nullptr;
    hsGFixed fTotal = 0;
    hsGMeasureSegment* fSegments = nullptr;
    int32_t fCount = 0;
    bool fDirty = true;
};
