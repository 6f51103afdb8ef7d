// Regions: construction, assignment, queries, the span cursor, iterators and Blit.
#include "browser/framework/agl/impulse/hsGRegion.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/memory/nq_heap_object.h"

namespace {
using Run = hsGRegion::Run;
constexpr Run S = hsGRegion::kRunSentinel;

// Past the sentinel of the list starting at p.
const Run* skip_list(const Run* p) {
    while (*p != S)
        p++;
    return p + 1;
}
} // namespace

hsGRegion::hsGRegion() : fBounds{0, 0, 0, 0}, fRunCount(kEmptyRunCount), fRuns(nullptr), fCursor(nullptr) {}

hsGRegion::hsGRegion(const hsGIRect& r) : hsGRegion() {
    SetRect(r);
}

hsGRegion::hsGRegion(const hsGRegion& o) : hsGRegion() {
    fBounds = o.fBounds;
    fRunCount = o.fRunCount;
    if (o.fRunCount > 0) {
        fRuns = o.fRunCount <= kInlineRuns ? fInline
                                           : static_cast<Run*>(NqOperatorNew(size_t(o.fRunCount) * 2));
        memcpy(fRuns, o.fRuns, size_t(o.fRunCount) * 2);
    }
}

void hsGRegion::FreeRuns() {
    if (fRuns && fRuns != fInline) NqOperatorDelete(fRuns);
    fRuns = nullptr;
    if (fCursor) NqOperatorDelete(fCursor);
    fCursor = nullptr;
}

hsGRegion& hsGRegion::Assign(const hsGRegion& other) {
    if (this == &other) return *this;
    if (other.fRunCount > kInlineRuns) {
        hsGRegion temp(other);
        Swap(temp);
        return *this;
    }
    // Rectangles and short lists are copied in place.
    if (fRuns && fRuns != fInline) NqOperatorDelete(fRuns);
    fRuns = nullptr;
    if (other.fRunCount > 0) {
        memcpy(fInline, other.fRuns, size_t(other.fRunCount) * 2);
        fRuns = fInline;
    }
    if (fCursor) fCursor->band = nullptr; // cursors point into runs: found again
    fBounds = other.fBounds;
    fRunCount = other.fRunCount;
    return *this;
}

void hsGRegion::Swap(hsGRegion& o) {
    hsGIRect b = fBounds;
    fBounds = o.fBounds;
    o.fBounds = b;
    int32_t n = fRunCount;
    fRunCount = o.fRunCount;
    o.fRunCount = n;
    Cursor* c = fCursor;
    fCursor = o.fCursor;
    o.fCursor = c;
    if (fCursor) fCursor->band = nullptr; // cursors point into runs: found again
    if (o.fCursor) o.fCursor->band = nullptr;
    bool mineInline = fRuns == fInline, theirsInline = o.fRuns == o.fInline;
    Run* mine = fRuns;
    Run* theirs = o.fRuns;
    Run temp[kInlineRuns];
    if (mineInline) memcpy(temp, fInline, sizeof temp);
    if (theirsInline) {
        memcpy(fInline, o.fInline, sizeof fInline);
        fRuns = fInline;
    } else {
        fRuns = theirs;
    }
    if (mineInline) {
        memcpy(o.fInline, temp, sizeof temp);
        o.fRuns = o.fInline;
    } else {
        o.fRuns = mine;
    }
}

bool hsGRegion::operator==(const hsGRegion& o) const {
    if (fRunCount != o.fRunCount) return false;
    if (fRunCount < 0) return true;
    if (!(fBounds == o.fBounds)) return false;
    return fRunCount == 0 || memcmp(fRuns, o.fRuns, size_t(fRunCount) * 2) == 0;
}

bool hsGRegion::SetRect(const hsGIRect& r) {
    FreeRuns();
    hsGIRect c = {hsGClampCoord(r.left), hsGClampCoord(r.top), hsGClampCoord(r.right),
                  hsGClampCoord(r.bottom)};
    if (c.IsEmpty()) {
        fBounds.Set(0, 0, 0, 0);
        fRunCount = kEmptyRunCount;
        return false;
    }
    fBounds = c;
    fRunCount = kRectRunCount;
    return true;
}

bool hsGRegion::SetRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return SetRect(hsGIRect{l, t, r, b});
}

bool hsGRegion::SetRect(const hsGRect& r) {
    auto round = [](hsGFixed v) { return int32_t((int64_t(v) + 0x8000) >> 16); };
    return SetRect(hsGIRect{round(r.left), round(r.top), round(r.right), round(r.bottom)});
}

bool hsGRegion::SetRectIntersect(const hsGIRect& a, const hsGIRect& b) {
    hsGIRect r = a;
    if (a.IsEmpty() || b.IsEmpty() || !r.Intersect(b)) {
        SetEmpty();
        return false;
    }
    return SetRect(r);
}

