// Raw drawing of paint, rectangles, lines, quadrilaterals and paths: the choice of road.
#include "browser/framework/agl/impulse/device/RawDraw.h"

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGShader.h"
#include "browser/framework/agl/impulse/stroke/hsGStroke.h"
#include "browser/framework/agl/utils/path/hsPath.h"

namespace {

constexpr uint32_t kSmooth = hsGAttribute::kSmooth_Flag, kStroke = hsGAttribute::kStroke_Flag,
                   kOnePixel = hsGAttribute::kOnePixelRect_Flag;

hsGMaskFilter* mask_filter(const hsGAttribute* a) {
    return static_cast<hsGMaskFilter*>(a->GetMaskFilter());
}
hsGPathEffect* path_effect(const hsGAttribute* a) {
    return static_cast<hsGPathEffect*>(a->GetPathEffect());
}
hsGRasterizer* rasterizer(const hsGAttribute* a) {
    return static_cast<hsGRasterizer*>(a->GetRasterizer());
}

// Without a shader or transfer mode the attribute's blitter is one of the colour blitters.
bool plain_colour(const hsGAttribute* a) {
    return !a->GetShader() && !a->GetXferMode();
}

bool is_identity(const hsGMatrix& m) {
    return m.ComputeType() == hsGMatrix::kIdentity_Type;
}

// Puts the attribute's path effect, flags and stroke width back when the scope ends.
class PathEffectApplier : public NqStackCleanup {
  public:
    explicit PathEffectApplier(hsGAttribute* attr)
        : fAttr(attr), fFlags(attr->GetFlags()), fWidth(attr->GetStrokeWidth()), fEffect(attr->GetPathEffect()) {
        fAttr->AddRef();
        fEffect->AddRef();
        fAttr->SetPathEffect(nullptr);
    }
    ~PathEffectApplier() override {
        fAttr->SetPathEffect(fEffect);
        fAttr->SetFlags(fFlags);
        fAttr->SetStrokeWidth(fWidth);
        fEffect->Release();
        fAttr->Release();
    }
    hsPathTemp result;

  private:
    hsGAttribute* fAttr;
    uint32_t fFlags;
    hsGFixed fWidth;
    hsGRefObject* fEffect;
};

} // namespace

bool hsGBounder::DoIRect(const hsGIRect&, hsGRegion*) {
    return false;
}

bool hsGBounder::DoRect(const hsGRect& r, const hsGMatrix* matrix, hsGRegion* clip, hsGMaskFilter* filter,
                        bool onePixel) {
    hsGIRect b = hsGRoundOut(r);
    if (filter) filter->ComputeBounds(matrix ? *matrix : hsGMatrix{{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, kFractOne}}, &b);
    if (onePixel) {
        b.right++;
        b.bottom++;
    }
    return DoIRect(b, clip);
}

bool hsGBounder::DoPath(const hsPath& path, const hsGMatrix* matrix, hsGRegion* clip, hsGMaskFilter* filter,
                        bool onePixel) {
    hsGRect r;
    path.ComputeBounds(&r, false);
    return DoRect(r, matrix, clip, filter, onePixel);
}

void RawDraw::DrawPaint() {
    hsGRect dev = {0, 0, int32_t(uint32_t(fBitmap->Width()) << 16), int32_t(uint32_t(fBitmap->Height()) << 16)};
    if (fBounder && fBounder->DoRect(dev, fMatrix, fClip, mask_filter(fAttr), false)) return;
    hsGIRect bounds = hsGRoundOut(dev);
    hsGMatrix inv;
    if (fAttr->GetShader() && fMatrix->Invert(&inv)) {
        hsGRect local;
        inv.MapRect(dev, &local);
        bounds = hsGRoundOut(local);
    }
    hsGAutoBlitter b(fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds));
    HSScan::FillRect(dev, (fAttr->GetFlags() & kOnePixel) != 0, fClip, b.get());
}

