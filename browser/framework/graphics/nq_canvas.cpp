// The canvas's target, state, matrix and clip calls, forwarded to its raster device.
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"

void nq_canvas_Start() {}

void nq_canvas_Stop() {
    hsGGlyphCache::Shutdown();
}

void NqCanvas_Start() {
    nq_canvas_Start();
}

// The glyph strikes go before the heap they live on.
void NqCanvas_Stop() {
    nq_canvas_Stop();
}

NqCanvas::NqCanvas() : fDevice(new hsGRasterDevice()), fAttr(new hsGAttribute(0)) {}

NqCanvas::NqCanvas(const NqBitmap* bitmap) : NqCanvas() {
    setBitmap(bitmap);
}

NqCanvas::NqCanvas(const RawDraw& rd) : NqCanvas() {
    NQ_ASSERT_MSG(rd.fBitmap, "rd.fPixels");
    NQ_ASSERT_MSG(rd.fMatrix, "rd.fMatrix");
    if (rd.fBitmap) setBitmap(rd.fBitmap);
    if (rd.fMatrix) fDevice->Concat(*rd.fMatrix);
    if (rd.fClip) setClipRgn(rd.fClip);
}

NqCanvas::~NqCanvas() {
    if (fTextBlitter) fTextBlitter->Release();
    fAttr->Release();
    fDevice->Release();
}

void NqCanvas::syncEngineBitmap() {
    fBitmap.toEngine(fEngineBitmap);
    fHasBitmap = fBitmap.getConfig() != NqBitmap::kNoConfig;
    fDevice->SetBitmap(fHasBitmap ? &fEngineBitmap : nullptr, false);
    applyClip();
}

void NqCanvas::setBitmap(const hsGBitmap* bitmap) {
    if (!bitmap) {
        setBitmap(static_cast<const NqBitmap*>(nullptr));
        return;
    }
    fBitmap = NqBitmap(*bitmap);
    // The engine record's own configuration stays (the toolkit bitmap knows fewer of them).
    fEngineBitmap = *bitmap;
    fHasBitmap = true;
    fDevice->SetBitmap(&fEngineBitmap, false);
    applyClip();
}

void NqCanvas::setBitmap(const NqBitmap* bitmap) {
    if (bitmap) {
        fBitmap = *bitmap;
    } else {
        fBitmap.setPixels(nullptr);
        fBitmap.setConfig(NqBitmap::kNoConfig, 0, 0);
    }
    syncEngineBitmap();
}

bool NqCanvas::allocBitmap(const NqRect& r, uint8_t config, int32_t severity) {
    NqBitmap b;
    b.setConfig(config, r.right - r.left, r.bottom - r.top);
    if (b.getConfig() == NqBitmap::kNoConfig || !b.allocPixels(severity)) return false;
    fDevice->SetOrigin(r.left, r.top);
    setBitmap(&b);
    return true;
}

void NqCanvas::setOrigin(int32_t x, int32_t y) {
    fDevice->SetOrigin(x, y);
}

void NqCanvas::getOrigin(int16_t* x, int16_t* y) const {
    int32_t ox, oy;
    fDevice->GetOrigin(&ox, &oy);
    if (x) *x = int16_t(ox);
    if (y) *y = int16_t(oy);
}

hsGRasterDevice* NqCanvas::prepareDevice() {
    void* pixels = fBitmap.lockPixels();
    fEngineBitmap.SetPixels(pixels);
    fDevice->SetPixels(pixels);
    return fDevice;
}

void NqCanvas::unlockBitmap() {
    fBitmap.unlockPixels();
}

int32_t NqCanvas::save() {
    int32_t n = fDevice->GetSaveCount();
    fDevice->Save();
    return n;
}

void NqCanvas::restore() {
    fDevice->Restore();
}

void NqCanvas::restoreToCount(int32_t count) {
    fDevice->RestoreToCount(count);
}

int32_t NqCanvas::getSaveCount() const {
    return fDevice->GetSaveCount();
}

void NqCanvas::translate(hsGFixed dx, hsGFixed dy) {
    fDevice->Translate(dx, dy);
}

void NqCanvas::scale(hsGFixed sx, hsGFixed sy) {
    fDevice->Scale(sx, sy, 0, 0);
}

void NqCanvas::scale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py) {
    fDevice->Scale(sx, sy, px, py);
}

void NqCanvas::rotate(hsGFixed degrees, hsGFixed px, hsGFixed py) {
    fDevice->Rotate(degrees, px, py);
}

void NqCanvas::reflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1) {
    hsGMatrix m;
    m.SetReflect(x0, y0, x1, y1);
    fDevice->Concat(m);
}

void NqCanvas::concat(const hsGMatrix& matrix) {
    fDevice->Concat(matrix);
}

void NqCanvas::getTotalMatrix(hsGMatrix* out) const {
    fDevice->GetTotalMatrix(out);
}

bool NqCanvas::clipRect(const NqRect& r) {
    fDevice->ClipRect(hsGRect{r.left, r.top, r.right, r.bottom});
    return !isClipEmpty();
}

bool NqCanvas::clipPath(const hsPath& path) {
    fDevice->ClipPath(path);
    return !isClipEmpty();
}

bool NqCanvas::clipPath(const NqPath& path) {
    if (path.path()) return clipPath(*path.path());
    hsPath empty;
    return clipPath(empty);
}

