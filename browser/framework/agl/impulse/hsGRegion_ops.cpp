// The region operations: union, intersection, difference and xor by one walk over both run
// lists that keeps, per x boundary, which operands are inside.
#include <cstring>

#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap_object.h"

namespace {
using Run = hsGRegion::Run;
constexpr Run S = hsGRegion::kRunSentinel;

const Run* skip_list(const Run* p) {
    while (*p != S)
        p++;
    return p + 1;
}

int32_t list_length(const Run* p) {
    int32_t n = 0;
    while (p[n] != S)
        n++;
    return n;
}

// The result list: the inline buffer first, grown on the heap as bands are written. A passing
// exception frees the heap block.
class ResultRuns : public NqStackCleanup {
  public:
    ResultRuns() : fRuns(fInline), fCapacity(64) {}
    ~ResultRuns() override {
        if (fRuns != fInline) NqOperatorDelete(fRuns);
    }
    void Reserve(int64_t needed) {
        if (fCount + needed <= fCapacity) return;
        int64_t cap = fCapacity;
        while (cap < fCount + needed)
            cap *= 2;
        if (cap > INT32_MAX / 2) NqThrow(kNqExceptionType, kNqErrOutOfMemory);
        Run* n = static_cast<Run*>(NqOperatorNew(size_t(cap) * 2));
        memcpy(n, fRuns, size_t(fCount) * 2);
        if (fRuns != fInline) NqOperatorDelete(fRuns);
        fRuns = n;
        fCapacity = int32_t(cap);
    }
    void Put(Run v) { fRuns[fCount++] = v; }
    Run* fRuns;
    int32_t fCount = 0;
    int32_t fCapacity;

  private:
    Run fInline[64];
};

// One operand's walk: its current band's span list and the row where it changes.
struct Operand {
    const Run* band; // at the current band's bottom (or the closing sentinel)
    int32_t top;     // the first row of the list
    bool started = false;
    static const Run kEmpty[1];

    const Run* Spans(int32_t y) const {
        if (y < top || *band == S) return kEmpty;
        return band + 1;
    }
    int32_t Change(int32_t y) const {
        if (y < top) return top;
        if (*band == S) return INT32_MAX;
        return *band;
    }
    void Advance(int32_t y) {
        if (y >= top && *band != S && *band == y) band = skip_list(band + 1);
    }
};
const Run Operand::kEmpty[1] = {S};

} // namespace

bool hsGRegion::Combine(const hsGRegion& a, const hsGRegion& b, int minState, int maxState) {
    Run ra[6], rb[6];
    const Run* la = a.fRuns;
    const Run* lb = b.fRuns;
    if (a.fRunCount == 0) {
        RectRuns(a.fBounds, ra);
        la = ra;
    }
    if (b.fRunCount == 0) {
        RectRuns(b.fBounds, rb);
        lb = rb;
    }
    static const Run kNone[2] = {S, S};
    if (a.fRunCount < 0) la = kNone;
    if (b.fRunCount < 0) lb = kNone;
    Operand oa = {la + 1, la[0]}, ob = {lb + 1, lb[0]};
    if (la == kNone) oa.top = INT32_MAX;
    if (lb == kNone) ob.top = INT32_MAX;

    ResultRuns out;
    int32_t lastBand = -1; // index of the last written band's bottom
    int32_t y = oa.top < ob.top ? oa.top : ob.top;
    for (;;) {
        int32_t ca = oa.Change(y), cb = ob.Change(y);
        int32_t y1 = ca < cb ? ca : cb;
        if (y1 == INT32_MAX) break;
        const Run* sa = oa.Spans(y);
        const Run* sb = ob.Spans(y);
        // Room for this band: bottom, every boundary of both lists, the sentinel, the closing one.
        out.Reserve(int64_t(list_length(sa)) + list_length(sb) + 4);
        int32_t bandStart = out.fCount;
        if (bandStart == 0) out.Put(Run(y)); // provisional top
        int32_t bandAt = out.fCount;
        out.Put(Run(y1));
        int state = 0;
        bool inside = false;
        while (*sa != S || *sb != S) {
            Run x = *sa < *sb ? *sa : *sb;
            if (*sa == x) {
                state ^= 1;
                sa++;
            }
            if (*sb == x) {
                state ^= 2;
                sb++;
            }
            bool now = state >= minState && state <= maxState;
            if (now != inside) {
                out.Put(x);
                inside = now;
            }
        }
        out.Put(S);
        int32_t spanValues = out.fCount - bandAt - 2;
        if (lastBand < 0) {
            // Leading bands without spans are skipped; the first with spans sets the top.
            if (spanValues == 0) {
                out.fCount = 0;
            } else {
                out.fRuns[0] = Run(y);
                lastBand = bandAt;
            }
        } else {
            int32_t lastLen = bandAt - lastBand - 2;
            if (lastLen == spanValues &&
                memcmp(out.fRuns + lastBand + 1, out.fRuns + bandAt + 1, size_t(spanValues) * 2) == 0) {
                out.fRuns[lastBand] = Run(y1); // the same spans: the last band grows down
                out.fCount = bandAt;
            } else {
                lastBand = bandAt;
            }
        }
        oa.Advance(y1);
        ob.Advance(y1);
        y = y1;
    }
    if (lastBand < 0) {
        SetEmpty();
        return false;
    }
    // A trailing gap band is dropped.
    if (out.fCount - lastBand == 2 && out.fRuns[lastBand + 1] == S) out.fCount = lastBand;
    out.Reserve(1);
    out.Put(S);
    SetRuns(out.fCount, out.fRuns, nullptr);
    return fRunCount >= 0;
}