void hsGRegion::RectRuns(const hsGIRect& r, Run out[6]) {
    out[0] = Run(r.top);
    out[1] = Run(r.bottom);
    out[2] = Run(r.left);
    out[3] = Run(r.right);
    out[4] = S;
    out[5] = S;
}

void hsGRegion::SetRuns(int32_t count, const Run runs[], const hsGIRect* bounds) {
    if (count < 6) {
        SetEmpty();
        return;
    }
    if (count == 6) {
        SetRect(runs[2], runs[0], runs[3], runs[1]);
        return;
    }
    hsGIRect b;
    if (bounds) {
        b = *bounds;
    } else {
        b.Set(S, runs[0], -32768, runs[0]);
        const Run* p = runs + 1;
        while (*p != S) {
            b.bottom = *p;
            p++;
            if (*p != S) {
                if (*p < b.left) b.left = *p;
                while (*p != S) {
                    if (p[1] > b.right) b.right = p[1];
                    p += 2;
                }
            }
            p++;
        }
    }
    Run* dst = fInline;
    if (count > kInlineRuns) dst = static_cast<Run*>(NqOperatorNew(size_t(count) * 2));
    // runs may be this region's own: copy before freeing.
    memmove(dst, runs, size_t(count) * 2);
    if (fRuns && fRuns != fInline && fRuns != dst) NqOperatorDelete(fRuns);
    if (fCursor) NqOperatorDelete(fCursor);
    fCursor = nullptr;
    fRuns = dst;
    fRunCount = count;
    fBounds = b;
}

bool hsGRegion::Contains(int32_t x, int32_t y) const {
    if (fRunCount < 0 || x < fBounds.left || x >= fBounds.right || y < fBounds.top ||
        y >= fBounds.bottom)
        return false;
    if (fRunCount == 0) return true;
    const Run* band = fRuns + 1;
    while (*band != S) {
        if (y < *band) {
            for (const Run* p = band + 1; *p != S; p += 2)
                if (x >= p[0] && x < p[1]) return true;
            return false;
        }
        band = skip_list(band + 1);
    }
    return false;
}

bool hsGRegion::Contains(const hsGIRect& r) const {
    if (r.IsEmpty() || fRunCount < 0 || !fBounds.Contains(r)) return false;
    if (fRunCount == 0) return true;
    int32_t top = fRuns[0];
    const Run* band = fRuns + 1;
    while (*band != S) {
        if (*band > r.top) {
            // A band that r crosses: one span must cover r's width.
            bool covered = false;
            for (const Run* p = band + 1; *p != S; p += 2)
                if (p[0] <= r.left && p[1] >= r.right) covered = true;
            if (!covered) return false;
            if (*band >= r.bottom) return true;
        }
        top = *band;
        band = skip_list(band + 1);
    }
    (void)top;
    return false;
}

bool hsGRegion::ClipSpan(int32_t y, int32_t* left, int32_t* right) {
    if (fRunCount < 0 || *left >= fBounds.right || *right < fBounds.left || y < fBounds.top ||
        y >= fBounds.bottom)
        return false;
    if (fRunCount == 0) {
        if (*left < fBounds.left) *left = fBounds.left;
        if (*right > fBounds.right) *right = fBounds.right;
        return *left < *right;
    }
    if (!fCursor) {
        fCursor = static_cast<Cursor*>(NqOperatorNew(sizeof(Cursor)));
        fCursor->band = nullptr;
    }
    if (!fCursor->band || y < fCursor->top) {
        fCursor->band = fRuns + 1;
        fCursor->top = fRuns[0];
    }
    // Forward to the band holding row y.
    while (*fCursor->band != S && y >= *fCursor->band) {
        fCursor->top = *fCursor->band;
        fCursor->band = skip_list(fCursor->band + 1);
    }
    if (*fCursor->band == S) return false;
    for (const Run* p = fCursor->band + 1; *p != S; p += 2) {
        if (p[1] > *left) {
            if (p[0] >= *right) return false;
            if (*left < p[0]) *left = p[0];
            if (*right > p[1]) *right = p[1];
            return true;
        }
    }
    return false;
}

void hsGRegion::Offset(int32_t dx, int32_t dy, hsGRegion* dst) {
    hsGRegion* r = this;
    if (dst) {
        *dst = *this;
        r = dst;
    }
    if (r->fRunCount < 0) return;
    // Keep within the 16-bit range: what would leave it is cut off first.
    hsGIRect keep = {hsGClampCoord(int64_t(kAglCoordMin) - dx), hsGClampCoord(int64_t(kAglCoordMin) - dy),
                     hsGClampCoord(int64_t(kAglCoordMax) - dx), hsGClampCoord(int64_t(kAglCoordMax) - dy)};
    if (!keep.Contains(r->fBounds)) {
        r->Intersect(*r, keep);
        if (r->fRunCount < 0) return;
    }
    r->fBounds.Set(r->fBounds.left + dx, r->fBounds.top + dy, r->fBounds.right + dx,
                   r->fBounds.bottom + dy);
    if (r->fRunCount == 0) return;
    Run* p = r->fRuns;
    *p++ += Run(dy);
    while (*p != S) {
        *p++ += Run(dy);
        while (*p != S)
            *p++ += Run(dx);
        p++;
    }
    if (r->fCursor) r->fCursor->band = nullptr;
}

