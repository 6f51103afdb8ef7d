// Path storage and building: the verb array, the points' handle array and the contour state.
#include "browser/framework/agl/utils/path/hsPath.h"

#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

hsPathPoints::hsPathPoints(NqMID* mid) : fMID(mid), fPts(nullptr), fCount(0) {
    fPts = static_cast<hsGPoint*>(NqArrayMid_Lock(mid, &fCount));
}

hsPathPoints::~hsPathPoints() {
    if (fMID && fPts) NqMidUnlock(fMID);
}

hsPath::~hsPath() {
    FreeStorage();
}

hsPath::hsPath(const hsPath& other) {
    *this = other;
}

void hsPath::FreeStorage() {
    if (fPoints) NqMidDelete(fPoints);
    fPoints = nullptr;
    if (fVerbs) NqOperatorDelete(fVerbs);
    fVerbs = nullptr;
    fVerbCount = fVerbCapacity = 0;
}

int32_t hsPath::CountPoints() const {
    return NqArrayMid_Count(fPoints);
}

void hsPath::GrowVerbs(int32_t needed) {
    if (needed <= fVerbCapacity) return;
    int32_t capacity = needed + needed / 2;
    uint8_t* grown = static_cast<uint8_t*>(NqOperatorNew(size_t(capacity)));
    if (fVerbs) {
        memcpy(grown, fVerbs, size_t(fVerbCount));
        NqOperatorDelete(fVerbs);
    }
    fVerbs = grown;
    fVerbCapacity = capacity;
}

void hsPath::NeedPoints(int32_t n) const {
    if (n < 0 || n > kMaxPoints - CountPoints()) hsGThrowBadState();
}

void hsPath::Append(uint8_t verb, const hsGPoint* pts, int32_t n) {
    AppendVerbs(&verb, 1, pts, n);
}

void hsPath::AppendVerbs(const uint8_t* verbs, int32_t nv, const hsGPoint* pts, int32_t n) {
    bool move = fState == 1;
    int32_t total = n + (move ? 1 : 0);
    int32_t count = CountPoints();
    if (total > kMaxPoints - count) hsGThrowBadState();
    GrowVerbs(fVerbCount + nv + (move ? 1 : 0));
    if (total > 0) {
        NqAutoMidArrayEditor editor(&fPoints, sizeof(hsGPoint));
        // Room first, growing by half again, so that the insertion itself never resizes.
        int32_t need = count + total;
        if (editor.allocated() < need) {
            int32_t room = need + need / 2;
            editor.Reserve(room < kMaxPoints ? room : kMaxPoints, kNqMemSeverityFatal);
        }
        hsGPoint* dst = static_cast<hsGPoint*>(editor.InsertSpace(-1, total, kNqMemSeverityFatal));
        if (move) *dst++ = fMovePt;
        if (n > 0) memcpy(dst, pts, size_t(n) * sizeof(hsGPoint));
    }
    if (move) fVerbs[fVerbCount++] = kMove_Verb;
    memcpy(fVerbs + fVerbCount, verbs, size_t(nv));
    fVerbCount += nv;
    fState = uint16_t(fState + n);
}

void hsPath::MoveTo(hsGFixed x, hsGFixed y) {
    fMovePt.Set(x, y);
    fState = 1;
}

void hsPath::LineTo(hsGFixed x, hsGFixed y) {
    hsGPoint p = {x, y};
    Append(kLine_Verb, &p, 1);
}

void hsPath::QuadTo(hsGFixed x1, hsGFixed y1, hsGFixed x2, hsGFixed y2) {
    hsGPoint p[2] = {{x1, y1}, {x2, y2}};
    Append(kQuad_Verb, p, 2);
}

void hsPath::CubicTo(hsGFixed x1, hsGFixed y1, hsGFixed x2, hsGFixed y2, hsGFixed x3, hsGFixed y3) {
    hsGPoint p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    Append(kCubic_Verb, p, 3);
}

void hsPath::Polyline(int32_t count, const hsGPoint points[]) {
    if (count <= 0 || !points) return;
    if (count > kMaxPoints) hsGThrowBadState();
    uint8_t lines[256];
    memset(lines, kLine_Verb, sizeof lines);
    // One check of the room for all of them, then the lines in runs.
    NeedPoints(count + (fState == 1 ? 1 : 0));
    for (int32_t at = 0; at < count; at += 256) {
        int32_t n = count - at < 256 ? count - at : 256;
        AppendVerbs(lines, n, points + at, n);
    }
}

void hsPath::RLineTo(hsGFixed dx, hsGFixed dy) {
    hsGPoint last;
    if (GetLastPt(&last)) LineTo(hsGAdd(last.x, dx), hsGAdd(last.y, dy));
}

void hsPath::Close() {
    if (fState > 1) {
        GrowVerbs(fVerbCount + 1);
        fVerbs[fVerbCount++] = kClose_Verb;
    }
    fState = 0;
}

