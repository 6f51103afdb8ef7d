// The raster device: targets, validation of clip and matrix, layers, erasing and the drawing
// hand-off.
#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"

#include <cstring>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/impulse/hsGSpriteBlitter.h"
#include "browser/framework/memory/nq_heap.h"

hsGRasterDevice::hsGRasterDevice() : hsGDevice(1) {
    fMatrix.Reset();
    fDraw.fBitmap = &fBitmap;
    fDraw.fMatrix = &fMatrix;
    fDraw.fClip = &fPixelClip;
    fDraw.fKeptStrike = &fKeptStrike;
}

hsGRasterDevice::hsGRasterDevice(const hsGBitmap& bitmap) : hsGRasterDevice() {
    SetBitmap(&bitmap, true);
}

hsGRasterDevice::hsGRasterDevice(int32_t width, int32_t height, uint8_t config) : hsGRasterDevice() {
    AllocBitmap(width, height, config, nullptr);
}

hsGRasterDevice::~hsGRasterDevice() {
    hsGRefClear(&fDraw.fBounder);
    while (fLayers) {
        hsGLayer* l = fLayers;
        fLayers = l->next;
        FreeLayer(l);
    }
    FreePixels();
}

void hsGRasterDevice::FreePixels() {
    if (fOwnsPixels && fBitmap.Pixels()) NqFree(fBitmap.Pixels());
    if (fOwnsPixels) fBitmap.SetPixels(nullptr);
    fOwnsPixels = false;
}

void hsGRasterDevice::FreeLayer(hsGLayer* l) {
    hsGRefClear(&l->attr);
    if (l->pixels) NqFree(l->pixels);
    delete l;
}

void hsGRasterDevice::SetBitmap(const hsGBitmap* bitmap, bool allocate) {
    FreePixels();
    if (!bitmap) {
        fBitmap.SetColorTable(nullptr);
        fBitmap.SetConfigAndSize(hsGBitmap::kConfigNone, 0, 0);
        fBitmap.SetPixels(nullptr);
        clipMoved();
        return;
    }
    if (bitmap->Width() != fBitmap.Width() || bitmap->Height() != fBitmap.Height()) clipMoved();
    fBitmap = *bitmap;
    if (allocate && !fBitmap.Pixels() && fBitmap.ByteSize() > 0) {
        fBitmap.SetPixels(NqMallocEx(int32_t(fBitmap.ByteSize()), kNqMemSeverityFatal));
        fOwnsPixels = true;
    }
}

void hsGRasterDevice::SetPixels(void* pixels) {
    FreePixels();
    fBitmap.SetPixels(pixels);
}

void hsGRasterDevice::GetBitmap(hsGBitmap* out, bool giveUp) {
    *out = fBitmap;
    if (giveUp) fOwnsPixels = false;
}

void hsGRasterDevice::AllocBitmap(const hsGIRect& r, uint8_t config, hsGColorTable* table) {
    hsGBitmap b(config);
    b.SetConfigAndSize(config, r.Width(), r.Height());
    if (config == hsGBitmap::kConfigIndex8) {
        if (table) {
            b.SetColorTable(table);
        } else {
            hsGColorTable* t = new hsGColorTable();
            t->SetDefaultColors();
            b.SetColorTable(t);
            t->Release();
        }
    }
    SetOrigin(r.left, r.top);
    SetBitmap(&b, true);
}

void hsGRasterDevice::AllocBitmap(int32_t width, int32_t height, uint8_t config, hsGColorTable* table) {
    AllocBitmap(hsGIRect{0, 0, width, height}, config, table);
}

uint8_t hsGRasterDevice::GetDeviceBounds(hsGIRect* out) const {
    out->Set(fOriginX, fOriginY, fOriginX + fBitmap.Width(), fOriginY + fBitmap.Height());
    return fBitmap.GetConfig();
}

void hsGRasterDevice::SetBounder(hsGBounder* bounder) {
    hsGRefAssign(&fDraw.fBounder, bounder);
}

