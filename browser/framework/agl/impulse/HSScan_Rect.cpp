// Rectangles into blitter calls.
#include <cstring>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"

namespace {
int32_t floor_edge(hsGFixed v) {
    return hsGClampCoord(v >> 16);
}

// The rectangle through a clip (null: straight to the blitter).
void blit_clipped(const hsGIRect& r, hsGRegion* clip, hsGBlitter* blitter) {
    if (r.IsEmpty()) return;
    if (!clip)
        blitter->BlitRect(r.top, r.left, r.Width(), r.Height());
    else
        hsGRegion::Blit(*clip, r, blitter);
}

// Alpha of a 1/256 fraction: 0..255 becomes 0..254.
uint32_t alpha_of(int32_t x) {
    NQ_ASSERT(x < 256);
    return uint32_t(x - (x >> 7));
}
} // namespace

bool HSScan::IsTooBig(const hsGIRect& r) {
    return r.left < -8192 || r.top < -8192 || r.right > 8191 || r.bottom > 8191;
}

void HSScan::FillIRect(int32_t left, int32_t top, int32_t right, int32_t bottom, hsGRegion* clip,
                       hsGBlitter* blitter) {
    hsGIRect r = {hsGClampCoord(left), hsGClampCoord(top), hsGClampCoord(right), hsGClampCoord(bottom)};
    if (r.IsEmpty()) return;
    if (clip && clip->IsEmpty()) return;
    blit_clipped(r, clip, blitter);
}

void HSScan::FillRect(const hsGRect& rect, bool onePixel, hsGRegion* clip, hsGBlitter* blitter) {
    hsGIRect r = Round(rect);
    if (onePixel) {
        if (r.left >= r.right) r.right = r.left + 1;
        if (r.top >= r.bottom) r.bottom = r.top + 1;
    }
    if (r.IsEmpty()) return;
    if (!clip) {
        blitter->BeginBounds(r);
        blitter->BlitRect(r.top, r.left, r.Width(), r.Height());
        return;
    }
    if (clip->IsEmpty()) return;
    if (clip->IsComplex()) {
        blitter->BeginBounds(r);
        hsGRegion::Blit(*clip, r, blitter);
        return;
    }
    if (!r.Intersect(clip->Bounds())) return;
    blitter->BeginBounds(r);
    blitter->BlitRect(r.top, r.left, r.Width(), r.Height());
}

void HSScan::FrameRect(const hsGRect& rect, hsGFixed wx, hsGFixed wy, hsGRegion* clip,
                       hsGBlitter* blitter) {
    hsGFixed hx = wx >> 1, hy = wy >> 1;
    hsGRect outerF = {hsGSub(rect.left, hx), hsGSub(rect.top, hy), hsGAdd(rect.right, hx),
                      hsGAdd(rect.bottom, hy)};
    hsGRect innerF = {hsGAdd(rect.left, hx), hsGAdd(rect.top, hy), hsGSub(rect.right, hx),
                      hsGSub(rect.bottom, hy)};
    hsGIRect outer = Round(outerF), inner = Round(innerF);
    if (inner.IsEmpty()) {
        FillRect(outerF, false, clip, blitter);
        return;
    }
    if (outer.IsEmpty() || outer == inner) return;
    if (clip && clip->IsRect() && clip->Bounds().Contains(outer)) clip = nullptr;
    const hsGIRect bands[4] = {
        {outer.left, outer.top, outer.right, inner.top},
        {outer.left, inner.bottom, outer.right, outer.bottom},
        {outer.left, inner.top, inner.left, inner.bottom},
        {inner.right, inner.top, outer.right, inner.bottom},
    };
    if (clip) {
        if (clip->IsEmpty()) return;
        hsGIRect b = outer;
        if (!b.Intersect(clip->Bounds())) return;
        blitter->BeginBounds(b);
        // Top, left, right, bottom.
        static const int kOrder[4] = {0, 2, 3, 1};
        for (int i : kOrder)
            if (!bands[i].IsEmpty()) hsGRegion::Blit(*clip, bands[i], blitter);
        return;
    }
    blitter->BeginBounds(outer);
    for (const hsGIRect& b : bands)
        if (!b.IsEmpty()) blitter->BlitRect(b.top, b.left, b.Width(), b.Height());
}

