// Whole-path operations: appending other paths, transforms, bounds, shape tests, counting and
// subdivision.
#include "browser/framework/agl/utils/hsGCurve.h"
#include "browser/framework/agl/utils/path/hsPath.h"

namespace {

// A walk over the stored verbs and points as they are, with the start of each segment.
class RawWalk {
  public:
    RawWalk(const uint8_t* verbs, int32_t verbCount, const hsGPoint* pts, int32_t ptCount)
        : fVerbs(verbs), fVerbCount(verbCount), fPts(pts), fPtCount(ptCount) {}
    // The verb (a stored byte, unknown ones included) and its points after the start point;
    // hsPath::kDone_Verb at the end.
    uint8_t Next(hsGPoint pts[4]) {
        if (fVerb >= fVerbCount) return hsPath::kDone_Verb;
        uint8_t verb = fVerbs[fVerb++];
        int32_t n = verb == hsPath::kMove_Verb || verb == hsPath::kLine_Verb ? 1
                    : verb == hsPath::kQuad_Verb                             ? 2
                    : verb == hsPath::kCubic_Verb                            ? 3
                                                                             : 0;
        if (fPtCount - fPt < n) hsGThrowBadState();
        pts[0] = fLast;
        for (int32_t i = 0; i < n; i++)
            pts[i + (verb == hsPath::kMove_Verb ? 0 : 1)] = fPts[fPt++];
        if (verb == hsPath::kMove_Verb)
            fLast = fMove = pts[0];
        else if (n)
            fLast = pts[n];
        else if (verb == hsPath::kClose_Verb)
            fLast = fMove;
        return verb;
    }
    int32_t VerbIndex() const { return fVerb; }

  private:
    const uint8_t* fVerbs;
    int32_t fVerbCount;
    const hsGPoint* fPts;
    int32_t fPtCount;
    int32_t fVerb = 0, fPt = 0;
    hsGPoint fLast = {0, 0}, fMove = {0, 0};
};

int32_t points_of(uint8_t verb) {
    switch (verb) {
    case hsPath::kLine_Verb:
        return 1;
    case hsPath::kQuad_Verb:
        return 2;
    case hsPath::kCubic_Verb:
        return 3;
    default:
        return 0;
    }
}

inline hsGPoint midpoint(const hsGPoint& a, const hsGPoint& b) {
    return hsGPoint{hsGFixed((int64_t(a.x) + b.x) >> 1), hsGFixed((int64_t(a.y) + b.y) >> 1)};
}

// The control points of a line as a cubic: one and two thirds of the way.
void line_as_cubic(const hsGPoint& a, const hsGPoint& b, hsGPoint out[4]) {
    int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    out[0] = a;
    out[1] = {hsGFixed(a.x + dx / 3), hsGFixed(a.y + dy / 3)};
    out[2] = {hsGFixed(a.x + 2 * dx / 3), hsGFixed(a.y + 2 * dy / 3)};
    out[3] = b;
}

struct Bounds {
    bool any = false;
    hsGRect r = {0, 0, 0, 0};
    void Add(const hsGPoint* p, int32_t n) {
        for (int32_t i = 0; i < n; i++) {
            if (!any) {
                r.Set(p[i].x, p[i].y, p[i].x, p[i].y);
                any = true;
                continue;
            }
            if (p[i].x < r.left) r.left = p[i].x;
            if (p[i].x > r.right) r.right = p[i].x;
            if (p[i].y < r.top) r.top = p[i].y;
            if (p[i].y > r.bottom) r.bottom = p[i].y;
        }
    }
    // A piece monotonic in x and y lies between its ends: its control points, which may lie
    // outside (a cubic's may), do not count.
    void AddEnds(const hsGPoint* p, int32_t n) {
        Add(p, 1);
        Add(p + n - 1, 1);
    }
    void AddQuadX(const hsGPoint q[3]) {
        hsGPoint cut[3];
        if (hsGCurve::ChopQuadAtXExtrema(q, cut)) {
            hsGPoint a[3] = {q[0], cut[0], cut[1]}, b[3] = {cut[1], cut[2], q[2]};
            AddEnds(a, 3);
            AddEnds(b, 3);
        } else {
            AddEnds(q, 3);
        }
    }
    void AddQuad(const hsGPoint q[3]) {
        hsGPoint cut[3];
        if (hsGCurve::ChopQuadAtYExtrema(q, cut)) {
            hsGPoint a[3] = {q[0], cut[0], cut[1]}, b[3] = {cut[1], cut[2], q[2]};
            AddQuadX(a);
            AddQuadX(b);
        } else {
            AddQuadX(q);
        }
    }
    // The pieces of a cubic cut n times: src[0], the 3n + 2 interior points, src[3].
    static int32_t Pieces(const hsGPoint c[4], const hsGPoint cut[8], int32_t n,
                          hsGPoint pieces[3][4]) {
        hsGPoint all[10];
        all[0] = c[0];
        for (int32_t i = 0; i < 3 * n + 2; i++)
            all[i + 1] = cut[i];
        all[3 * n + 3] = c[3];
        for (int32_t k = 0; k <= n; k++)
            for (int32_t i = 0; i < 4; i++)
                pieces[k][i] = all[3 * k + i];
        return n + 1;
    }
    void AddCubicX(const hsGPoint c[4]) {
        hsGPoint cut[8], pieces[3][4];
        int32_t n = hsGCurve::ChopCubicAtXExtrema(c, cut);
        int32_t count = n ? Pieces(c, cut, n, pieces) : 0;
        if (!n) AddEnds(c, 4);
        for (int32_t k = 0; k < count; k++)
            AddEnds(pieces[k], 4);
    }
    void AddCubic(const hsGPoint c[4]) {
        hsGPoint cut[8], pieces[3][4];
        int32_t n = hsGCurve::ChopCubicAtYExtrema(c, cut);
        if (!n) {
            AddCubicX(c);
            return;
        }
        int32_t count = Pieces(c, cut, n, pieces);
        for (int32_t k = 0; k < count; k++)
            AddCubicX(pieces[k]);
    }
};

} // namespace