bool hsGRegion::Union(const hsGRegion& a, const hsGRegion& b) {
    if (a.IsEmpty()) {
        *this = b;
        return !IsEmpty();
    }
    if (b.IsEmpty()) {
        *this = a;
        return true;
    }
    if (a.IsRect() && a.fBounds.Contains(b.fBounds)) {
        *this = a;
        return true;
    }
    if (b.IsRect() && b.fBounds.Contains(a.fBounds)) {
        *this = b;
        return true;
    }
    return Combine(a, b, 1, 3);
}

bool hsGRegion::Intersect(const hsGRegion& a, const hsGRegion& b) {
    hsGIRect overlap = a.fBounds;
    if (a.IsEmpty() || b.IsEmpty() || !overlap.Intersect(b.fBounds)) {
        SetEmpty();
        return false;
    }
    if (a.IsRect() && b.IsRect()) return SetRect(overlap);
    if (a.IsRect() && a.fBounds.Contains(b.fBounds)) {
        *this = b;
        return true;
    }
    if (b.IsRect() && b.fBounds.Contains(a.fBounds)) {
        *this = a;
        return true;
    }
    return Combine(a, b, 3, 3);
}

bool hsGRegion::Difference(const hsGRegion& a, const hsGRegion& b) {
    hsGIRect overlap = a.fBounds;
    if (a.IsEmpty() || b.IsEmpty() || !overlap.Intersect(b.fBounds)) {
        *this = a;
        return !IsEmpty();
    }
    // Nothing is left of a region inside the other: no walk that writes bands.
    if (b.IsRect() ? b.fBounds.Contains(a.fBounds) : b.Contains(a.fBounds)) {
        SetEmpty();
        return false;
    }
    return Combine(a, b, 1, 1);
}

bool hsGRegion::Xor(const hsGRegion& a, const hsGRegion& b) {
    if (a.IsEmpty()) {
        *this = b;
        return !IsEmpty();
    }
    if (b.IsEmpty()) {
        *this = a;
        return true;
    }
    if (a.IsRect() && b.IsRect() && a.fBounds == b.fBounds) {
        SetEmpty();
        return false;
    }
    return Combine(a, b, 1, 2);
}

bool hsGRegion::Union(const hsGRegion& a, const hsGIRect& b) {
    return Union(a, hsGRegion(b));
}
bool hsGRegion::IntersectRuns(const hsGRegion& a, const hsGIRect& b) {
    hsGIRect c = {hsGClampCoord(b.left), hsGClampCoord(b.top), hsGClampCoord(b.right),
                  hsGClampCoord(b.bottom)};
    hsGIRect overlap = a.fBounds;
    if (a.IsEmpty() || c.IsEmpty() || !overlap.Intersect(c)) {
        SetEmpty();
        return false;
    }
    // A rectangle, or a region inside the rectangle, needs no walk of the runs.
    if (a.IsRect()) return SetRect(overlap);
    if (c.Contains(a.fBounds)) {
        *this = a;
        return true;
    }
    return Intersect(a, hsGRegion(c));
}
bool hsGRegion::Difference(const hsGRegion& a, const hsGIRect& b) {
    return Difference(a, hsGRegion(b));
}
bool hsGRegion::Xor(const hsGRegion& a, const hsGIRect& b) {
    return Xor(a, hsGRegion(b));
}
