// Raw drawing of bitmaps and masks, the mask-filter road, erasing and scrolling.
#include <cstring>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/hsGA8Blitter.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

// Holds a mask's image locked for a scope.
class MaskLock : public NqStackCleanup {
  public:
    explicit MaskLock(hsGMask* m) : fMask(m) { m->LockImage(); }
    ~MaskLock() override { fMask->UnlockImage(); }

  private:
    hsGMask* fMask;
};

// A mask on the stack whose image an exception frees.
class MaskTemp : public NqStackCleanup {
  public:
    hsGMask mask;
};

} // namespace

void RawDraw::EraseColor(const hsGColor& colour, bool useClip) {
    hsGIRect all = {0, 0, fBitmap->Width(), fBitmap->Height()};
    if (fBounder && fBounder->DoIRect(all, useClip ? fClip : nullptr)) return;
    const_cast<hsGBitmap*>(fBitmap)->EraseColor(colour, useClip ? fClip : nullptr);
}

void RawDraw::Scroll(const hsGIRect& in, int32_t dx, int32_t dy, hsGRegion* repaint) {
    hsGIRect r = in;
    if (dx < 1)
        r.left += dx;
    else
        r.right += dx;
    if (dy < 1)
        r.top += dy;
    else
        r.bottom += dy;
    if (repaint) repaint->SetEmpty();
    if (fClip) {
        if (fClip->IsEmpty() || !r.Intersect(fClip->Bounds())) return;
    }
    if (r.IsEmpty()) return;
    if (Cancelled(r)) return;
    ScrollRect(*fBitmap, r, dx, dy, fClip, repaint);
}

namespace {

void copy_rect(const hsGBitmap& b, const hsGIRect& d, int32_t dx, int32_t dy, bool forward) {
    int32_t bytes = b.BitsPerPixel() / 8;
    size_t n = size_t(d.Width()) * bytes;
    for (int32_t k = 0; k < d.Height(); k++) {
        int32_t y = forward ? d.top + k : d.bottom - 1 - k;
        uint8_t* to = b.RowAddr(y) + d.left * bytes;
        const uint8_t* from = b.RowAddr(y - dy) + (d.left - dx) * bytes;
        memmove(to, from, n);
    }
}

} // namespace

void RawDraw::ScrollRect(const hsGBitmap& bitmap, const hsGIRect& r, int32_t dx, int32_t dy, hsGRegion* clip,
                         hsGRegion* repaint) {
    if (repaint) repaint->SetEmpty();
    if (dx == 0 && dy == 0) return;
    if (bitmap.BitsPerPixel() != 16 && bitmap.BitsPerPixel() != 32) hsGThrowBadState();
    hsGRegion a(hsGIRect{0, 0, bitmap.Width(), bitmap.Height()});
    if (clip) a.Intersect(a, *clip);
    hsGRegion s;
    s.Intersect(a, r);
    hsGRegion d;
    s.Offset(dx, dy, &d);
    d.Intersect(d, a);
    bool forward = dy < 0 || (dy == 0 && dx < 0);
    if (!d.IsEmpty()) {
        if (d.IsRect()) {
            copy_rect(bitmap, d.Bounds(), dx, dy, forward);
        } else {
            // The rectangles in copy order: band by band, reversed when copying backwards.
            int32_t count = 0;
            hsGIRect one;
            {
                hsGRegion::RectIter it(d);
                while (it.Next(&one))
                    count++;
            }
            for (int32_t k = 0; k < count; k++) {
                hsGRegion::RectIter it(d);
                int32_t want = forward ? k : count - 1 - k;
                for (int32_t i = 0; i <= want; i++)
                    it.Next(&one);
                copy_rect(bitmap, one, dx, dy, forward);
            }
        }
    }
    if (repaint) {
        hsGRegion u(r);
        hsGIRect moved = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        u.Union(u, moved);
        u.Difference(u, d);
        repaint->Intersect(u, a);
    }
}

