// The device base: the state stack, clip records and the drawing entry points.
#include "browser/framework/agl/impulse/device/hsGDevice.h"

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGIRect.h"

void hsGDeviceState::FreeClipPaths() {
    while (clipPaths) {
        hsGClipPathNode* n = clipPaths;
        clipPaths = n->next;
        delete n;
    }
}

hsGDevice::hsGDevice(int32_t kind) : fKind(kind) {
    fTop = &fStates[0];
    fTop->matrix.Reset();
}

hsGDevice::~hsGDevice() {
    hsGDeviceState* s = fTop;
    while (s) {
        hsGDeviceState* prev = s->previous;
        if (s->onHeap) {
            s->FreeClipPaths();
            delete s;
        }
        s = prev;
    }
    for (auto& st : fStates)
        st.FreeClipPaths();
}

void hsGDevice::Save() {
    hsGDeviceState* s;
    if (!fTop->onHeap && fTop < &fStates[kInlineStates - 1]) {
        s = fTop + 1;
    } else {
        s = new hsGDeviceState();
        s->onHeap = true;
    }
    s->previous = fTop;
    s->matrix = fTop->matrix;
    s->clipRight = hsGDeviceState::kNoClipRect;
    s->clipLeft = s->clipTop = s->clipBottom = 0;
    s->clipPaths = nullptr;
    fTop = s;
    fSaveCount++;
}

void hsGDevice::SaveLayer(const hsGRect*, hsGAttribute*) {
    hsGDevice::Save();
}

void hsGDevice::Restore() {
    if (fSaveCount == 0 || !fTop->previous) hsGThrowBadState();
    hsGDeviceState* old = fTop;
    fTop = old->previous;
    fSaveCount--;
    old->FreeClipPaths();
    old->previous = nullptr;
    if (old->onHeap) delete old;
}

void hsGDevice::RestoreToCount(int32_t n) {
    if (fSaveCount < n) hsGThrowBadState();
    while (fSaveCount > n)
        Restore();
}

void hsGDevice::ReplayInto(hsGDevice* other, uint32_t) {
    other->Save();
    for (const hsGDeviceState* s = fTop; s; s = s->previous) {
        if (s->HasClipRect()) {
            hsGRect r = {int32_t(uint32_t(int32_t(s->clipLeft)) << 16), int32_t(uint32_t(int32_t(s->clipTop)) << 16),
                         int32_t(uint32_t(int32_t(s->clipRight)) << 16), int32_t(uint32_t(int32_t(s->clipBottom)) << 16)};
            other->ClipRect(r);
        }
        for (const hsGClipPathNode* n = s->clipPaths; n; n = n->next)
            other->ClipPath(n->path);
    }
    other->Concat(fTop->matrix);
}

namespace {
int16_t round16(hsGFixed v) {
    return int16_t(hsGClampCoord((int64_t(v) + 0x8000) >> 16));
}
} // namespace

void hsGDevice::ClipRect(const hsGRect& r) {
    if (fTop->matrix.ComputeType() >= hsGMatrix::kAffine_Type) {
        NQ_TRY(frame) {
            hsPathTemp p;
            p.path.AddRect(r);
            hsGDevice::ClipPath(p.path);
        }
        NQ_CATCH(frame) {}
        NQ_END_TRY
        return;
    }
    hsGRect m;
    fTop->matrix.MapRect(r, &m);
    int16_t l = round16(m.left), t = round16(m.top), rr = round16(m.right), b = round16(m.bottom);
    hsGDeviceState* s = fTop;
    if (!s->HasClipRect()) {
        // An inside-out rectangle clips everything away.
        if (l >= rr || t >= b) l = t = rr = b = 0;
    } else {
        hsGIRect cur = {s->clipLeft, s->clipTop, s->clipRight, s->clipBottom};
        hsGIRect add = {l, t, rr, b};
        if (!add.IsEmpty() && cur.Intersect(add)) {
            l = int16_t(cur.left);
            t = int16_t(cur.top);
            rr = int16_t(cur.right);
            b = int16_t(cur.bottom);
        } else {
            // No overlap: nothing may be drawn in this state any more.
            l = t = rr = b = 0;
        }
    }
    s->clipLeft = l;
    s->clipTop = t;
    s->clipRight = rr;
    s->clipBottom = b;
}