void hsGRasterDevice::SetOrigin(int32_t x, int32_t y) {
    if (x == fOriginX && y == fOriginY) return;
    fOriginX = x;
    fOriginY = y;
    fMatrixStale = true;
    // The clip records move with the drawing.
    clipMoved();
}

void hsGRasterDevice::SetDeviceClip(hsGRegion* region) {
    if (!fOutsideClip && !region) return;
    fOutsideClip = fActiveClip = region;
    fClipUnion.SetEmpty();
    outsideClipChanged();
}

void hsGRasterDevice::AddDeviceClip(const hsGRegion& region) {
    if (!fOutsideClip) return;
    fClipUnion.Union(*fOutsideClip, region);
    fActiveClip = &fClipUnion;
    outsideClipChanged();
}

void hsGRasterDevice::ResetDeviceClip() {
    if (fActiveClip == fOutsideClip) return;
    fActiveClip = fOutsideClip;
    fClipUnion.SetEmpty();
    outsideClipChanged();
}

void hsGRasterDevice::Validate() {
    ValidateClip();
    if (fMatrixStale) {
        GetTotalMatrix(&fMatrix);
        fMatrixStale = false;
    }
}

void hsGRasterDevice::ValidateClip() {
    if (fClipStale) {
        // The clip records live where the state matrices map to; the pixels of the target lie
        // at origin + layer offset there. Every state's rectangle and the target's cut one
        // rectangle, which cuts the outside clip once; the paths cut what is left.
        int32_t ox = fOriginX + fLayerX, oy = fOriginY + fLayerY;
        if (fBoxStale) {
            const hsGBitmap& t = *fDraw.fBitmap;
            hsGIRect b = {ox, oy, ox + t.Width(), oy + t.Height()};
            bool p = false;
            for (const hsGDeviceState* s = fTop; s && !b.IsEmpty(); s = s->previous) {
                if (s->HasClipRect() && !b.Intersect(hsGIRect{s->clipLeft, s->clipTop, s->clipRight, s->clipBottom}))
                    b.Set(0, 0, 0, 0);
                p = p || s->clipPaths;
            }
            fBox = b;
            fBoxPaths = p;
            fBoxStale = false;
        }
        hsGIRect box = fBox;
        bool paths = fBoxPaths;
        if (!fActiveClip || box.IsEmpty()) {
            fPixelClip.SetRect(box);
        } else if (fOriginX == 0 && fOriginY == 0) {
            fPixelClip.Intersect(*fActiveClip, box);
        } else {
            hsGRegion moved;
            fActiveClip->Offset(fOriginX, fOriginY, &moved);
            fPixelClip.Intersect(moved, box);
        }
        for (const hsGDeviceState* s = fTop; paths && s && !fPixelClip.IsEmpty(); s = s->previous)
            for (const hsGClipPathNode* n = s->clipPaths; n; n = n->next)
                fPixelClip.SetPath(n->path, true);
        if (ox != 0 || oy != 0) fPixelClip.Offset(-ox, -oy);
        fClipStale = false;
    }
}

hsGRegion* hsGRasterDevice::GetClip() {
    ValidateClip();
    return &fPixelClip;
}