void hsPath::AddPath(const hsPath& other) {
    if (&other == this) {
        hsPathTemp copy(other);
        AddPath(copy.path);
        return;
    }
    NeedPoints(other.CountPoints());
    hsPathPoints pts(other.fPoints);
    RawWalk walk(other.fVerbs, other.fVerbCount, pts.get(), pts.count());
    hsGPoint p[4];
    for (;;) {
        switch (walk.Next(p)) {
        case kDone_Verb:
            return;
        case kMove_Verb:
            MoveTo(p[0].x, p[0].y);
            break;
        case kLine_Verb:
            LineTo(p[1].x, p[1].y);
            break;
        case kQuad_Verb:
            QuadTo(p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case kCubic_Verb:
            CubicTo(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            break;
        case kClose_Verb:
            Close();
            break;
        default:
            hsGThrowBadState();
        }
    }
}

void hsPath::ReversePathTo(const hsPath& other) {
    if (fState == 0) return;
    if (&other == this) {
        hsPathTemp copy(other);
        ReversePathTo(copy.path);
        return;
    }
    if (other.fVerbCount < 2 || other.fVerbs[0] != kMove_Verb) return;
    hsPathPoints pts(other.fPoints);
    int32_t last = 1, used = 1;
    while (last < other.fVerbCount && points_of(other.fVerbs[last]) > 0) {
        used += points_of(other.fVerbs[last]);
        last++;
    }
    if (used > pts.count()) hsGThrowBadState();
    NeedPoints(used - 1);
    const hsGPoint* p = pts.get();
    int32_t at = used - 1;
    for (int32_t v = last - 1; v >= 1; v--) {
        switch (other.fVerbs[v]) {
        case kLine_Verb:
            LineTo(p[at - 1].x, p[at - 1].y);
            at -= 1;
            break;
        case kQuad_Verb:
            QuadTo(p[at - 1].x, p[at - 1].y, p[at - 2].x, p[at - 2].y);
            at -= 2;
            break;
        default:
            CubicTo(p[at - 1].x, p[at - 1].y, p[at - 2].x, p[at - 2].y, p[at - 3].x, p[at - 3].y);
            at -= 3;
            break;
        }
    }
}

void hsPath::ConnectPath(const hsPath& other) {
    if (fState == 0 || other.fState <= 1) return;
    if (&other == this) {
        hsPathTemp copy(other);
        ConnectPath(copy.path);
        return;
    }
    if (other.fVerbCount < 1 || other.fVerbs[0] != kMove_Verb) return;
    hsPathPoints pts(other.fPoints);
    RawWalk walk(other.fVerbs, other.fVerbCount, pts.get(), pts.count());
    hsGPoint p[4];
    walk.Next(p);
    for (;;) {
        switch (walk.Next(p)) {
        case kLine_Verb:
            LineTo(p[1].x, p[1].y);
            break;
        case kQuad_Verb:
            QuadTo(p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case kCubic_Verb:
            CubicTo(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            break;
        default:
            return;
        }
    }
}

void hsPath::Transform(const hsGMatrix* matrix, hsPath* dst) {
    if (!matrix) hsGThrowBadState();
    hsPath* target = this;
    if (dst && dst != this) {
        *dst = *this;
        target = dst;
    }
    uint32_t type = matrix->ComputeType();
    if (target->fPoints) {
        hsPathPoints pts(target->fPoints);
        matrix->MapPoints(pts.count(), pts.get(), pts.get(), type);
    }
    matrix->MapPoints(1, &target->fMovePt, &target->fMovePt, type);
}

void hsPath::Offset(hsGFixed dx, hsGFixed dy, hsPath* dst) {
    if (dx == 0 && dy == 0) {
        if (dst && dst != this) *dst = *this;
        return;
    }
    hsGMatrix m;
    m.SetTranslate(dx, dy);
    Transform(&m, dst);
}

void hsPath::ComputeBounds(hsGRect* out, bool exact) const {
    out->Set(0, 0, 0, 0);
    if (IsEmpty()) return;
    hsPathPoints pts(fPoints);
    if (!exact) {
        if (pts.count() > 0) out->SetBounds(pts.get(), pts.count());
        return;
    }
    Bounds b;
    RawWalk walk(fVerbs, fVerbCount, pts.get(), pts.count());
    hsGPoint p[4];
    for (uint8_t v; (v = walk.Next(p)) != kDone_Verb;) {
        switch (v) {
        case kMove_Verb:
            b.Add(p, 1);
            break;
        case kLine_Verb:
            b.Add(p, 2);
            break;
        case kQuad_Verb:
            b.AddQuad(p);
            break;
        case kCubic_Verb:
            b.AddCubic(p);
            break;
        default:
            break;
        }
    }
    *out = b.r;
}

bool hsPath::IsRect(hsGRect* out, bool strict) const {
    int32_t count = CountPoints();
    if (count != 4 && count != 5) return false;
    if (count == 4 && strict) return false;
    int32_t lines = count - 1;
    if (fVerbCount != lines + 1 && fVerbCount != lines + 2) return false;
    if (fVerbs[0] != kMove_Verb) return false;
    for (int32_t i = 1; i <= lines; i++)
        if (fVerbs[i] != kLine_Verb) return false;
    if (fVerbCount == lines + 2 && fVerbs[lines + 1] != kClose_Verb) return false;
    hsPathPoints pts(fPoints);
    const hsGPoint* p = pts.get();
    if (count == 5 && p[4] != p[0]) return false;
    bool turn1 = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    bool turn2 = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    if (!turn1 && !turn2) return false;
    if (out) out->SetBounds(p, 4);
    return true;
}

uint32_t hsPath::GetSegmentMasks() const {
    uint32_t mask = 0;
    for (int32_t i = 0; i < fVerbCount; i++) {
        if (fVerbs[i] == kLine_Verb) mask |= kLine_SegmentMask;
        if (fVerbs[i] == kQuad_Verb) mask |= kQuad_SegmentMask;
        if (fVerbs[i] == kCubic_Verb) mask |= kCubic_SegmentMask;
    }
    return mask;
}

int32_t hsPath::CountContourSegments(int32_t contour, bool forceClose) const {
    Iter it(*this, forceClose);
    int32_t moves = -1, count = 0;
    hsGPoint p[4];
    for (Verb v; (v = it.Next(p)) != kDone_Verb;) {
        if (v == kMove_Verb) {
            if (++moves > contour) break;
        } else if (moves == contour && v != kClose_Verb) {
            count++;
        }
    }
    return count;
}

namespace {

bool longer(const hsGPoint& a, const hsGPoint& b, hsGFixed tolerance) {
    return nq_math_fixed_length(hsGSub(b.x, a.x), hsGSub(b.y, a.y)) > tolerance;
}

void sub_cubic(hsPath* path, const hsGPoint p[4], hsGFixed tolerance, int32_t depth) {
    if (depth >= 1 && (longer(p[0], p[1], tolerance) || longer(p[0], p[2], tolerance) ||
                       longer(p[1], p[2], tolerance))) {
        hsGPoint q[7];
        hsGCurve::ChopCubicAt(p, 0x8000, q);
        sub_cubic(path, q, tolerance, depth - 1);
        sub_cubic(path, q + 3, tolerance, depth - 1);
        return;
    }
    path->CubicTo(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
}

void split_quad(const hsGPoint p[3], hsGPoint q[5]) {
    hsGPoint ab = midpoint(p[0], p[1]), bc = midpoint(p[1], p[2]);
    q[0] = p[0];
    q[1] = ab;
    q[2] = midpoint(ab, bc);
    q[3] = bc;
    q[4] = p[2];
}

void split_cubic(const hsGPoint p[4], hsGPoint q[7]) {
    hsGPoint ab = midpoint(p[0], p[1]), bc = midpoint(p[1], p[2]), cd = midpoint(p[2], p[3]);
    hsGPoint abc = midpoint(ab, bc), bcd = midpoint(bc, cd);
    q[0] = p[0];
    q[1] = ab;
    q[2] = abc;
    q[3] = midpoint(abc, bcd);
    q[4] = bcd;
    q[5] = cd;
    q[6] = p[3];
}

void sub_quad(hsPath* path, const hsGPoint p[3], hsGFixed tolerance, int32_t depth) {
    if (depth >= 1 && longer(p[0], p[1], tolerance)) {
        hsGPoint q[5];
        split_quad(p, q);
        sub_quad(path, q, tolerance, depth - 1);
        sub_quad(path, q + 2, tolerance, depth - 1);
        return;
    }
    path->QuadTo(p[1].x, p[1].y, p[2].x, p[2].y);
}

void depth_quad(hsPath* path, const hsGPoint p[3], int32_t depth) {
    if (depth <= 0) {
        path->QuadTo(p[1].x, p[1].y, p[2].x, p[2].y);
        return;
    }
    hsGPoint q[5];
    split_quad(p, q);
    depth_quad(path, q, depth - 1);
    depth_quad(path, q + 2, depth - 1);
}

void depth_cubic(hsPath* path, const hsGPoint p[4], int32_t depth) {
    if (depth <= 0) {
        path->CubicTo(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        return;
    }
    hsGPoint q[7];
    split_cubic(p, q);
    depth_cubic(path, q, depth - 1);
    depth_cubic(path, q + 3, depth - 1);
}

// Rebuilds path from copy: each segment through the given rebuilders.
template <typename Line, typename Quad, typename Cubic>
void rebuild(hsPath* path, const hsPath& copy, const hsGPoint* pts, int32_t count, Line line,
             Quad quad, Cubic cubic) {
    RawWalk walk(copy.Verbs(), copy.CountVerbs(), pts, count);
    hsGPoint p[4];
    for (uint8_t v; (v = walk.Next(p)) != hsPath::kDone_Verb;) {
        switch (v) {
        case hsPath::kMove_Verb:
            path->MoveTo(p[0].x, p[0].y);
            break;
        case hsPath::kLine_Verb:
            line(p);
            break;
        case hsPath::kQuad_Verb:
            quad(p);
            break;
        case hsPath::kCubic_Verb:
            cubic(p);
            break;
        case hsPath::kClose_Verb:
            path->Close();
            break;
        default:
            hsGThrowBadState();
        }
    }
    hsGPoint pending;
    if (copy.ContourState() == 1 && copy.GetLastPt(&pending)) path->MoveTo(pending.x, pending.y);
}

} // namespace

// Both subdivisions build a new path and take it only when it is complete: a path too large
// for the points' count leaves this one as it was.
void hsPath::Subdivide(hsGFixed tolerance, int32_t depth, bool linesToo) {
    hsPathTemp result;
    hsPath* out = &result.path;
    out->fFlags = fFlags;
    hsPathPoints pts(fPoints);
    rebuild(
        out, *this, pts.get(), pts.count(),
        [&](const hsGPoint p[4]) {
            if (!linesToo) {
                out->LineTo(p[1].x, p[1].y);
                return;
            }
            hsGPoint c[4];
            line_as_cubic(p[0], p[1], c);
            sub_cubic(out, c, tolerance, depth);
        },
        [&](const hsGPoint p[4]) { sub_quad(out, p, tolerance, depth); },
        [&](const hsGPoint p[4]) { sub_cubic(out, p, tolerance, depth); });
    Swap(*out); // the old points stay locked by pts until it goes, before result
}

void hsPath::SubdivideByDepth(int32_t depth, bool linesToo) {
    if (depth > 4) depth = 4;
    if (depth < 1) return;
    hsPathTemp result;
    hsPath* out = &result.path;
    out->fFlags = fFlags;
    hsPathPoints pts(fPoints);
    rebuild(
        out, *this, pts.get(), pts.count(),
        [&](const hsGPoint p[4]) {
            if (!linesToo) {
                out->LineTo(p[1].x, p[1].y);
                return;
            }
            hsGPoint c[4];
            line_as_cubic(p[0], p[1], c);
            depth_cubic(out, c, depth - 1);
        },
        [&](const hsGPoint p[4]) { depth_quad(out, p, depth); },
        [&](const hsGPoint p[4]) { depth_cubic(out, p, depth); });
    Swap(*out);
}
