// The engine's clip: a set of pixels described by integer rectangles in horizontal bands.
//
// Run list (16-bit values, kRunSentinel ends lists): top, then bands, then the sentinel. A band
// is its bottom, then (left, right) pairs, then the sentinel; it covers the rows from the
// previous band's bottom (the top for the first) to its bottom, exclusive. A band without pairs
// is a gap. A list of exactly 6 values is stored as a rectangle region (run count 0), a list of
// fewer as the empty region (run count -1).
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGIRect.h"
#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/core/nq_exceptions.h"

class hsGBlitter;
class hsPath;

class hsGRegion {
  public:
    typedef int16_t Run;
    enum : int16_t { kRunSentinel = 0x7FFF };
    enum : int32_t { kInlineRuns = 32, kEmptyRunCount = -1, kRectRunCount = 0 };

    hsGRegion();
    explicit hsGRegion(const hsGIRect& r);
    hsGRegion(const hsGRegion& other);
    ~hsGRegion() {
        if (fRuns || fCursor) FreeRuns();
    }
    hsGRegion& operator=(const hsGRegion& other) {
        // Nothing or a rectangle into a region without runs or a cursor to let go: the bounds
        // and the count are the whole of it.
        if (other.fRunCount <= kRectRunCount && !fRuns && !fCursor) {
            fBounds = other.fBounds;
            fRunCount = other.fRunCount;
            return *this;
        }
        return Assign(other);
    }
    bool operator==(const hsGRegion& other) const;
    bool operator!=(const hsGRegion& other) const { return !(*this == other); }
    void Swap(hsGRegion& other);

    bool IsEmpty() const { return fRunCount < 0; }
    bool IsRect() const { return fRunCount == 0; }
    bool IsComplex() const { return fRunCount > 0; }
    int32_t RunCount() const { return fRunCount; }
    const Run* Runs() const { return fRuns; }
    const hsGIRect& Bounds() const { return fBounds; }
    bool RunsInline() const { return fRuns == fInline; }

    void SetEmpty() {
        // Runs or a cursor are let go out of line; a rectangle or nothing needs no call.
        if (fRuns || fCursor) FreeRuns();
        fBounds.Set(0, 0, 0, 0);
        fRunCount = kEmptyRunCount;
    }
    // Rectangles are cut to the 16-bit coordinate range first.
    bool SetRect(const hsGIRect& r);
    bool SetRect(int32_t l, int32_t t, int32_t r, int32_t b);
    bool SetRect(const hsGRect& r); // 16.16 edges rounded
    bool SetRectIntersect(const hsGIRect& a, const hsGIRect& b);
    // count values of runs; bounds computed from the runs when null.
    void SetRuns(int32_t count, const Run runs[], const hsGIRect* bounds);

    bool Contains(int32_t x, int32_t y) const;
    bool Contains(const hsGIRect& r) const;
    // Cuts [*left, *right) on row y to the first span of the region that reaches past *left.
    bool ClipSpan(int32_t y, int32_t* left, int32_t* right);
    void Offset(int32_t dx, int32_t dy, hsGRegion* dst = nullptr);

    bool Union(const hsGRegion& a, const hsGRegion& b);
    bool Intersect(const hsGRegion& a, const hsGRegion& b);
    bool Difference(const hsGRegion& a, const hsGRegion& b);
    bool Xor(const hsGRegion& a, const hsGRegion& b);
    bool Union(const hsGRegion& a, const hsGIRect& b);
    bool Intersect(const hsGRegion& a, const hsGIRect& b) {
        // A rectangle cut by a rectangle, into a region without runs to let go, in place:
        // a's bounds lie in the coordinate range already, so the cut needs no clamping.
        if (a.fRunCount > kRectRunCount || fRuns || fCursor) return IntersectRuns(a, b);
        if (a.fRunCount == kEmptyRunCount) {
            fBounds.Set(0, 0, 0, 0);
            fRunCount = kEmptyRunCount;
            return false;
        }
        hsGIRect overlap = a.fBounds;
        if (!overlap.Intersect(b)) {
            fBounds.Set(0, 0, 0, 0);
            fRunCount = kEmptyRunCount;
            return false;
        }
        fBounds = overlap;
        fRunCount = kRectRunCount;
        return true;
    }
    bool Difference(const hsGRegion& a, const hsGIRect& b);
    bool Xor(const hsGRegion& a, const hsGIRect& b);