bool hsGRasterDevice::MissesClip(hsGFixed x, hsGFixed y, hsGFixed w, hsGFixed h) {
    const hsGMatrix& m = fTop->matrix;
    if (m.ComputeType() > hsGMatrix::kTranslate_Type) return false;
    if (!fClipStale && fPixelClip.IsEmpty()) return true;
    // Rounded as a clip rectangle of the state is, then moved to the target's pixels.
    auto round = [](hsGFixed v) { return hsGClampCoord((int64_t(v) + 0x8000) >> 16); };
    hsGFixed left = hsGAdd(m.fMat[hsGMatrix::kTransX], x), top = hsGAdd(m.fMat[hsGMatrix::kTransY], y);
    int32_t l = round(left), t = round(top), r = round(hsGAdd(left, w)), b = round(hsGAdd(top, h));
    if (l >= r || t >= b) return true;
    int32_t ox = fOriginX + fLayerX, oy = fOriginY + fLayerY;
    hsGIRect box = {l - ox, t - oy, r - ox, b - oy};
    if (fClipStale && !fBoxStale) {
        // The pixel clip to be built lies within the states' box and the outside clip's bounds:
        // a rectangle away from either misses it without building it.
        hsGIRect inBox = {l, t, r, b};
        if (!inBox.Intersect(fBox)) return true;
        if (fActiveClip) {
            const hsGIRect& c = fActiveClip->Bounds();
            hsGIRect outside = box;
            if (fActiveClip->IsEmpty() ||
                !outside.Intersect(hsGIRect{c.left + fOriginX - ox, c.top + fOriginY - oy,
                                            c.right + fOriginX - ox, c.bottom + fOriginY - oy}))
                return true;
        }
    }
    ValidateClip();
    if (fPixelClip.IsEmpty()) return true;
    return !box.Intersect(fPixelClip.Bounds());
}

hsGMatrix* hsGRasterDevice::GetTotalMatrix(hsGMatrix* out) {
    if (!out) return out;
    *out = fTop->matrix;
    out->PostTranslate(-int32_t(uint32_t(fOriginX + fLayerX) << 16), -int32_t(uint32_t(fOriginY + fLayerY) << 16));
    return out;
}

void hsGRasterDevice::ClipRect(const hsGRect& r) {
    // A rectangle in a state without a path, under a plain matrix, cuts the pixel clip (built
    // first when stale); anything else builds it again when next used.
    hsGDeviceState* s = fTop;
    bool incremental = !s->clipPaths && s->matrix.ComputeType() < hsGMatrix::kAffine_Type;
    if (!incremental) {
        cutsLater();
        hsGDevice::ClipRect(r);
        clipChanged();
        return;
    }
    ValidateClip();
    bool first = !s->HasClipRect();
    ClipSnap* mine = fSnapCount > 0 && fSnaps[fSnapCount - 1].depth == GetSaveCount()
                         ? &fSnaps[fSnapCount - 1]
                         : nullptr;
    hsGIRect box = fBox;
    hsGDevice::ClipRect(r);
    hsGIRect cut = {s->clipLeft, s->clipTop, s->clipRight, s->clipBottom};
    // A rectangle that holds the box cuts nothing, now or when the outside clip changes: its
    // state's restore has nothing to put back.
    bool cuts = !box.IsEmpty() && !cut.Contains(box);
    if (!cuts) {
        if (first && GetSaveCount() > 0 && fSnapCount < kClipSnaps) {
            ClipSnap& snap = fSnaps[fSnapCount++];
            snap.depth = GetSaveCount();
            snap.cut = false;
            snap.box = box;
            snap.boxPaths = fBoxPaths;
        }
        return;
    }
    // The clip of the states below, as it is until this state cuts it.
    ClipSnap* snap = nullptr;
    if (first && GetSaveCount() > 0 && fSnapCount < kClipSnaps) {
        snap = &fSnaps[fSnapCount++];
        snap->depth = GetSaveCount();
    } else if (mine && !mine->cut) {
        snap = mine;
    }
    if (snap) {
        snap->cut = true;
        snap->clip = fPixelClip;
        snap->box = box;
        snap->boxPaths = fBoxPaths;
        snap->clipValid = true;
    }
    int32_t ox = fOriginX + fLayerX, oy = fOriginY + fLayerY;
    // The state's rectangle lies inside the one it had: the box is cut as a new walk would cut it.
    if (!fBox.IsEmpty() && !fBox.Intersect(cut)) fBox.Set(0, 0, 0, 0);
    // A pixel clip inside the rectangle (or none at all) stays as it is.
    hsGIRect px = {cut.left - ox, cut.top - oy, cut.right - ox, cut.bottom - oy};
    if (!fPixelClip.IsEmpty() && !px.Contains(fPixelClip.Bounds()))
        fPixelClip.Intersect(fPixelClip, px);
}

