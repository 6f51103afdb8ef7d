// Anti-aliased fills of paths and quadrilaterals by 4 x 4 supersampling.
#include "browser/framework/agl/impulse/scan/hsGSuperBlitter.h"

#include <cstring>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/memory/nq_heap.h"

hsGSuperBlitter::hsGSuperBlitter(const hsGIRect& bounds, hsGRegion* clip, hsGBlitter* blitter,
                                 hsGBlitter* opaque)
    : fPixBounds(bounds), fClip(clip), fBlitter(blitter), fOpaque(opaque) {
    fBlitter->AddRef();
    fOpaque->AddRef();
    fSuperLeft = bounds.left << 2;
    fSuperTop = bounds.top << 2;
    fWidth = bounds.right - bounds.left;
    fBlock = NqTempAlloc(5 * fWidth + 4, kNqMemSeverityFatal);
    fRuns = static_cast<int32_t*>(fBlock);
    fAlpha = reinterpret_cast<uint8_t*>(fRuns + fWidth + 1);
    memset(fAlpha, 0, size_t(fWidth));
    fMinX = fWidth;
    fMaxX = 0;
}

hsGSuperBlitter::~hsGSuperBlitter() {
    if (fDirty) Flush();
    fBlitter->fCoverage = nullptr;
    NqTempFree(fBlock);
    fBlitter->Release();
    fOpaque->Release();
}

void hsGSuperBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    int32_t row = y >> 2;
    if (row < fPixBounds.top || row >= fPixBounds.bottom) return;
    if (row != fCurrentRow) {
        if (fDirty) Flush();
        fCurrentRow = row;
    }
    int32_t start = x - fSuperLeft, end = start + width;
    if (start < 0) start = 0;
    if (end > fWidth << 2) end = fWidth << 2;
    if (start >= end) return;
    int32_t first = (y - fSuperTop) % 4 == 0 ? 1 : 0;
    int32_t s = start >> 2, e = end >> 2, n = e - s;
    int32_t endFrac = (end & 3) * 16;
    uint8_t* a = fAlpha;
    if (n == 0) {
        a[s] = uint8_t(a[s] + ((end & 3) - (start & 3)) * 16 - first);
    } else {
        a[s] = uint8_t(a[s] + 64 - 16 * (start & 3) - first);
        uint8_t full = uint8_t(64 - first);
        for (int32_t i = s + 1; i < e; i++)
            a[i] = uint8_t(a[i] + full);
        if (endFrac) a[e] = uint8_t(a[e] + endFrac);
    }
    if (s < fMinX) fMinX = s;
    int32_t last = endFrac ? e + 1 : e;
    if (n == 0) last = s + 1;
    if (last > fMaxX) fMaxX = last;
    fDirty = true;
}

void hsGSuperBlitter::Flush() {
    if (!fDirty) return;
    int32_t lo = fMinX, hi = fMaxX > fWidth ? fWidth : fMaxX;
    if (lo < hi) {
        if (!fClip) {
            // Runs of equal coverage over the touched pixels.
            int32_t* runs = fRuns;
            for (int32_t i = lo; i < hi;) {
                int32_t j = i + 1;
                while (j < hi && fAlpha[j] == fAlpha[i])
                    j++;
                runs[i] = j - i;
                i = j;
            }
            runs[hi] = 0x7FFF;
            fBlitter->BlitAntiH(fCurrentRow, fPixBounds.left + lo, runs + lo, fAlpha + lo, fOpaque);
        } else {
            int32_t left = fPixBounds.left;
            hsGRegionRowSpans(*fClip, fCurrentRow, left + lo, left + hi, [&](int32_t l, int32_t r) {
                fBlitter->fCoverage = fAlpha + (l - left);
                fBlitter->BlitH(fCurrentRow, l, r - l);
            });
            fBlitter->fCoverage = nullptr;
        }
        memset(fAlpha + lo, 0, size_t(hi - lo));
    }
    fMinX = fWidth;
    fMaxX = 0;
    fDirty = false;
}

