// The path measure: segment tables, distances to parameters, pieces between two distances.
#include "browser/framework/agl/effects/hsGPathMeasure.h"

#include <new>

#include "browser/framework/agl/utils/hsGCurve.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

hsGFixed mul(hsGFixed a, hsGFixed b) {
    return nq_math_fixed_mul(a, b);
}
hsGFixed dist(const hsGPoint& a, const hsGPoint& b) {
    return nq_math_fixed_length(hsGSub(b.x, a.x), hsGSub(b.y, a.y));
}

} // namespace

void hsGMeasureSegment::FreeTable() {
    if (fTable) NqFree(fTable);
    fTable = nullptr;
    fUsed = fCapacity = 0;
}

hsGFixed hsGMeasureSegment::SetLine(const hsGPoint pts[2]) {
    fKind = kLine;
    fPts[0] = pts[0];
    fPts[1] = pts[1];
    fUsed = 0;
    fLength = dist(pts[0], pts[1]);
    return fLength;
}

hsGFixed hsGMeasureSegment::SetQuad(const hsGPoint pts[3]) {
    fKind = kQuad;
    for (int i = 0; i < 3; i++)
        fPts[i] = pts[i];
    BuildTable(8);
    return fLength;
}

hsGFixed hsGMeasureSegment::SetCubic(const hsGPoint pts[4]) {
    fKind = kCubic;
    for (int i = 0; i < 4; i++)
        fPts[i] = pts[i];
    BuildTable(16);
    return fLength;
}

void hsGMeasureSegment::BuildTable(int32_t n) {
    if (fCapacity < n) {
        FreeTable();
        fTable = static_cast<Entry*>(NqMallocEx(int32_t(sizeof(Entry)) * n, kNqMemSeverityFatal));
        fCapacity = n;
    }
    fUsed = n;
    fTable[0] = {0, 0};
    hsGPoint prev = fPts[0];
    for (int32_t i = 1; i < n; i++) {
        hsGFixed t = hsGFixed((int64_t(i) * 0x10000 + (n - 1) / 2) / (n - 1));
        hsGPoint p = PointAt(t);
        fTable[i] = {fTable[i - 1].distance + dist(prev, p), t};
        prev = p;
    }
    fLength = fTable[n - 1].distance;
}

hsGPoint hsGMeasureSegment::PointAt(hsGFixed t) const {
    const hsGPoint* p = fPts;
    hsGPoint r;
    switch (fKind) {
    case kLine:
        r.Set(p[0].x + mul(t, p[1].x - p[0].x), p[0].y + mul(t, p[1].y - p[0].y));
        break;
    case kQuad: {
        hsGFixed ax = p[0].x - 2 * p[1].x + p[2].x, ay = p[0].y - 2 * p[1].y + p[2].y;
        r.Set(p[0].x + mul(t, 2 * (p[1].x - p[0].x) + mul(t, ax)),
              p[0].y + mul(t, 2 * (p[1].y - p[0].y) + mul(t, ay)));
        break;
    }
    default: {
        auto coord = [t](hsGFixed a, hsGFixed b, hsGFixed c, hsGFixed d) {
            return a + mul(t, 3 * (b - a) + mul(t, 3 * (a - 2 * b + c) + mul(t, d - a + 3 * (b - c))));
        };
        r.Set(coord(p[0].x, p[1].x, p[2].x, p[3].x), coord(p[0].y, p[1].y, p[2].y, p[3].y));
        break;
    }
    }
    return r;
}

hsGPoint hsGMeasureSegment::PointAtDistance(hsGFixed d) const {
    if (fKind != kLine) return PointAt(DistanceToT(d));
    if (fLength <= 0) return fPts[0];
    return hsGPoint{fPts[0].x + nq_math_muldiv(fPts[1].x - fPts[0].x, d, fLength),
                    fPts[0].y + nq_math_muldiv(fPts[1].y - fPts[0].y, d, fLength)};
}

hsGFixed hsGMeasureSegment::DistanceToT(hsGFixed d) const {
    if (fKind == kLine) return fLength > 0 ? nq_math_fixed_div(d, fLength) : 0;
    for (int32_t i = 1; i < fUsed; i++) {
        if (fTable[i].distance >= d) {
            const Entry& a = fTable[i - 1];
            const Entry& b = fTable[i];
            hsGFixed span = b.distance - a.distance;
            if (span <= 0) return b.t;
            return a.t + nq_math_muldiv(d - a.distance, b.t - a.t, span);
        }
    }
    // Past the table: the segment's end.
    return 0x10000;
}

void hsGMeasureSegment::PosTanAt(hsGFixed d, hsGPoint* pos, hsGPoint* tan) const {
    hsGFixed t = DistanceToT(d);
    if (pos) *pos = PointAtDistance(d);
    if (!tan) return;
    const hsGPoint* p = fPts;
    int64_t tx, ty;
    switch (fKind) {
    case kLine:
        tx = int64_t(p[1].x) - p[0].x;
        ty = int64_t(p[1].y) - p[0].y;
        break;
    case kQuad:
        tx = int64_t(p[1].x - p[0].x) + mul(t, p[0].x - 2 * p[1].x + p[2].x);
        ty = int64_t(p[1].y - p[0].y) + mul(t, p[0].y - 2 * p[1].y + p[2].y);
        break;
    default: {
        auto deriv = [t](hsGFixed a, hsGFixed b, hsGFixed c, hsGFixed d) {
            return int64_t(3 * (b - a)) + mul(t, 6 * (a - 2 * b + c)) + mul(mul(t, t), 3 * (d - a + 3 * (b - c)));
        };
        tx = deriv(p[0].x, p[1].x, p[2].x, p[3].x);
        ty = deriv(p[0].y, p[1].y, p[2].y, p[3].y);
        break;
    }
    }
    int64_t sq = tx * tx + ty * ty;
    if (sq <= 0x100000) {
        tan->Set(0, 0);
        return;
    }
    nq_s64 pair = nq_s64_make(sq);
    int64_t len = nq_math_s64_sqrt(&pair);
    tan->Set(hsGFixed((tx << 16) / len), hsGFixed((ty << 16) / len));
}