void hsGRasterDevice::cutsLater() {
    // The state cuts the clip after all, where it is not worked out step by step: its restore
    // builds the clip of the states below again from their box.
    if (fSnapCount == 0) return;
    ClipSnap& snap = fSnaps[fSnapCount - 1];
    if (snap.depth != GetSaveCount() || snap.cut) return;
    snap.cut = true;
    snap.clipValid = false;
}

void hsGRasterDevice::ClipPath(const hsPath& path) {
    cutsLater();
    hsGDevice::ClipPath(path);
    clipChanged();
}

void hsGRasterDevice::Concat(const hsGMatrix& m) {
    hsGDevice::Concat(m);
    fMatrixStale = true;
}

bool hsGRasterDevice::GetLocalClipBounds(hsGRect* out) {
    if (!out) hsGThrowBadState();
    Validate();
    if (fPixelClip.IsEmpty()) return false;
    const hsGIRect& b = fPixelClip.Bounds();
    hsGRect r = {int32_t(uint32_t(b.left) << 16), int32_t(uint32_t(b.top) << 16), int32_t(uint32_t(b.right) << 16),
                 int32_t(uint32_t(b.bottom) << 16)};
    return InverseMapRect(r, out);
}

bool hsGRasterDevice::IntersectLocalClip(hsGRect* r) {
    hsGRect local;
    if (!GetLocalClipBounds(&local)) return false;
    if (r->left >= local.right || r->right <= local.left || r->top >= local.bottom || r->bottom <= local.top)
        return false;
    if (r->left < local.left) r->left = local.left;
    if (r->top < local.top) r->top = local.top;
    if (r->right > local.right) r->right = local.right;
    if (r->bottom > local.bottom) r->bottom = local.bottom;
    return true;
}

void hsGRasterDevice::SaveLayer(const hsGRect* bounds, hsGAttribute* attr) {
    Validate();
    hsGIRect clipBounds = fPixelClip.IsEmpty() ? hsGIRect{0, 0, 0, 0} : fPixelClip.Bounds();
    hsGIRect b = clipBounds;
    if (bounds) {
        hsGRect m;
        fMatrix.MapRect(*bounds, &m);
        b = hsGRoundOut(m);
        hsGIRect cut = b;
        if (cut.Intersect(clipBounds)) b = cut;
    }
    NQ_TRY(frame) {
        hsGLayer* l = new hsGLayer();
        int64_t bytes = int64_t(b.Width()) * b.Height() * 4;
        if (b.IsEmpty() || bytes > INT32_MAX) b.Set(b.left, b.top, b.left, b.top);
        l->bitmap.SetConfigAndSize(hsGBitmap::kConfigARGB32, b.Width(), b.Height());
        if (!b.IsEmpty()) {
            l->pixels = NqMallocEx(int32_t(bytes), 3);
            if (!l->pixels) {
                delete l;
                NqThrow(kNqExceptionType, kNqErrOutOfMemory);
            }
            memset(l->pixels, 0, size_t(bytes));
            l->bitmap.SetPixels(l->pixels);
        }
        hsGRefAssign(&l->attr, attr);
        l->state = fTop;
        l->x = b.left;
        l->y = b.top;
        l->next = fLayers;
        fLayers = l;
        fLayerX += b.left;
        fLayerY += b.top;
        fDraw.fBitmap = &l->bitmap;
        clipMoved();
        fMatrixStale = true;
    }
    NQ_CATCH(frame) {}
    NQ_END_TRY
    hsGDevice::Save();
}