namespace {

int32_t floor_px(hsGFixed v) {
    return v >> 16;
}
int32_t ceil_px(hsGFixed v) {
    return int32_t((int64_t(v) + 0xFFFF) >> 16);
}

// The common steps: the drawn bounds, whether the fill must be clipped, the complex region
// handed to the super blitter. False when nothing is drawn.
bool anti_setup(const hsGRect& b, hsGRegion* clip, hsGIRect* bounds, bool* clipping, hsGRegion** complex) {
    *bounds = {floor_px(b.left), floor_px(b.top), ceil_px(b.right), ceil_px(b.bottom)};
    *clipping = false;
    *complex = nullptr;
    if (bounds->IsEmpty()) return false;
    if (clip) {
        hsGIRect grown = {bounds->left - 1, bounds->top - 1, bounds->right + 1, bounds->bottom + 1};
        if (!(clip->IsRect() && clip->Bounds().Contains(grown))) {
            *clipping = true;
            if (clip->IsComplex()) *complex = clip;
            if (!bounds->Intersect(clip->Bounds())) return false;
        }
    }
    return true;
}

} // namespace

void HSScan::AntiFillPath(const hsPath& path, hsGRegion* clip, hsGBlitter* blitter, hsGBlitter* opaque) {
    if (!blitter || !opaque) hsGThrowBadState();
    if (path.IsEmpty() || (clip && clip->IsEmpty())) return;
    hsGRect b;
    WalkBounds(path, &b);
    hsGIRect bounds = {floor_px(b.left), floor_px(b.top), ceil_px(b.right), ceil_px(b.bottom)};
    if (IsTooBig(bounds)) {
        FillPath(path, clip, opaque, false);
        return;
    }
    bool clipping;
    hsGRegion* complex;
    if (!anti_setup(b, clip, &bounds, &clipping, &complex)) return;
    blitter->BeginBounds(bounds);
    hsPathTemp scaled;
    hsGMatrix m;
    m.SetScale(4 << 16, 4 << 16, 0, 0);
    scaled.path = path;
    scaled.path.Transform(&m);
    hsGSuperBlitter* super = new hsGSuperBlitter(bounds, complex, blitter, opaque);
    hsGAutoSuperBlitter guard(super);
    if (clipping) {
        hsGRegion superClip(hsGIRect{bounds.left << 2, bounds.top << 2, bounds.right << 2, bounds.bottom << 2});
        FillPath(scaled.path, &superClip, super, false);
    } else {
        FillPath(scaled.path, nullptr, super, false);
    }
}

void HSScan::AntiFillQuad(const hsGPoint pts[4], hsGRegion* clip, hsGBlitter* blitter, hsGBlitter* opaque) {
    if (!blitter || !opaque) hsGThrowBadState();
    if (clip && clip->IsEmpty()) return;
    hsGRect b;
    b.SetBounds(pts, 4);
    hsGIRect bounds = {floor_px(b.left), floor_px(b.top), ceil_px(b.right), ceil_px(b.bottom)};
    if (IsTooBig(bounds)) {
        FillQuad(pts, clip, opaque, false);
        return;
    }
    bool clipping;
    hsGRegion* complex;
    if (!anti_setup(b, clip, &bounds, &clipping, &complex)) return;
    blitter->BeginBounds(bounds);
    hsGPoint q[4];
    for (int i = 0; i < 4; i++)
        q[i].Set(int32_t(uint32_t(pts[i].x) << 2), int32_t(uint32_t(pts[i].y) << 2));
    hsGSuperBlitter* super = new hsGSuperBlitter(bounds, complex, blitter, opaque);
    hsGAutoSuperBlitter guard(super);
    if (clipping) {
        hsGRegion superClip(hsGIRect{bounds.left << 2, bounds.top << 2, bounds.right << 2, bounds.bottom << 2});
        FillQuad(q, &superClip, super, false);
    } else {
        FillQuad(q, nullptr, super, false);
    }
}