void RawDraw::DrawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y) {
    if (!bitmap.Pixels() || bitmap.Width() == 0 || bitmap.Height() == 0) return;
    hsGMatrix t, local;
    t.SetTranslate(x, y);
    local.SetConcat(*fMatrix, t);
    hsGRect src = {0, 0, int32_t(uint32_t(bitmap.Width()) << 16), int32_t(uint32_t(bitmap.Height()) << 16)};
    hsGAutoBlitter b(fAttr->GetBitmapBlitter(*fBitmap, 0, bitmap, local));
    if (!(local.ComputeType() & hsGMatrix::kAffine_Type)) {
        hsGRect dev;
        local.MapRect(src, &dev);
        if (fBounder && fBounder->DoRect(dev, nullptr, fClip, nullptr, false)) return;
        HSScan::FillRect(dev, false, fClip, b.get());
        return;
    }
    hsGPoint q[4] = {{0, 0}, {src.right, 0}, {src.right, src.bottom}, {0, src.bottom}};
    local.MapPoints(4, q, q);
    hsPathTemp p;
    p.path.AddPoly(4, q, true);
    if (fBounder && fBounder->DoPath(p.path, nullptr, fClip, nullptr, false)) return;
    HSScan::FillPath(p.path, fClip, b.get(), true);
}

void RawDraw::DrawMask(hsGMask& mask) {
    if ((!mask.fImage && !mask.fImageMID) || mask.fBounds.IsEmpty()) return;
    MaskLock lock(&mask);
    if (!mask.fImage) return;
    hsGMaskFilter* mf = static_cast<hsGMaskFilter*>(fAttr->GetMaskFilter());
    hsGMask* draw = &mask;
    MaskTemp filtered;
    if (mf) {
        mf->FilterMask(*fMatrix, mask, &filtered.mask);
        draw = &filtered.mask;
    }
    MaskLock lock2(draw);
    if (!draw->fImage || draw->fBounds.IsEmpty()) return;
    if (Cancelled(draw->fBounds)) return;
    hsGAutoBlitter b(fAttr->GetBlitter(*fBitmap, draw->fType, fMatrix, nullptr));
    b->BlitMask(*draw, fClip);
}

void RawDraw::DrawPathWithMaskFilter(hsGMaskFilter* filter, const RawDraw& raw, const hsPath& path,
                                     const hsGMatrix& matrix, hsGAttribute* attr, const hsGRect&) {
    hsGRect db;
    path.ComputeBounds(&db, false);
    hsGIRect b = hsGRoundOut(db);
    if (raw.fClip) {
        if (raw.fClip->IsEmpty() || !b.Intersect(raw.fClip->Bounds())) return;
    }
    if (b.IsEmpty() || b.Width() > 0xFFFF) return;
    hsPathTemp moved;
    moved.path = path;
    moved.path.Offset(-int32_t(uint32_t(b.left) << 16), -int32_t(uint32_t(b.top) << 16));
    MaskTemp src;
    if (!src.mask.Set(b, uint16_t(b.Width()), hsGMask::kAlpha_MaskType, kNqMemSeverityFatal)) hsGThrowBadState();
    MaskLock lock(&src.mask);
    memset(src.mask.fImage, 0, size_t(src.mask.ImageSize()));
    {
        hsGCoverageCopyBlitter* cb = new hsGCoverageCopyBlitter(src.mask.GetBitmap());
        hsGAutoBlitter guard(cb);
        hsGRegion all(hsGIRect{0, 0, b.Width(), b.Height()});
        if (attr->GetFlags() & hsGAttribute::kSmooth_Flag)
            HSScan::AntiFillPath(moved.path, &all, cb, cb);
        else
            HSScan::FillPath(moved.path, &all, cb, false);
    }
    MaskTemp out;
    filter->FilterMask(matrix, src.mask, &out.mask);
    MaskLock lock2(&out.mask);
    if (!out.mask.fImage) return;
    hsGAutoBlitter blit(attr->GetBlitter(*raw.fBitmap, out.mask.fType, &matrix, nullptr));
    blit->BlitMask(out.mask, raw.fClip);
}