void hsGRasterDevice::Restore() {
    if (GetSaveCount() == 0) hsGThrowBadState();
    fMatrixStale = true;
    if (fSnapCount > 0 && fSnaps[fSnapCount - 1].depth == GetSaveCount()) {
        // The clip of the states below comes back whatever this state cut from it (built again
        // from its box when the outside clip changed since).
        ClipSnap& snap = fSnaps[--fSnapCount];
        if (snap.cut) {
            fBox = snap.box;
            fBoxPaths = snap.boxPaths;
            fBoxStale = false;
            if (!snap.clipValid) {
                fClipStale = true;
            } else if (snap.clip.RunCount() <= hsGRegion::kRectRunCount) {
                fPixelClip = snap.clip;
                fClipStale = false;
            } else {
                fPixelClip.Swap(snap.clip);
                fClipStale = false;
            }
        }
        // A state whose rectangles cut nothing leaves the clip, and what is stale of it, as it is.
    } else if (fTop->clipPaths || fTop->HasClipRect()) {
        clipChanged();
    }
    hsGDevice::Restore();
    if (fLayers && fLayers->state == fTop) {
        hsGLayer* l = fLayers;
        fLayers = l->next;
        CloseLayer(l);
    }
}

void hsGRasterDevice::CloseLayer(hsGLayer* l) {
    fDraw.fBitmap = fLayers ? &fLayers->bitmap : &fBitmap;
    fLayerX -= l->x;
    fLayerY -= l->y;
    clipMoved();
    fMatrixStale = true;
    hsGLayer* volatile layer = l;
    NQ_TRY(frame) {
        if (l->pixels) {
            Validate();
            hsGAttribute* a = l->attr;
            hsGColor opaque = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
            // The layer's alpha is the global opacity of the composite.
            if (a) opaque.a = a->GetColor().a;
            hsGSpriteBlitter::DrawSprite(*fDraw.fBitmap, l->bitmap, l->x, l->y, &opaque, a ? a->GetXferMode() : nullptr,
                                         &fPixelClip, nullptr);
        }
    }
    NQ_CATCH(frame) {
        FreeLayer(layer);
        NqThrow(frame.fType, frame.fValue);
    }
    NQ_END_TRY
    FreeLayer(l);
}

void hsGRasterDevice::EraseColor(const hsGColor& colour, bool clipped) {
    if (clipped) Validate();
    fDraw.EraseColor(colour, clipped);
}

void hsGRasterDevice::Erase(bool clipped) {
    EraseColor(hsGColor{0, 0, 0, 0}, clipped);
}

void hsGRasterDevice::Erase(uint16_t r, uint16_t g, uint16_t b) {
    EraseColor(hsGColor{0xFFFF, r, g, b}, false);
}

void hsGRasterDevice::Erase(uint16_t a, uint16_t r, uint16_t g, uint16_t b) {
    EraseColor(hsGColor{a, r, g, b}, false);
}

void hsGRasterDevice::Scroll(const hsGIRect& r, int32_t dx, int32_t dy, hsGRegion* repaint) {
    Validate();
    fDraw.Scroll(r, dx, dy, repaint);
}

void hsGRasterDevice::OnDrawPaint(hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawPaint();
}

void hsGRasterDevice::OnDrawLine(const hsGPoint& p0, const hsGPoint& p1, hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawLine(p0, p1);
}

void hsGRasterDevice::OnDrawRect(const hsGRect& r, hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawRect(r);
}

void hsGRasterDevice::OnDrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[],
                                  hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawRects(count, rects, colours);
}

void hsGRasterDevice::OnDrawPath(const hsPath& path, hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawPath(path);
}

void hsGRasterDevice::OnDrawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawBitmap(bitmap, x, y);
}

void hsGRasterDevice::OnDrawText(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y, hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawText(byteLength, text, x, y);
}

void hsGRasterDevice::OnDrawPosText(int32_t byteLength, const void* text, const hsGPoint positions[],
                                    const hsGPoint rotations[], hsGAttribute* attr) {
    Validate();
    fDraw.fAttr = attr;
    fDraw.DrawPosText(byteLength, text, positions, rotations);
}