void RawDraw::DrawRect(const hsGRect& in) {
    hsGRect r = in;
    if (r.left > r.right) {
        hsGFixed t = r.left;
        r.left = r.right;
        r.right = t;
    }
    if (r.top > r.bottom) {
        hsGFixed t = r.top;
        r.top = r.bottom;
        r.bottom = t;
    }
    uint32_t flags = fAttr->GetFlags();
    hsGFixed w = fAttr->GetEffectiveStrokeWidth(fMatrix);
    auto as_path = [&]() {
        hsPathTemp p;
        p.path.AddRect(r, false);
        DrawPath(p.path);
    };
    if (path_effect(fAttr) || rasterizer(fAttr)) {
        as_path();
        return;
    }
    bool complex = (fMatrix->ComputeType() & hsGMatrix::kAffine_Type) || mask_filter(fAttr) ||
                   ((flags & kSmooth) && w > 0);
    if (flags & kStroke) {
        if (complex || (w > 0 && (fAttr->GetStrokeJoin() != 0 || fAttr->GetMiterLimit() <= 92686))) {
            as_path();
            return;
        }
    } else if (complex) {
        hsGPoint q[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        DrawQuad(q);
        return;
    }
    hsGRect dev = r;
    if (!is_identity(*fMatrix)) fMatrix->MapRect(r, &dev);
    if (fBounder && fBounder->DoRect(dev, fMatrix, fClip, mask_filter(fAttr), (flags & kStroke) && w == 0)) return;
    DrawDevRect(dev, flags, w, r);
}

void RawDraw::DrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[]) {
    uint32_t flags = fAttr->GetFlags();
    // Plain fills of whole pixels (DrawRect's own road for them) are decided once for all: the
    // attribute's colour changes nothing of the choice but the blitter's colour.
    bool plain = !path_effect(fAttr) && !rasterizer(fAttr) && !mask_filter(fAttr) && !fBounder &&
                 plain_colour(fAttr) && !(flags & (kSmooth | kStroke)) &&
                 !(fMatrix->ComputeType() & hsGMatrix::kAffine_Type);
    if (!plain) {
        for (int32_t i = 0; i < count; i++) {
            fAttr->SetColor(colours[i]);
            DrawRect(rects[i]);
        }
        return;
    }
    bool identity = is_identity(*fMatrix);
    bool onePixel = (flags & kOnePixel) != 0;
    // The blitter of one rectangle serves the next when it takes the next one's colour (the
    // check GetBlitter makes before it hands out the attribute's blitter again).
    hsGBlitter* b = nullptr;
    for (int32_t i = 0; i < count; i++) {
        const hsGRect& r = rects[i];
        bool recolour = fAttr->SetColor(colours[i]);
        hsGRect dev = r;
        if (!identity) fMatrix->MapRect(r, &dev);
        hsGIRect bounds = hsGRoundOut(r);
        if (b && recolour && !b->Reuse(*fBitmap, *fAttr, 0)) {
            b->Release();
            b = nullptr;
        }
        if (b)
            b->fBounds = bounds;
        else
            b = fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds);
        HSScan::FillRect(dev, onePixel, fClip, b);
    }
    if (b) b->Release();
}

void RawDraw::DrawDevRect(const hsGRect& dev, uint32_t flags, hsGFixed width, const hsGRect& local) {
    bool aa = (flags & kSmooth) && !(flags & kStroke);
    hsGIRect bounds = hsGRoundOut(local);
    if (flags & kStroke) {
        hsGAutoBlitter b(fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds));
        if (width <= 0) {
            HSScan::FrameHairRect(dev, fClip, b.get());
        } else {
            hsGPoint v = {width, width};
            fMatrix->MapVectors(1, &v, &v);
            HSScan::FrameRect(dev, v.x < 0 ? -v.x : v.x, v.y < 0 ? -v.y : v.y, fClip, b.get());
        }
        return;
    }
    if (!aa) {
        hsGBlitter* plain = fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds);
        if (plain_colour(fAttr)) {
            // A colour blitter fills without allocating or throwing: no cleanup record.
            HSScan::FillRect(dev, (flags & kOnePixel) != 0, fClip, plain);
            plain->Release();
            return;
        }
        hsGAutoBlitter b(plain);
        HSScan::FillRect(dev, (flags & kOnePixel) != 0, fClip, b.get());
        return;
    }
    hsGAutoBlitter cov(fAttr->GetBlitter(*fBitmap, hsGMask::kAlpha_MaskType, fMatrix, &bounds));
    hsGAutoBlitter opaque(fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds));
    HSScan::AntiFillRect(dev, fClip, cov.get(), opaque.get());
}

