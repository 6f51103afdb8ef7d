// The least canvas the views draw through until the toolkit's canvas lands: the engine's
// raster device over a caller's bitmap, with the clip and exclusion regions in device pixels.
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"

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

void NqCanvas::drawText(const char* utf8, int32_t length, hsGFixed x, hsGFixed y,
                        const NqPaint& paint, uint32_t anchor) {
    if (!fHasBitmap || !utf8 || length <= 0) return;
    uint32_t h = anchor & kHAnchorMask, v = anchor & kVAnchorMask;
    if (h == kRightAnchor || h == kHCenterAnchor || v) {
        hsGFixed ascent = 0, descent = 0;
        hsGFixed width = paint.measureText(utf8, length, &ascent, &descent);
        if (h == kRightAnchor) x -= width;
        if (h == kHCenterAnchor) x -= width / 2;
        if (v == kTopAnchor) y -= ascent;
        if (v == kBottomAnchor) y -= descent;
        if (v == kVCenterAnchor) y -= (ascent + descent) / 2;
    }
    hsGAttribute* attr = new hsGAttribute(0);
    paint.toAttribute(attr);
    fDevice->DrawText(length, utf8, x, y, attr);
    attr->Release();
}

bool NqCanvas::drawTextEllipsis(const char* utf8, int32_t length, hsGFixed x, hsGFixed y,
                                hsGFixed width, const NqPaint& paint, uint32_t anchor) {
    if (!utf8 || length <= 0) return false;
    hsGFixed total = paint.measureText(utf8, length, nullptr, nullptr);
    int32_t kept = length;
    bool cut = total > width;
    hsGFixed dots = 0;
    if (cut) {
        dots = paint.measureText("...", 3, nullptr, nullptr);
        // Whole UTF-8 characters are dropped from the end until the rest and "..." fit.
        while (kept > 0) {
            do
                kept--;
            while (kept > 0 && (uint8_t(utf8[kept]) & 0xC0) == 0x80);
            if (paint.measureText(utf8, kept, nullptr, nullptr) + dots <= width) break;
        }
        total = paint.measureText(utf8, kept, nullptr, nullptr) + dots;
    }
    uint32_t h = anchor & kHAnchorMask;
    if (h == kHCenterAnchor) x += (width - total) / 2;
    if (h == kRightAnchor) x += width - total;
    uint32_t v = anchor & kVAnchorMask;
    drawText(utf8, kept, x, y, paint, v);
    if (cut) drawText("...", 3, x + total - dots, y, paint, v);
    return cut;
}

void NqCanvas::drawLinearGradient(const NqRect& r, int32_t direction, uint32_t color0,
                                  uint32_t color1) {
    if (!fHasBitmap || r.isEmpty()) return;
    if (direction < 0 || direction > 3) {
        drawRect(r, color0);
        return;
    }
    bool vertical = direction < 2;
    if (direction == 1 || direction == 3) {
        uint32_t t = color0;
        color0 = color1;
        color1 = t;
    }
    // One band a pixel wide for each step, its colour taken at the band's centre.
    int32_t from = vertical ? r.top : r.left, to = vertical ? r.bottom : r.right;
    int32_t steps = (to - from + 0xFFFF) >> 16;
    for (int32_t i = 0; i < steps; i++) {
        int32_t a = from + (i << 16), b = a + 0x10000 < to ? a + 0x10000 : to;
        int32_t t = steps > 1 ? i * 256 / (steps - 1) : 0;
        uint32_t c = 0;
        for (int32_t shift = 0; shift < 32; shift += 8) {
            int32_t c0 = int32_t(color0 >> shift & 0xFF), c1 = int32_t(color1 >> shift & 0xFF);
            c |= uint32_t(c0 + (c1 - c0) * t / 256) << shift;
        }
        NqRect band = vertical ? NqRect{r.left, a, r.right, b} : NqRect{a, r.top, b, r.bottom};
        drawRect(band, c);
    }
}