hsGFixed hsGMeasureSegment::AppendPiece(hsGFixed start, hsGFixed length, hsPath* out) const {
    if (start >= fLength) return 0;
    hsGFixed t0 = DistanceToT(start);
    bool toEnd = int64_t(start) + length >= fLength;
    hsGFixed t1 = toEnd ? 0x10000 : DistanceToT(start + length);
    if (t1 <= t0 && fKind != kLine) {
        hsGPoint q = PointAt(t1);
        out->LineTo(q.x, q.y);
    } else if (fKind == kLine) {
        hsGPoint q = toEnd ? fPts[1] : PointAtDistance(start + length);
        out->LineTo(q.x, q.y);
    } else if (fKind == kQuad) {
        hsGPoint q[3];
        hsGCurve::ChopQuadBetween(fPts, t0, t1, q);
        if (toEnd) q[2] = fPts[2];
        out->QuadTo(q[1].x, q[1].y, q[2].x, q[2].y);
    } else {
        hsGPoint q[4];
        hsGCurve::ChopCubicBetween(fPts, t0, t1, q);
        if (toEnd) q[3] = fPts[3];
        out->CubicTo(q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y);
    }
    return toEnd ? fLength - start : length;
}

hsGPathMeasure::~hsGPathMeasure() {
    FreeSegments();
}

void hsGPathMeasure::FreeSegments() {
    for (int32_t i = 0; i < fCount; i++)
        fSegments[i].FreeTable();
    if (fSegments) NqFree(fSegments);
    fSegments = nullptr;
    fCount = 0;
    fTotal = 0;
}

void hsGPathMeasure::SetIter(hsPath::Iter* iter) {
    fIter = iter;
    fDirty = true;
}

void hsGPathMeasure::Build() {
    if (!fDirty) return;
    FreeSegments();
    fDirty = false;
    if (!fIter) return;
    int32_t capacity = 0;
    hsGPoint pts[4];
    bool first = true;
    int64_t total = 0;
    for (;;) {
        hsPath::Verb v = fIter->Next(pts);
        if (v == hsPath::kDone_Verb) break;
        if (v == hsPath::kMove_Verb) {
            if (first) {
                first = false;
                continue;
            }
            break; // the next contour's move
        }
        first = false;
        if (v == hsPath::kClose_Verb) continue;
        if (v != hsPath::kLine_Verb && v != hsPath::kQuad_Verb && v != hsPath::kCubic_Verb) continue;
        if (fCount == capacity) {
            capacity = capacity ? capacity * 2 : 8;
            int32_t bytes = int32_t(sizeof(hsGMeasureSegment)) * capacity;
            void* grown = fSegments ? NqReallocEx(fSegments, bytes, kNqMemSeverityFatal)
                                    : NqMallocEx(bytes, kNqMemSeverityFatal);
            fSegments = static_cast<hsGMeasureSegment*>(grown);
        }
        hsGMeasureSegment* s = new (&fSegments[fCount]) hsGMeasureSegment();
        fCount++;
        if (v == hsPath::kLine_Verb)
            total += s->SetLine(pts);
        else if (v == hsPath::kQuad_Verb)
            total += s->SetQuad(pts);
        else
            total += s->SetCubic(pts);
    }
    fTotal = total > INT32_MAX ? INT32_MAX : hsGFixed(total);
}

hsGFixed hsGPathMeasure::GetLength() {
    Build();
    return fTotal;
}

bool hsGPathMeasure::NextContour() {
    Build();
    if (!fIter || fIter->IsDone()) return false;
    fDirty = true;
    return true;
}

bool hsGPathMeasure::GetPosTan(hsGFixed d, hsGPoint* pos, hsGPoint* tan, bool wrap) {
    Build();
    if (fCount == 0) return false;
    if (wrap && fTotal > 0 && (d < 0 || d > fTotal)) {
        d %= fTotal;
        if (d < 0) d = 0;
    }
    bool ok = d >= 0;
    if (d < 0) d = 0;
    for (int32_t i = 0; i < fCount; i++) {
        if (fSegments[i].fLength >= d) {
            fSegments[i].PosTanAt(d, pos, tan);
            return ok;
        }
        d -= fSegments[i].fLength;
    }
    const hsGMeasureSegment& last = fSegments[fCount - 1];
    last.PosTanAt(last.fLength, pos, tan);
    return false;
}

void hsGPathMeasure::GetSegment(hsGFixed start, hsGFixed end, hsPath* out, bool startWithMove) {
    Build();
    if (start < 0) start = 0;
    if (end > fTotal) end = fTotal;
    if (start >= fTotal || end <= 0 || start >= end || fCount == 0) return;
    int32_t i = 0;
    hsGFixed local = start;
    while (i < fCount && fSegments[i].fLength < local) {
        local -= fSegments[i].fLength;
        i++;
    }
    if (i == fCount) return;
    hsGPoint p = fSegments[i].PointAtDistance(local);
    if (startWithMove)
        out->MoveTo(p.x, p.y);
    else
        out->LineTo(p.x, p.y);
    hsGFixed remaining = end - start;
    for (; i < fCount && remaining > 0; i++) {
        remaining -= fSegments[i].AppendPiece(local, remaining, out);
        local = 0;
    }
}