void HSScan::FrameHairRect(const hsGRect& rect, hsGRegion* clip, hsGBlitter* blitter) {
    int32_t l = floor_edge(rect.left), t = floor_edge(rect.top), r = floor_edge(rect.right),
            b = floor_edge(rect.bottom);
    if (r < l || b < t) return;
    hsGIRect frame = {l, t, r + 1, b + 1};
    if (clip) {
        if (clip->IsEmpty()) return;
        hsGIRect test = frame;
        if (!test.Intersect(clip->Bounds())) return;
        if (clip->IsRect() && clip->Bounds().Contains(frame)) clip = nullptr;
    }
    if (!clip) {
        blitter->BlitH(t, l, r + 1 - l);
        if (t < b) blitter->BlitH(b, l, r + 1 - l);
        if (b - t > 1) {
            blitter->BlitRect(t + 1, l, 1, b - t - 1);
            if (r != l) blitter->BlitRect(t + 1, r, 1, b - t - 1);
        }
        return;
    }
    if (clip->IsComplex()) {
        auto row = [&](int32_t y) {
            hsGRegionRowSpans(*clip, y, l, r + 1,
                              [&](int32_t a, int32_t z) { blitter->BlitH(y, a, z - a); });
        };
        row(t);
        if (t < b) row(b);
        if (b - t > 1) {
            hsGRegion::Blit(*clip, hsGIRect{l, t + 1, l + 1, b}, blitter);
            if (r != l) hsGRegion::Blit(*clip, hsGIRect{r, t + 1, r + 1, b}, blitter);
        }
        return;
    }
    const hsGIRect& c = clip->Bounds();
    auto row = [&](int32_t y) {
        if (y < c.top || y >= c.bottom) return;
        int32_t a = l > c.left ? l : c.left, z = r + 1 < c.right ? r + 1 : c.right;
        if (a < z) blitter->BlitH(y, a, z - a);
    };
    row(t);
    if (t < b) row(b);
    if (b - t <= 1) return;
    int32_t top = t + 1 > c.top ? t + 1 : c.top, bottom = b < c.bottom ? b : c.bottom;
    if (top >= bottom) return;
    // Each column only where it lies within the clip's columns.
    if (l >= c.left && l < c.right) blitter->BlitRect(top, l, 1, bottom - top);
    if (r != l && r >= c.left && r < c.right) blitter->BlitRect(top, r, 1, bottom - top);
}

