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
    fRuns[0] = fWidth;
    fRuns[fWidth] = 0x7FFF;
    fAlpha[0] = 0;
}

hsGSuperBlitter::~hsGSuperBlitter() {
    if (fDirty) Flush();
    fBlitter->fCoverage = nullptr;
    NqTempFree(fBlock);
    fBlitter->Release();
    fOpaque->Release();
}

// Makes x (0..width) the start of a run.
void hsGSuperBlitter::Split(int32_t x) {
    if (x >= fWidth) return;
    int32_t i = fHint <= x ? fHint : 0;
    for (;;) {
        int32_t n = fRuns[i];
        if (i == x) break;
        if (i + n > x) {
            fRuns[x] = i + n - x;
            fAlpha[x] = fAlpha[i];
            fRuns[i] = x - i;
            break;
        }
        i += n;
    }
    fHint = x;
}

// Adds value to every pixel of [from, to), which are run starts.
void hsGSuperBlitter::Add(int32_t from, int32_t to, int32_t value) {
    for (int32_t i = from; i < to; i += fRuns[i])
        fAlpha[i] = uint8_t(fAlpha[i] + value);
}

void hsGSuperBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    int32_t row = y >> 2;
    if (row < fPixBounds.top || row >= fPixBounds.bottom) return;
    if (row != fCurrentRow) {
        if (fDirty) Flush();
        fCurrentRow = row;
    }
    if (y != fLastSuperY) {
        fLastSuperY = y;
        fHint = 0;
    }
    int32_t start = x - fSuperLeft, end = start + width;
    if (start < 0) start = 0;
    if (end > fWidth << 2) end = fWidth << 2;
    if (start >= end) return;
    int32_t first = (y - fSuperTop) % 4 == 0 ? 1 : 0;
    int32_t s = start >> 2, e = end >> 2, n = e - s;
    int32_t endFrac = (end & 3) * 16;
    if (n == 0) {
        Split(s);
        Split(s + 1);
        Add(s, s + 1, ((end & 3) - (start & 3)) * 16 - first);
    } else {
        Split(s);
        Split(s + 1);
        Add(s, s + 1, 64 - 16 * (start & 3) - first);
        if (n > 1) {
            Split(e);
            Add(s + 1, e, 64 - first);
        }
        if (endFrac) {
            Split(e);
            Split(e + 1);
            Add(e, e + 1, endFrac);
        }
    }
    fDirty = true;
}

void hsGSuperBlitter::Flush() {
    if (!fDirty) return;
    if (!fClip) {
        fBlitter->BlitAntiH(fCurrentRow, fPixBounds.left, fRuns, fAlpha, fOpaque);
    } else {
        for (int32_t i = 0; i < fWidth; i += fRuns[i])
            memset(fAlpha + i, fAlpha[i], size_t(fRuns[i]));
        int32_t left = fPixBounds.left;
        hsGRegionRowSpans(*fClip, fCurrentRow, left, fPixBounds.right, [&](int32_t l, int32_t r) {
            fBlitter->fCoverage = fAlpha + (l - left);
            fBlitter->BlitH(fCurrentRow, l, r - l);
        });
        fBlitter->fCoverage = nullptr;
    }
    fAlpha[0] = 0;
    fRuns[0] = fWidth;
    fHint = 0;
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
    path.ComputeBounds(&b, false);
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
