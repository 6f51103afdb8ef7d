// The least canvas the views draw through until the toolkit's canvas lands: the engine's
// raster device over a caller's bitmap, with the clip and exclusion regions in device pixels.
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/graphics/NqCanvas.h"

NqCanvas::NqCanvas() : fDevice(new hsGRasterDevice()), fAttr(new hsGAttribute(0)) {}

NqCanvas::~NqCanvas() {
    fAttr->Release();
    fDevice->Release();
}

void NqCanvas::setBitmap(const hsGBitmap* bitmap) {
    if (bitmap) {
        fBitmap = *bitmap;
        fHasBitmap = true;
        fDevice->SetBitmap(&fBitmap, false);
    } else {
        fHasBitmap = false;
        fBitmap = hsGBitmap();
        fDevice->SetBitmap(nullptr, false);
    }
    applyClip();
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

bool NqCanvas::isClipEmpty() const {
    hsGIRect b;
    getDeviceClipBounds(&b);
    return b.left >= b.right || b.top >= b.bottom;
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

void NqCanvas::setClipRgn(const hsGRegion* region) {
    fHasClipRgn = region != nullptr;
    if (region)
        fClipRgn = *region;
    else
        fClipRgn.SetEmpty();
    applyClip();
}

void NqCanvas::setExclusionRgn(const hsGRegion* region) {
    fHasExclusion = region != nullptr && !region->IsEmpty();
    if (fHasExclusion)
        fExclusion = *region;
    else
        fExclusion.SetEmpty();
    applyClip();
}

void NqCanvas::applyClip() {
    if (!fHasClipRgn && !fHasExclusion) {
        fDevice->SetDeviceClip(nullptr);
        return;
    }
    hsGRegion base;
    if (fHasClipRgn)
        base = fClipRgn;
    else
        base.SetRect(0, 0, fBitmap.Width(), fBitmap.Height());
    if (fHasExclusion)
        fEffective.Difference(base, fExclusion);
    else
        fEffective = base;
    fDevice->SetDeviceClip(&fEffective);
}

void NqCanvas::drawARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    drawColor(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
}

void NqCanvas::drawColor(uint32_t argb) {
    if (!fHasBitmap) return;
    fAttr->SetColor(hsGColor::FromARGB(argb));
    fDevice->DrawPaint(fAttr);
}

void NqCanvas::drawRect(const NqRect& r, uint32_t argb) {
    if (!fHasBitmap) return;
    fAttr->SetColor(hsGColor::FromARGB(argb));
    fDevice->DrawRect(hsGRect{r.left, r.top, r.right, r.bottom}, fAttr);
}

void NqCanvas::drawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, uint8_t alpha) {
    if (!fHasBitmap) return;
    fAttr->SetColor(hsGColor{uint16_t(alpha * 257), 0, 0, 0});
    fDevice->DrawBitmap(bitmap, x, y, fAttr);
    fAttr->SetColor(hsGColor{0xFFFF, 0, 0, 0});
}

void NqCanvas::eraseTransparent() {
    if (!fHasBitmap) return;
    hsGXferMode* clear = hsGXferMode::Create(hsGXferMode::kClear);
    fAttr->SetXferMode(clear);
    clear->Release();
    fAttr->SetColor(hsGColor{0, 0, 0, 0});
    fDevice->DrawPaint(fAttr);
    fAttr->SetXferMode(nullptr);
}