void hsPath::AddPoly(int32_t count, const hsGPoint points[], bool close) {
    if (count <= 0 || !points) return;
    MoveTo(points[0].x, points[0].y);
    Polyline(count - 1, points + 1);
    if (close) Close();
}

void hsPath::AddRect(const hsGRect& r, bool ccw) {
    hsGPoint p[4];
    if (!ccw) {
        p[0] = {r.left, r.top};
        p[1] = {r.right, r.top};
        p[2] = {r.right, r.bottom};
        p[3] = {r.left, r.bottom};
    } else {
        p[0] = {r.left, r.top};
        p[1] = {r.left, r.bottom};
        p[2] = {r.right, r.bottom};
        p[3] = {r.right, r.top};
    }
    NeedPoints(4);
    AddPoly(4, p, true);
}

bool hsPath::GetPoint(int32_t index, hsGPoint* out) const {
    if (index < 0 || index >= CountPoints()) return false;
    hsPathPoints pts(fPoints);
    *out = pts.get()[index];
    return true;
}

bool hsPath::GetLastPt(hsGPoint* out) const {
    if (fState == 0) return false;
    if (out) {
        if (fState == 1 || !fPoints)
            *out = fMovePt;
        else
            GetPoint(CountPoints() - 1, out);
    }
    return true;
}

bool hsPath::GetFirstPt(hsGPoint* out) const {
    if (fState == 0) return false;
    if (out) {
        if (fState == 1 || !fPoints)
            *out = fMovePt;
        else
            GetPoint(0, out);
    }
    return true;
}

void hsPath::SetLastPt(hsGFixed x, hsGFixed y) {
    if (fState <= 1 || !fPoints) {
        fMovePt.Set(x, y);
        return;
    }
    hsPathPoints pts(fPoints);
    pts.get()[pts.count() - 1].Set(x, y);
}

void hsPath::Reserve(int32_t verbs, int32_t points) {
    if (verbs > fVerbCapacity) {
        uint8_t* grown = static_cast<uint8_t*>(NqOperatorNew(size_t(verbs)));
        if (fVerbs) {
            memcpy(grown, fVerbs, size_t(fVerbCount));
            NqOperatorDelete(fVerbs);
        }
        fVerbs = grown;
        fVerbCapacity = verbs;
    }
    if (points > 0) {
        if (points > kMaxPoints) hsGThrowBadState();
        NqAutoMidArrayEditor editor(&fPoints, sizeof(hsGPoint));
        editor.Reserve(points, kNqMemSeverityFatal);
    }
}

void hsPath::Reset() {
    FreeStorage();
    fMovePt.Set(0, 0);
    fState = 0;
}

void hsPath::SetFlags(uint16_t flags) {
    NQ_ASSERT((flags & ~kLegalPathFlags) == 0);
    fFlags = flags & kLegalPathFlags;
}

hsPath& hsPath::operator=(const hsPath& other) {
    if (&other == this) return *this;
    NqMID* points = other.fPoints ? NqMidDuplicate(other.fPoints, false, kNqMemSeverityFatal)
                                  : nullptr;
    if (fPoints) NqMidDelete(fPoints);
    fPoints = points;
    if (other.fVerbCount == 0) {
        if (fVerbs) NqOperatorDelete(fVerbs);
        fVerbs = nullptr;
        fVerbCapacity = 0;
    } else if (other.fVerbCount > fVerbCapacity) {
        if (fVerbs) NqOperatorDelete(fVerbs);
        fVerbs = static_cast<uint8_t*>(NqOperatorNew(size_t(other.fVerbCount)));
        fVerbCapacity = other.fVerbCount;
    }
    fVerbCount = other.fVerbCount;
    if (fVerbCount) memcpy(fVerbs, other.fVerbs, size_t(fVerbCount));
    fMovePt = other.fMovePt;
    fState = other.fState;
    fFlags = other.fFlags;
    return *this;
}

bool hsPath::operator==(const hsPath& other) const {
    return fState == other.fState && fMovePt == other.fMovePt &&
           fVerbCount == other.fVerbCount &&
           NqMidEquals(fPoints, other.fPoints) &&
           (fVerbCount == 0 || memcmp(fVerbs, other.fVerbs, size_t(fVerbCount)) == 0);
}

void hsPath::Swap(hsPath& other) {
    auto swap = [](auto& a, auto& b) {
        auto t = a;
        a = b;
        b = t;
    };
    swap(fPoints, other.fPoints);
    swap(fVerbs, other.fVerbs);
    swap(fVerbCount, other.fVerbCount);
    swap(fVerbCapacity, other.fVerbCapacity);
    swap(fMovePt, other.fMovePt);
    swap(fState, other.fState);
    swap(fFlags, other.fFlags);
}