// Iterators.

hsGRegion::RectIter::RectIter(const hsGRegion& region) : fRgn(region) {
    if (region.fRunCount < 0) {
        fDone = true;
    } else if (region.fRunCount > 0) {
        fTop = region.fRuns[0];
        fBand = region.fRuns + 1;
        fSpan = fBand + 1;
    }
}

bool hsGRegion::RectIter::Next(hsGIRect* out) {
    if (fDone) return false;
    if (fRgn.fRunCount == 0) {
        *out = fRgn.fBounds;
        fDone = true;
        return true;
    }
    while (*fBand != S) {
        if (*fSpan != S) {
            out->Set(fSpan[0], fTop, fSpan[1], *fBand);
            fSpan += 2;
            return true;
        }
        fTop = *fBand;
        fBand = fSpan + 1;
        fSpan = fBand + 1;
    }
    fDone = true;
    return false;
}

hsGRegion::ClipRectIter::ClipRectIter(const hsGRegion& region, const hsGIRect& clip)
    : RectIter(region), fClip(clip) {
    if (clip.IsEmpty()) fDone = true;
}

bool hsGRegion::ClipRectIter::Next(hsGIRect* out) {
    hsGIRect r;
    while (RectIter::Next(&r)) {
        if (r.bottom <= fClip.top) continue; // bands above the clip
        if (r.top >= fClip.bottom) {         // below it: stop
            fDone = true;
            return false;
        }
        if (r.Intersect(fClip)) {
            *out = r;
            return true;
        }
    }
    return false;
}

hsGRegion::SpanIter::SpanIter(const hsGRegion& region, bool bottomUp) : fRgn(region), fUp(bottomUp) {
    if (region.fRunCount <= 0) hsGThrowBadState();
    fTop = region.fRuns[0];
    fBand = region.fRuns + 1;
    if (bottomUp) {
        // Count the bands; start at the last one's last row.
        int32_t n = 0;
        for (const Run* b = fBand; *b != S; b = skip_list(b + 1))
            n++;
        fBandIndex = n;
        fBand = nullptr;
    } else {
        fY = fTop;
        fSpan = fBand + 1;
    }
}

bool hsGRegion::SpanIter::Next(int32_t* y, int32_t* left, int32_t* right) {
    return fUp ? NextUp(y, left, right) : NextDown(y, left, right);
}

bool hsGRegion::SpanIter::NextDown(int32_t* y, int32_t* left, int32_t* right) {
    while (*fBand != S) {
        if (fY < *fBand) {
            if (*fSpan != S) {
                *y = fY;
                *left = fSpan[0];
                *right = fSpan[1];
                fSpan += 2;
                return true;
            }
            fY++;
            fSpan = fBand + 1;
            if (fY < *fBand) continue;
        }
        // Next band.
        fTop = *fBand;
        fBand = skip_list(fBand + 1);
        fY = fTop;
        fSpan = fBand + 1;
    }
    return false;
}

bool hsGRegion::SpanIter::NextUp(int32_t* y, int32_t* left, int32_t* right) {
    for (;;) {
        if (!fBand) {
            if (fBandIndex == 0) return false;
            // Find band number fBandIndex - 1 and its top.
            int32_t top = fRgn.fRuns[0];
            const Run* b = fRgn.fRuns + 1;
            for (int32_t i = 0; i < fBandIndex - 1; i++) {
                top = *b;
                b = skip_list(b + 1);
            }
            fBandIndex--;
            fBand = b;
            fTop = top;
            fY = *b - 1;
            fSpan = skip_list(b + 1) - 1; // at the sentinel
        }
        if (fY < fTop) {
            fBand = nullptr;
            continue;
        }
        if (fSpan > fBand + 1) {
            fSpan -= 2;
            *y = fY;
            *left = fSpan[0];
            *right = fSpan[1];
            return true;
        }
        fY--;
        fSpan = skip_list(fBand + 1) - 1;
    }
}

void hsGRegion::Blit(const hsGRegion& region, const hsGIRect& clip, hsGBlitter* blitter) {
    ClipRectIter it(region, clip);
    hsGIRect r;
    while (it.Next(&r))
        blitter->BlitRect(r.top, r.left, r.Width(), r.Height());
}