void RawDraw::DrawLine(const hsGPoint& p0, const hsGPoint& p1) {
    uint32_t flags = fAttr->GetFlags();
    if (path_effect(fAttr) || rasterizer(fAttr)) {
        hsPathTemp p;
        p.path.MoveTo(p0.x, p0.y);
        p.path.LineTo(p1.x, p1.y);
        DrawPath(p.path);
        return;
    }
    hsGFixed w = fAttr->GetEffectiveStrokeWidth(fMatrix);
    if (w <= 0) {
        hsGPoint pts[2] = {p0, p1};
        hsGRect box;
        box.SetBounds(pts, 2);
        box.Set(hsGSub(box.left, 0x10000), hsGSub(box.top, 0x10000), hsGAdd(box.right, 0x10000),
                hsGAdd(box.bottom, 0x10000));
        hsGIRect bounds = hsGRoundOut(box);
        fMatrix->MapPoints(2, pts, pts);
        hsGRect dev;
        dev.SetBounds(pts, 2);
        if (fBounder && fBounder->DoRect(dev, fMatrix, fClip, mask_filter(fAttr), true)) return;
        bool aa = (flags & kSmooth) != 0;
        hsGAutoBlitter b(fAttr->GetBlitter(*fBitmap, aa ? hsGMask::kAlpha_MaskType : 0, fMatrix, &bounds));
        if (aa)
            HSScan::AntiHairLine(pts[0], pts[1], fClip, b.get());
        else
            HSScan::HairLine(pts[0], pts[1], fClip, b.get());
        return;
    }
    uint8_t cap = fAttr->GetStrokeCap();
    if (cap == 1) {
        hsPathTemp line, outline;
        line.path.MoveTo(p0.x, p0.y);
        line.path.LineTo(p1.x, p1.y);
        hsGStroke::StrokePath(line.path, w >> 1, fAttr->GetMiterLimit(), fAttr->GetStrokeStyleCode(), &outline.path);
        if (!outline.path.IsEmpty()) DrawPathFlags(outline.path, flags & ~kStroke);
        return;
    }
    hsGFixed dx = hsGSub(p1.x, p0.x), dy = hsGSub(p1.y, p0.y);
    if (dx <= 7 && dx >= -7 && dy <= 7 && dy >= -7) return;
    hsGFixed len = nq_math_fixed_length(dx, dy);
    if (len <= 0) return;
    hsGFixed half = w / 2;
    hsGFixed d = nq_math_muldiv(dx, half, len), g = nq_math_muldiv(dy, half, len);
    hsGPoint a0 = p0, a1 = p1;
    if (cap == 2) {
        a0.Set(hsGSub(p0.x, d), hsGSub(p0.y, g));
        a1.Set(hsGAdd(p1.x, d), hsGAdd(p1.y, g));
    }
    hsGPoint q[4] = {{hsGAdd(a0.x, g), hsGSub(a0.y, d)},
                     {hsGAdd(a1.x, g), hsGSub(a1.y, d)},
                     {hsGSub(a1.x, g), hsGAdd(a1.y, d)},
                     {hsGSub(a0.x, g), hsGAdd(a0.y, d)}};
    DrawQuad(q);
}

void RawDraw::DrawQuad(const hsGPoint pts[4]) {
    hsGRect local;
    local.SetBounds(pts, 4);
    hsGIRect bounds = hsGRoundOut(local);
    hsGPoint dev[4];
    fMatrix->MapPoints(4, pts, dev);
    hsGMaskFilter* mf = mask_filter(fAttr);
    if (fBounder || mf) {
        hsPathTemp p;
        p.path.AddPoly(4, dev, true);
        if (fBounder && fBounder->DoPath(p.path, fMatrix, fClip, mf, false)) return;
        if (mf) {
            DrawPathWithMaskFilter(mf, *this, p.path, *fMatrix, fAttr, local);
            return;
        }
    }
    if (fAttr->GetFlags() & kSmooth) {
        hsGAutoBlitter cov(fAttr->GetBlitter(*fBitmap, hsGMask::kAlpha_MaskType, fMatrix, &bounds));
        hsGAutoBlitter opaque(fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds));
        HSScan::AntiFillQuad(dev, fClip, cov.get(), opaque.get());
    } else {
        hsGAutoBlitter b(fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds));
        HSScan::FillQuad(dev, fClip, b.get(), true);
    }
}