void hsGDevice::ClipPath(const hsPath& path) {
    hsGClipPathNode* volatile node = nullptr;
    NQ_TRY(frame) {
        node = new hsGClipPathNode();
        node->path = path;
        node->path.Transform(&fTop->matrix);
        bool dup = false;
        for (hsGClipPathNode* n = fTop->clipPaths; n; n = n->next)
            if (n->path == node->path) dup = true;
        if (dup) {
            delete node;
        } else {
            node->next = fTop->clipPaths;
            fTop->clipPaths = node;
        }
        node = nullptr;
    }
    NQ_CATCH(frame) {
        if (node) delete node;
    }
    NQ_END_TRY
}

void hsGDevice::Concat(const hsGMatrix& m) {
    hsGMatrix& t = fTop->matrix;
    // After or before a matrix that moves nothing (a view at the origin, the first view's
    // offset) the product is the other one, as the full product gives it.
    if (t.ComputeType() == hsGMatrix::kIdentity_Type) {
        t = m;
        return;
    }
    if (m.ComputeType() == hsGMatrix::kIdentity_Type) return;
    // A translation after a matrix without skew or scale moves its offsets only; the sums
    // are those of the full product, whose other terms come out unchanged.
    if (m.ComputeType() == hsGMatrix::kTranslate_Type && t.ComputeType() == hsGMatrix::kTranslate_Type &&
        m.fMat[hsGMatrix::kPersp0] == 0 && m.fMat[hsGMatrix::kPersp1] == 0 &&
        m.fMat[hsGMatrix::kPersp2] == kFractOne) {
        t.fMat[hsGMatrix::kTransX] = hsGAdd(m.fMat[hsGMatrix::kTransX], t.fMat[hsGMatrix::kTransX]);
        t.fMat[hsGMatrix::kTransY] = hsGAdd(m.fMat[hsGMatrix::kTransY], t.fMat[hsGMatrix::kTransY]);
        t.fMat[hsGMatrix::kPersp0] = 0;
        t.fMat[hsGMatrix::kPersp1] = 0;
        t.fMat[hsGMatrix::kPersp2] = kFractOne;
        return;
    }
    t.SetConcat(t, m);
}

hsGMatrix* hsGDevice::GetTotalMatrix(hsGMatrix* out) {
    if (out) *out = fTop->matrix;
    return out;
}

void hsGDevice::DrawPaint(hsGAttribute* attr) {
    OnDrawPaint(attr);
}
void hsGDevice::DrawLine(const hsGPoint& p0, const hsGPoint& p1, hsGAttribute* attr) {
    OnDrawLine(p0, p1, attr);
}
void hsGDevice::DrawRect(const hsGRect& r, hsGAttribute* attr) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    OnDrawRect(r, attr);
}
void hsGDevice::DrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[],
                          hsGAttribute* attr) {
    // Empty rectangles are passed over here, as DrawRect passes them: what is left is drawn in
    // one pass from the first non-empty one.
    int32_t first = 0;
    while (first < count && (rects[first].left >= rects[first].right || rects[first].top >= rects[first].bottom))
        first++;
    int32_t end = first;
    while (end < count && rects[end].left < rects[end].right && rects[end].top < rects[end].bottom)
        end++;
    if (first == end) return;
    OnDrawRects(end - first, rects + first, colours + first, attr);
    if (end < count) DrawRects(count - end, rects + end, colours + end, attr);
}
void hsGDevice::DrawOval(const hsGRect& r, hsGAttribute* attr) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    OnDrawOval(r, attr);
}
void hsGDevice::DrawRoundRect(const hsGRect& r, hsGFixed rx, hsGFixed ry, hsGAttribute* attr) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    OnDrawRoundRect(r, rx, ry, attr);
}
void hsGDevice::DrawPath(const hsPath& path, hsGAttribute* attr) {
    if (path.IsEmpty()) return;
    OnDrawPath(path, attr);
}
void hsGDevice::DrawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, hsGAttribute* attr) {
    if (bitmap.Width() == 0 || bitmap.Height() == 0) return;
    OnDrawBitmap(bitmap, x, y, attr);
}
void hsGDevice::DrawText(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y, hsGAttribute* attr) {
    if (byteLength == 0) return;
    OnDrawText(byteLength, text, x, y, attr);
}
void hsGDevice::DrawPosText(int32_t byteLength, const void* text, const hsGPoint positions[],
                            const hsGPoint rotations[], hsGAttribute* attr) {
    if (byteLength == 0) return;
    OnDrawPosText(byteLength, text, positions, rotations, attr);
}
bool hsGDevice::GetLocalClipBounds(hsGRect*) {
    return false;
}
bool hsGDevice::IntersectLocalClip(hsGRect*) {
    return false;
}