    // The path's pixels (centre sampling, the path's fill rule); with intersect, those also in
    // this region. Returns whether the result is non-empty.
    bool SetPath(const hsPath& path, bool intersect);

    // The rectangles band by band.
    class RectIter {
      public:
        explicit RectIter(const hsGRegion& region);
        bool Next(hsGIRect* out);

      protected:
        const hsGRegion& fRgn;
        const Run* fBand = nullptr; // at the current band's bottom
        const Run* fSpan = nullptr; // at the next pair
        int32_t fTop = 0;
        bool fDone = false;
    };
    // The non-empty intersections of those rectangles with a clip.
    class ClipRectIter : public RectIter {
      public:
        ClipRectIter(const hsGRegion& region, const hsGIRect& clip);
        bool Next(hsGIRect* out);

      private:
        hsGIRect fClip;
    };
    // (y, left, right) for every row and span; throws (kNqExceptionType, kAglErrBadState) on a
    // region without runs.
    class SpanIter {
      public:
        SpanIter(const hsGRegion& region, bool bottomUp = false);
        bool Next(int32_t* y, int32_t* left, int32_t* right);

      private:
        bool NextDown(int32_t* y, int32_t* left, int32_t* right);
        bool NextUp(int32_t* y, int32_t* left, int32_t* right);
        const hsGRegion& fRgn;
        bool fUp;
        int32_t fBandIndex = 0; // bottom-up: the band, from the last
        const Run* fBand = nullptr;
        const Run* fSpan = nullptr;
        int32_t fTop = 0, fY = 0;
    };

    // The blitter's rectangle operation for every rectangle of the region within clip.
    static void Blit(const hsGRegion& region, const hsGIRect& clip, hsGBlitter* blitter);

    struct Cursor {
        const Run* band; // at the band's bottom
        int32_t top;     // the band's first row
    };

  private:
    friend class RegionCombiner;
    // Intersect with a rectangle for everything but the in-place case.
    bool IntersectRuns(const hsGRegion& a, const hsGIRect& b);
    // Assignment for everything but the in-place case.
    hsGRegion& Assign(const hsGRegion& other);
    void FreeRuns();
    // Runs of a rectangle region as the 6-value list.
    static void RectRuns(const hsGIRect& r, Run out[6]);
    bool Combine(const hsGRegion& a, const hsGRegion& b, int minState, int maxState);

    hsGIRect fBounds;
    int32_t fRunCount;
    Run* fRuns;
    Cursor* fCursor;
    Run fInline[kInlineRuns];
};

// Builds region runs from the rows of a scan converter (increasing y, spans in increasing x).
#include "browser/framework/agl/impulse/hsGBlitter.h"
class hsGRegionBuilder : public hsGBlitter {
  public:
    hsGRegionBuilder();
    ~hsGRegionBuilder() override;
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    // Closes the list; the runs (owned by the builder) and their count.
    const hsGRegion::Run* Finish(int32_t* count);
    void FreeBuffer();

  private:
    void Grow(int32_t needed);
    void CloseRow();
    int32_t fLastRow = -32768;
    hsGRegion::Run* fRuns;
    int32_t fCurrent = -1;  // index of the current band's bottom value (-1: none yet)
    int32_t fPrevious = -1; // index of the previous band's bottom value, -1 for none
    int32_t fEnd = 0;       // values written
    int32_t fCapacity = 32;
    bool fStarted = false;
};

// Calls f(left, right) for every span of the region on row y within [left, right).
template <typename F> void hsGRegionRowSpans(hsGRegion& region, int32_t y, int32_t left, int32_t right, F f) {
    while (left < right) {
        int32_t l = left, r = right;
        if (!region.ClipSpan(y, &l, &r)) return;
        f(l, r);
        left = r;
    }
}