void RawDraw::DrawPath(const hsPath& path) {
    if (path.IsEmpty()) return;
    if (hsGPathEffect* effect = path_effect(fAttr)) {
        uint32_t flags = fAttr->GetFlags();
        hsGFixed width = (flags & kStroke) ? fAttr->GetStrokeWidth() : -0x10000;
        PathEffectApplier applier(fAttr);
        if (effect->FilterPath(*fMatrix, &width, path, &applier.result.path)) {
            if (width < 0) {
                fAttr->SetFlags(flags & ~kStroke);
            } else {
                fAttr->SetFlags(flags | kStroke);
                fAttr->SetStrokeWidth(width);
            }
            DrawPath(applier.result.path);
            return;
        }
    }
    uint32_t flags = fAttr->GetFlags();
    hsGFixed w = fAttr->GetEffectiveStrokeWidth(fMatrix);
    hsPathTemp outline;
    const hsPath* draw = &path;
    if ((flags & kStroke) && w > 0) {
        hsGStroke::StrokePath(path, w >> 1, fAttr->GetMiterLimit(), fAttr->GetStrokeStyleCode(), &outline.path);
        draw = &outline.path;
        flags &= ~kStroke;
        if (draw->IsEmpty()) return;
    }
    if (hsGRasterizer* r = rasterizer(fAttr)) {
        hsGIRect bounds;
        if (!r->ComputeBounds(*draw, *fMatrix, &bounds)) return;
        if (Cancelled(bounds)) return;
        hsGMask mask;
        if (r->Rasterize(*draw, *fMatrix, fClip, &mask)) DrawMask(mask);
        return;
    }
    DrawPathFlags(*draw, flags);
}

void RawDraw::DrawPathFlags(const hsPath& path, uint32_t flags) {
    hsGRect local;
    path.ComputeBounds(&local, false);
    hsGIRect bounds = hsGRoundOut(local);
    hsPathTemp mapped;
    const hsPath* dev = &path;
    if (!is_identity(*fMatrix)) {
        mapped.path = path;
        mapped.path.Transform(fMatrix);
        dev = &mapped.path;
    }
    hsGMaskFilter* mf = mask_filter(fAttr);
    if (fBounder && fBounder->DoPath(*dev, fMatrix, fClip, mf, false)) return;
    hsGRect r;
    // A rectangle takes the rectangle road, unless a mask filter must see its mask.
    if (!mf && dev->IsRect(&r, (flags & kStroke) != 0)) {
        DrawDevRect(r, flags, 0, local);
        return;
    }
    bool aa = (flags & kSmooth) != 0;
    if (flags & kStroke) {
        hsGAutoBlitter b(fAttr->GetBlitter(*fBitmap, aa ? hsGMask::kAlpha_MaskType : 0, fMatrix, &bounds));
        HSScan::HairPath(*dev, fClip, b.get(), aa);
        return;
    }
    if (mf) {
        DrawPathWithMaskFilter(mf, *this, *dev, *fMatrix, fAttr, local);
        return;
    }
    if (!aa) {
        hsGAutoBlitter b(fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds));
        HSScan::FillPath(*dev, fClip, b.get(), true);
        return;
    }
    hsGAutoBlitter cov(fAttr->GetBlitter(*fBitmap, hsGMask::kAlpha_MaskType, fMatrix, &bounds));
    hsGAutoBlitter opaque(fAttr->GetBlitter(*fBitmap, 0, fMatrix, &bounds));
    HSScan::AntiFillPath(*dev, fClip, cov.get(), opaque.get());
}