void hsGDevice::OnDrawPaint(hsGAttribute*) {}

void hsGDevice::OnDrawLine(const hsGPoint& p0, const hsGPoint& p1, hsGAttribute* attr) {
    hsPathTemp p;
    p.path.MoveTo(p0.x, p0.y);
    p.path.LineTo(p1.x, p1.y);
    hsGAttributeFlagSaver stroke(attr, true);
    OnDrawPath(p.path, attr);
}

void hsGDevice::OnDrawRect(const hsGRect& r, hsGAttribute* attr) {
    hsPathTemp p;
    p.path.AddRect(r, false);
    OnDrawPath(p.path, attr);
}

void hsGDevice::OnDrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[],
                            hsGAttribute* attr) {
    for (int32_t i = 0; i < count; i++) {
        attr->SetColor(colours[i]);
        OnDrawRect(rects[i], attr);
    }
}

void hsGDevice::OnDrawOval(const hsGRect& r, hsGAttribute* attr) {
    hsPathTemp p;
    p.path.AddOval(r, false);
    OnDrawPath(p.path, attr);
}

void hsGDevice::OnDrawRoundRect(const hsGRect& r, hsGFixed rx, hsGFixed ry, hsGAttribute* attr) {
    hsPathTemp p;
    p.path.AddRoundRect(r, rx, ry);
    OnDrawPath(p.path, attr);
}

void hsGDevice::OnDrawPath(const hsPath&, hsGAttribute*) {}
void hsGDevice::OnDrawBitmap(const hsGBitmap&, hsGFixed, hsGFixed, hsGAttribute*) {}
void hsGDevice::OnDrawText(int32_t, const void*, hsGFixed, hsGFixed, hsGAttribute*) {}
void hsGDevice::OnDrawPosText(int32_t, const void*, const hsGPoint[], const hsGPoint[], hsGAttribute*) {}

void hsGDevice::Translate(hsGFixed dx, hsGFixed dy) {
    hsGMatrix m;
    m.SetTranslate(dx, dy);
    Concat(m);
}
void hsGDevice::Scale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetScale(sx, sy, px, py);
    Concat(m);
}
void hsGDevice::Rotate(hsGFixed degrees, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetRotate(degrees, px, py);
    Concat(m);
}
void hsGDevice::RotateSinCos(hsGFixed cosV, hsGFixed sinV, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetSinCos(cosV, sinV, px, py);
    Concat(m);
}
void hsGDevice::Skew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetSkew(kx, ky, px, py);
    Concat(m);
}

void hsGDevice::DrawColor(const hsGColor* colour) {
    if (!colour) return;
    hsGAutoUnref<hsGAttribute> attr(new hsGAttribute(0));
    attr.get()->SetColor(*colour);
    DrawPaint(attr.get());
}

void hsGDevice::DrawColor(uint16_t a, uint16_t r, uint16_t g, uint16_t b) {
    hsGColor c = {a, r, g, b};
    DrawColor(&c);
}

bool hsGDevice::GetInverseMatrix(hsGMatrix* out) {
    hsGMatrix m;
    GetTotalMatrix(&m);
    return m.Invert(out);
}

void hsGDevice::MapPoints(int32_t count, const hsGPoint src[], hsGPoint dst[]) {
    hsGMatrix m;
    GetTotalMatrix(&m);
    m.MapPoints(count, src, dst, m.ComputeType());
}

bool hsGDevice::InverseMapPoints(int32_t count, const hsGPoint src[], hsGPoint dst[]) {
    hsGMatrix inv;
    if (!GetInverseMatrix(&inv)) return false;
    inv.MapPoints(count, src, dst, inv.ComputeType());
    return true;
}

bool hsGDevice::MapRect(const hsGRect& src, hsGRect* dst) {
    hsGMatrix m;
    GetTotalMatrix(&m);
    return m.MapRect(src, dst);
}

bool hsGDevice::InverseMapRect(const hsGRect& src, hsGRect* dst) {
    hsGMatrix inv;
    if (!GetInverseMatrix(&inv)) return false;
    return inv.MapRect(src, dst);
}
