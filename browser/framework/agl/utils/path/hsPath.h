// Paths: contours of verbs and 16.16 points. The points live in a handle array (16-bit count),
// the verbs in a heap byte array. The contour state is 0 before a contour, 1 while a move point
// is pending (kept only in fMovePt), else the number of points the current contour holds.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/memory/nq_mid.h"

class hsPath : public NqHeapObject {
  public:
    enum Verb : uint8_t {
        kDone_Verb = 0,
        kMove_Verb = 1,
        kLine_Verb = 2,
        kQuad_Verb = 3,
        kCubic_Verb = 4,
        kClose_Verb = 5,
    };
    enum : uint16_t { kLegalPathFlags = 1 };
    enum : int32_t { kMaxPoints = 0xFFFF };
    enum : uint32_t { kLine_SegmentMask = 1, kQuad_SegmentMask = 2, kCubic_SegmentMask = 4 };

    hsPath() = default;
    ~hsPath();
    hsPath(const hsPath& other);
    hsPath& operator=(const hsPath& other);
    bool operator==(const hsPath& other) const;
    bool operator!=(const hsPath& other) const { return !(*this == other); }
    void Swap(hsPath& other);

    // Building. An append that would pass kMaxPoints points throws (kNqExceptionType,
    // kAglErrBadState) and leaves the path as it was.
    void MoveTo(hsGFixed x, hsGFixed y);
    void LineTo(hsGFixed x, hsGFixed y);
    void QuadTo(hsGFixed x1, hsGFixed y1, hsGFixed x2, hsGFixed y2);
    void CubicTo(hsGFixed x1, hsGFixed y1, hsGFixed x2, hsGFixed y2, hsGFixed x3, hsGFixed y3);
    void Polyline(int32_t count, const hsGPoint points[]);
    void RLineTo(hsGFixed dx, hsGFixed dy);
    void Close();
    void AddPoly(int32_t count, const hsGPoint points[], bool close);
    void AddRect(const hsGRect& rect, bool ccw = false);
    void AddOval(const hsGRect& oval, bool ccw = false);
    void AddCircle(hsGFixed cx, hsGFixed cy, hsGFixed radius);
    void AddRoundRect(const hsGRect& rect, hsGFixed rx, hsGFixed ry);
    // Angles in 16.16 degrees, clockwise from the top of the oval.
    void AddArc(const hsGRect& oval, hsGFixed start, hsGFixed sweep, bool throughCentre);
    // A TrueType outline: on-curve points where the flag byte is non-zero.
    void AddQuadOutline(int32_t count, const hsGPoint points[], const uint8_t onCurve[],
                        bool close);
    void AddPath(const hsPath& other);
    void ReversePathTo(const hsPath& other);
    void ConnectPath(const hsPath& other);

    // Queries.
    bool IsEmpty() const { return fPoints == nullptr; }
    int32_t CountPoints() const;
    int32_t CountVerbs() const { return fVerbCount; }
    const uint8_t* Verbs() const { return fVerbs; }
    uint16_t ContourState() const { return fState; }
    uint16_t Flags() const { return fFlags; }
    const NqMID* PointHandle() const { return fPoints; }
    bool GetPoint(int32_t index, hsGPoint* out) const;
    bool GetLastPt(hsGPoint* out) const;
    bool GetFirstPt(hsGPoint* out) const;
    void SetLastPt(hsGFixed x, hsGFixed y);
    void Reserve(int32_t verbs, int32_t points);
    void Reset();
    void SetFlags(uint16_t flags);

    // Whole-path operations. A null matrix throws (kNqExceptionType, kAglErrBadState); a null
    // destination means this path.
    void Transform(const hsGMatrix* matrix, hsPath* dst = nullptr);
    void Offset(hsGFixed dx, hsGFixed dy, hsPath* dst = nullptr);
    void ComputeBounds(hsGRect* out, bool exact) const;
    bool IsRect(hsGRect* out, bool strict) const;
    uint32_t GetSegmentMasks() const;
    int32_t CountContourSegments(int32_t contour, bool forceClose) const;
    void Subdivide(hsGFixed tolerance, int32_t depth, bool linesToo);
    void SubdivideByDepth(int32_t depth, bool linesToo);

    // Walks a path segment by segment; holds the path's points locked while bound.
    class Iter : public NqStackCleanup {
      public:
        Iter();
        Iter(const hsPath& path, bool forceClose);
        ~Iter() override;
        void SetPath(const hsPath& path, bool forceClose);
        // Fills pts: the move point; or the segment's start point followed by its points.
        Verb Next(hsGPoint pts[4]);
        bool NextContour(hsPath* out);
        bool IsClosedContour() const;
        bool IsDone() const;

      private:
        void Unbind();
        Verb CloseLine(hsGPoint pts[4]);
        const hsPath* fPath = nullptr;
        NqMID* fLocked = nullptr; // the handle locked at binding
        const hsGPoint* fPts = nullptr;
        const hsGPoint* fPtsEnd = nullptr;
        const uint8_t* fVerb = nullptr;
        const uint8_t* fVerbEnd = nullptr;
        hsGPoint fMovePt = {0, 0};
        hsGPoint fLastPt = {0, 0};
        bool fForceClose = false;
        uint8_t fLastVerb = 0;
    };

    // Throws (kNqExceptionType, kAglErrBadState) unless n more points fit.
    void NeedPoints(int32_t n) const;

  private:
    friend class Iter;
    // Appends one verb with its n points (after the pending move point, which is appended
    // first with kMove_Verb when the state is 1).
    void Append(uint8_t verb, const hsGPoint* pts, int32_t n);
    // The same for nv verbs whose n points follow one another.
    void AppendVerbs(const uint8_t* verbs, int32_t nv, const hsGPoint* pts, int32_t n);
    void GrowVerbs(int32_t needed);
    void FreeStorage();

    NqMID* fPoints = nullptr;
    uint8_t* fVerbs = nullptr;
    int32_t fVerbCount = 0;
    int32_t fVerbCapacity = 0;
    hsGPoint fMovePt = {0, 0};
    uint16_t fState = 0;
    uint16_t fFlags = 0;
};

// The points of a path, locked for the guard's life.
class hsPathPoints : public NqStackCleanup {
  public:
    explicit hsPathPoints(NqMID* mid);
    ~hsPathPoints() override;
    hsGPoint* get() const { return fPts; }
    int32_t count() const { return fCount; }

  private:
    NqMID* fMID;
    hsGPoint* fPts;
    int32_t fCount;
};

// A path on the stack that an exception passing by frees.
class hsPathTemp : public NqStackCleanup {
  public:
    hsPathTemp() = default;
    explicit hsPathTemp(const hsPath& other) : path(other) {}
    hsPath path;
};