namespace {

// Runs and their alphas for one partial row; the stack arrays hold 16 runs.
struct AntiRow {
    int32_t* runs;
    uint8_t* alpha;
    int32_t n = 0;
    void Add(int32_t len, uint32_t a) {
        runs[n] = len;
        alpha[n] = uint8_t(a);
        n += len;
    }
};

void anti_fill_unclipped(const hsGRect& rect, hsGBlitter* coverage, hsGBlitter* opaque) {
    int32_t l8 = int32_t((int64_t(rect.left) + 128) >> 8), t8 = int32_t((int64_t(rect.top) + 128) >> 8);
    int32_t r8 = int32_t((int64_t(rect.right) + 128) >> 8), b8 = int32_t((int64_t(rect.bottom) + 128) >> 8);
    // The 16-bit coordinate range (24.8).
    auto cut = [](int32_t v) { return v < -32767 * 256 ? -32767 * 256 : v > 32766 * 256 ? 32766 * 256 : v; };
    l8 = cut(l8);
    t8 = cut(t8);
    r8 = cut(r8);
    b8 = cut(b8);
    if (t8 >= b8 || l8 >= r8) return;
    int32_t F = t8 >> 8, L = b8 >> 8;
    int32_t n = L - ((t8 + 255) >> 8);
    uint32_t firstA, lastA;
    if (n < 0) {
        firstA = alpha_of(b8 - t8);
        lastA = 0;
    } else {
        uint32_t fa = alpha_of(t8 & 255);
        firstA = fa ? 255 - fa : 0;
        lastA = alpha_of(b8 & 255);
        NQ_ASSERT(lastA < 255);
    }
    int32_t lc = l8 >> 8, rc = r8 >> 8;
    int32_t m = rc - ((l8 + 255) >> 8);
    uint32_t leftA, rightA;
    if (m < 0) {
        leftA = alpha_of(r8 - l8);
        rightA = 0;
        m = 0;
    } else {
        uint32_t la = alpha_of(l8 & 255);
        leftA = la ? 255 - la : 0;
        rightA = alpha_of(r8 & 255);
    }
    // The first full column.
    int32_t firstFull = leftA ? lc + 1 : lc;
    int32_t total = m + 2;
    int32_t stackRuns[17];
    uint8_t stackAlpha[17];
    NqAutoTempBuffer temp;
    int32_t* runs = stackRuns;
    uint8_t* alpha = stackAlpha;
    if (total > 16) {
        temp.Set(NqTempAlloc(5 * total + 4, kNqMemSeverityFatal));
        runs = static_cast<int32_t*>(temp.get());
        alpha = reinterpret_cast<uint8_t*>(runs + total + 1);
    }
    auto partial_row = [&](int32_t y, uint32_t A) {
        AntiRow row{runs, alpha};
        if (leftA) row.Add(1, (A * (leftA + 1)) >> 8);
        if (m > 0) row.Add(m, A);
        if (rightA) row.Add(1, (A * (rightA + 1)) >> 8);
        NQ_ASSERT(row.n > 0);
        runs[row.n] = 0x7FFF;
        coverage->BlitAntiH(y, leftA ? lc : firstFull, runs, alpha, opaque);
    };
    int32_t fullTop = F;
    if (firstA) {
        partial_row(F, firstA);
        fullTop = F + 1;
    }
    if (n > 0) {
        uint8_t la = uint8_t(leftA), ra = uint8_t(rightA);
        if (leftA) {
            coverage->fCoverage = &la;
            for (int32_t y = fullTop; y < fullTop + n; y++)
                coverage->BlitH(y, lc, 1);
        }
        if (rightA) {
            coverage->fCoverage = &ra;
            for (int32_t y = fullTop; y < fullTop + n; y++)
                coverage->BlitH(y, firstFull + m, 1);
        }
        coverage->fCoverage = nullptr;
        if (m > 0) {
            opaque->fCoverage = nullptr;
            opaque->BlitRect(fullTop, firstFull, m, n);
        }
    }
    if (lastA) partial_row(L, lastA);
}

} // namespace

void HSScan::AntiFillRect(const hsGRect& rect, hsGRegion* clip, hsGBlitter* coverage,
                          hsGBlitter* opaque) {
    if (!clip) {
        anti_fill_unclipped(rect, coverage, opaque);
        return;
    }
    if (clip->IsEmpty()) return;
    hsGRegion::RectIter it(*clip);
    hsGIRect c;
    while (it.Next(&c)) {
        hsGRect piece = {c.left << 16, c.top << 16, c.right << 16, c.bottom << 16};
        if (rect.left > piece.left) piece.left = rect.left;
        if (rect.top > piece.top) piece.top = rect.top;
        if (rect.right < piece.right) piece.right = rect.right;
        if (rect.bottom < piece.bottom) piece.bottom = rect.bottom;
        if (piece.left < piece.right && piece.top < piece.bottom) anti_fill_unclipped(piece, coverage, opaque);
    }
}