bool NqCanvas::isClipEmpty() const {
    if (!fHasBitmap) return true;
    // Under a translation the device's pixel clip answers directly.
    const hsGRegion* clip = fDevice->GetClip();
    if (!clip || clip->IsEmpty()) return true;
    if (fDevice->TopState()->matrix.ComputeType() <= hsGMatrix::kTranslate_Type) return false;
    hsGIRect b;
    getDeviceClipBounds(&b);
    return b.left >= b.right || b.top >= b.bottom;
}

bool NqCanvas::quickReject(hsGFixed x, hsGFixed y, hsGFixed w, hsGFixed h) const {
    return !fHasBitmap || fDevice->MissesClip(x, y, w, h);
}

void NqCanvas::getDeviceClipBounds(hsGIRect* out) const {
    hsGRect local;
    *out = hsGIRect{0, 0, 0, 0};
    if (!fHasBitmap || !fDevice->GetLocalClipBounds(&local)) return;
    hsGRect dev;
    if (!fDevice->MapRect(local, &dev)) return;
    // The local bounds came from whole pixels: round to the nearest to undo the mapping.
    *out = hsGIRect{(dev.left + 0x8000) >> 16, (dev.top + 0x8000) >> 16, (dev.right + 0x8000) >> 16,
                    (dev.bottom + 0x8000) >> 16};
}

bool NqCanvas::getClipBounds(NqRect* out) const {
    hsGRect local = {0, 0, 0, 0};
    bool ok = fHasBitmap && fDevice->GetLocalClipBounds(&local);
    if (out) out->set(local.left, local.top, local.right, local.bottom);
    return ok && local.left < local.right && local.top < local.bottom;
}

bool NqCanvas::intersectLocalClip(NqRect* r) const {
    hsGRect h = {r->left, r->top, r->right, r->bottom};
    bool ok = fDevice->IntersectLocalClip(&h);
    r->set(h.left, h.top, h.right, h.bottom);
    return ok;
}

const hsGRegion* NqCanvas::getClip() const {
    return fDevice->GetClip();
}

int32_t NqCanvas::getClipRects(int32_t out[]) const {
    const hsGRegion* clip = getClip();
    if (!clip || clip->IsEmpty()) return 0;
    hsGRegion::RectIter it(*clip);
    int32_t n = 0;
    hsGIRect r;
    while (it.Next(&r)) {
        if (out) {
            out[4 * n] = r.left;
            out[4 * n + 1] = r.top;
            out[4 * n + 2] = r.right;
            out[4 * n + 3] = r.bottom;
        }
        n++;
    }
    return n;
}

void NqCanvas::setClipRgn(const hsGRegion* region) {
    fHasClipRgn = region != nullptr;
    if (region)
        fClipRgn = *region;
    else
        fClipRgn.SetEmpty();
    applyClip();
}

void NqCanvas::addDeviceClip(const hsGRegion& region) {
    if (!fHasClipRgn) {
        setClipRgn(&region);
        return;
    }
    hsGRegion joined;
    joined.Union(fClipRgn, region);
    setClipRgn(&joined);
}

void NqCanvas::setExclusionRgn(const hsGRegion* region) {
    bool has = region != nullptr && !region->IsEmpty();
    // The exclusion already in force leaves the device's clip, and what it has worked out from
    // it, as they are.
    if (has == fHasExclusion && (!has || fExclusion == *region)) return;
    fHasExclusion = has;
    if (fHasExclusion)
        fExclusion = *region;
    else
        fExclusion.SetEmpty();
    applyClip();
}

void NqCanvas::setClipRgns(const hsGRegion* clip, const hsGRegion* exclusion) {
    fHasClipRgn = clip != nullptr;
    if (clip)
        fClipRgn = *clip;
    else
        fClipRgn.SetEmpty();
    fHasExclusion = exclusion != nullptr && !exclusion->IsEmpty();
    if (fHasExclusion)
        fExclusion = *exclusion;
    else
        fExclusion.SetEmpty();
    applyClip();
}

void NqCanvas::applyClip() {
    if (!fHasClipRgn && !fHasExclusion) {
        fDevice->SetDeviceClip(nullptr);
        return;
    }
    // An exclusion that covers the whole clip region leaves nothing, which the device clips to
    // already when it clips to nothing: the exclusions of a view walk cover the area until the
    // opaque view that draws it is reached.
    if (fHasClipRgn && fHasExclusion && fDevice->GetActiveDeviceClip() == &fEffective &&
        fEffective.IsEmpty() && fExclusion.Contains(fClipRgn.Bounds()))
        return;
    // The clip region is read in place; only without one is the target's rectangle made.
    hsGRegion whole;
    if (!fHasClipRgn) whole.SetRect(0, 0, fEngineBitmap.Width(), fEngineBitmap.Height());
    const hsGRegion& base = fHasClipRgn ? fClipRgn : whole;
    // An effective clip that comes out as the one the device already clips to (nothing, or the
    // same rectangle) leaves the device, and what it has worked out from it, as they are: the
    // exclusions of a view walk mostly change nothing inside the area drawn.
    bool current = fDevice->GetActiveDeviceClip() == &fEffective;
    bool wasEmpty = fEffective.IsEmpty(), wasRect = fEffective.IsRect();
    hsGIRect was = fEffective.Bounds();
    if (fHasExclusion)
        fEffective.Difference(base, fExclusion);
    else
        fEffective = base;
    if (current && (wasEmpty ? fEffective.IsEmpty()
                             : wasRect && fEffective.IsRect() && fEffective.Bounds() == was))
        return;
    fDevice->SetDeviceClip(&fEffective);
}
