// Frame images: the decode level from the canvas matrix, the visible part of the source, the
// partial frame of a decode in steps, the cached frames, retries at coarser levels when memory
// runs out, and the mapping of a frame's bitmap onto the canvas.
#include "browser/framework/image/NqFrameImage.h"
#include "browser/framework/image/NqImageHeadroom.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/NqApplication.h"

namespace {

NqRect rect_of(const hsGRect& r) {
    NqRect n;
    n.set(r.left, r.top, r.right, r.bottom);
    return n;
}

bool same_rect(const NqRect& a, const NqRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool contains(const NqRect& outer, const NqRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The mean of the two 16.16 ratios a / b.
int32_t mean_ratio(int32_t aw, int32_t bw, int32_t ah, int32_t bh) {
    int64_t rx = nq_image_fixed_div(aw, bw), ry = nq_image_fixed_div(ah, bh);
    return int32_t((rx + ry) / 2);
}

} // namespace

int32_t NqFrameImage::LevelFor(int32_t ratio) {
    int32_t r = int32_t((int64_t(ratio) + 0x8000) >> 16);
    if (r <= 1) return 0;
    if (r == 2) return 1;
    if (r >= 5) return 3;
    return 2;
}

namespace {

bool is_key_event(void*, const NqEvent* queued) {
    return queued->getType() == kKey_NqEvent;
}

} // namespace

// A decode gives way to a key press waiting for the calling thread's current application.
bool NqFrameImage::ShouldContinue() {
    NqApplication* app = NqApplication::GetCurrApp();
    return !app || !NqApplication::hasQueuedEvent(app, is_key_event, nullptr);
}

NqFrameImage::~NqFrameImage() {
    dropPartial();
    NqFrameCache::RemoveFramesOf(this);
}

void NqFrameImage::dropPartial() {
    if (fPartialFrame) NqFrameCache::Free(fPartialFrame);
    fPartialFrame = nullptr;
    if (fObjPtr) fObjPtr->Release();
    fObjPtr = nullptr;
    fScanlines = 0;
}

void NqFrameImage::setSize16(int32_t width, int32_t height) {
    NQ_ASSERT_MSG(uint16_t(width) == width && uint16_t(height) == height,
                  "NqToU16(width) == width && NqToU16(height) == height");
    setSize(NqImageSize{int32_t(uint32_t(width) << 16), int32_t(uint32_t(height) << 16)});
}

bool NqFrameImage::seekTo(uint32_t, uint32_t* nextDelay) {
    if (nextDelay) *nextDelay = 0;
    return false;
}

int32_t NqFrameImage::getMemoryUsage() {
    return 4;
}

int32_t NqFrameImage::purge(int32_t) {
    return 0;
}

int32_t NqFrameImage::drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) {
    if (fSize.isEmpty()) return kResultNoData;
    NqRect full;
    full.set(0, 0, fSize.width, fSize.height);
    return Draw(canvas, false, false, full, full, paint, preview);
}

int32_t NqFrameImage::drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode,
                                const NqPaint& paint, bool preview) {
    if (fSize.isEmpty()) return kResultNoData;
    NqRect full;
    full.set(0, 0, fSize.width, fSize.height);
    return Draw(canvas, true, mode, full, bounds, paint, preview);
}

int32_t NqFrameImage::drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst,
                                 const NqPaint& paint, bool preview) {
    return Draw(canvas, false, false, src, dst, paint, preview);
}

int32_t NqFrameImage::Draw(NqCanvas* canvas, bool tile, bool mode, const NqRect& S, const NqRect& D,
                           const NqPaint& paint, bool preview) {
    if (fSize.isEmpty()) return kResultNoData;
    NqRect full;
    full.set(0, 0, fSize.width, fSize.height);

    // The level from the size the whole image has on the device.
    NqMatrix total;
    canvas->getTotalMatrix(&total);
    hsGRect mapped;
    total.mapRect(nq_image_rect(full), &mapped);
    int32_t mw = mapped.right - mapped.left, mh = mapped.bottom - mapped.top;
    if (mw <= 0 || mh <= 0) return kResultDone;
    int32_t level = LevelFor(mean_ratio(full.width(), mw, full.height(), mh));

    // The part of the source that is visible.
    NqRect V = S;
    if (!tile) {
        if (!canvas->getClipBounds(&V)) return kResultDone;
        if (!V.intersect(D)) return kResultDone;
        if (!same_rect(D, S)) {
            NqMatrix m;
            m.setRectToRect(nq_image_rect(D), nq_image_rect(S));
            hsGRect v;
            m.mapRect(nq_image_rect(V), &v);
            V = rect_of(v);
        }
        if (!V.intersect(S) || !V.intersect(full)) return kResultDone;
    }
    if (V.isEmpty()) return kResultDone;
    // The frame record, the decoder's set-up and the drawing allocate without a way to fail.
    if (!nq_image_headroom(kNqImageDrawReserve)) return kResultFailed;

    // A decode in steps under way.
    if (fPartialFrame) {
        NQ_ASSERT_MSG(fObjPtr && fScanlines > 0, "fObjPtr && fScanlines > 0");
        NqFrame* frame = fPartialFrame;
        if ((preview || level >= frame->level) && contains(fPartialBounds, V)) {
            int32_t r =
                decodeFrame(1 << frame->level, V, frame, &frame->srcRect, &fObjPtr, &fScanlines);
            if (IsSuccessResult(r) && fObjPtr) {
                notifyContentChanged();
                return kResultPartial;
            }
            if (IsSuccessResult(r)) {
                fPartialFrame = nullptr;
                fScanlines = 0;
                return drawFrame(canvas, frame, tile, mode, S, D, paint, r);
            }
            if (r == kResultFailed && level == frame->level && level < 3) level++;
        }
        dropPartial();
    }
    NQ_ASSERT_MSG(fPartialFrame == nullptr && fObjPtr == nullptr && fScanlines == 0,
                  "fPartialFrame == nil && fObjPtr == nil && fScanlines == 0");

    // A cached frame.
    if (NqFrame* found = NqFrameCache::FindFrame(this, V)) {
        if (preview) {
            int32_t r = level < found->level ? kResultPartial : kResultDone;
            return drawFrame(canvas, found, tile, mode, S, D, paint, r);
        }
        if (level >= found->level) return drawFrame(canvas, found, tile, mode, S, D, paint, 0);
        NqFrameCache::Attach(found);
    }

    // Decode, coarser while memory runs out before anything started.
    NqFrame* frame = new NqFrame;
    frame->fID = this;
    int32_t r = kResultFailed;
    while (level <= 3) {
        frame->srcRect = full;
        r = decodeFrame(1 << level, V, frame, &frame->srcRect, &fObjPtr, &fScanlines);
        // Pixels that leave too little for drawing them count as pixels that could not be
        // had: the next coarser level takes less.
        if (IsSuccessResult(r) && !fObjPtr && !nq_image_headroom(kNqImageDrawReserve)) {
            frame->fBitmap.freePixels();
            r = kResultFailed;
        }
        if (r == kResultFailed && !fObjPtr) {
            level++;
            continue;
        }
        break;
    }
    if (IsSuccessResult(r)) {
        int32_t bw = frame->fBitmap.width() << 16, bh = frame->fBitmap.height() << 16;
        frame->level = uint8_t(bw > 0 && bh > 0 ? LevelFor(mean_ratio(frame->srcRect.width(), bw,
                                                                      frame->srcRect.height(), bh))
                                                : 3);
        if (fObjPtr) {
            NQ_ASSERT_MSG(fScanlines > 0, "fScanlines > 0");
            fPartialFrame = frame;
            fPartialBounds = V;
            notifyContentChanged();
            return kResultPartial;
        }
        return drawFrame(canvas, frame, tile, mode, S, D, paint, r);
    }
    NQ_ASSERT_MSG(fObjPtr == nullptr, "fObjPtr == nil");
    NqFrameCache::Free(frame);
    return r;
}

// Draws the frame (out of the cache while drawn, so a reclaim inside the drawing cannot free it)
// and puts it back at the head.
int32_t NqFrameImage::drawFrame(NqCanvas* canvas, NqFrame* frame, bool tile, bool mode,
                                const NqRect& S, const NqRect& D, const NqPaint& paint,
                                int32_t result) {
    NQ_ASSERT_MSG(frame != nullptr && frame->fID == this, "frame != nil");
    // A frame completed in steps or found in the cache may have been had when memory was
    // plentiful: its memory goes back when the draw cannot be made beside it.
    if (!nq_image_headroom(kNqImageDrawReserve)) {
        NqFrameCache::Free(frame);
        return kResultFailed;
    }
    const NqBitmap& bm = frame->fBitmap;
    int32_t bw = bm.width(), bh = bm.height();
    {
        NqAutoCanvasRestore keep(canvas);
        bool wholeFull = frame->srcRect.left == 0 && frame->srcRect.top == 0 &&
                         frame->srcRect.right == bw << 16 && frame->srcRect.bottom == bh << 16;
        bool wholePixels = ((S.left | S.top | S.right | S.bottom) & 0xFFFF) == 0;
        if (tile) {
            canvas->drawBitmapTiled(D, bm, !mode, paint);
        } else if (wholeFull && wholePixels) {
            NqRect is;
            is.set(S.left >> 16, S.top >> 16, S.right >> 16, S.bottom >> 16);
            if (is.intersect(0, 0, bw, bh)) {
                hsGRect from;
                from.Set(0, 0, is.width() << 16, is.height() << 16);
                NqMatrix m;
                m.setRectToRect(from, nq_image_rect(D));
                canvas->concat(m);
                NqBitmap part(bm);
                uint8_t* base = static_cast<uint8_t*>(part.lockPixels());
                if (base) {
                    NqBitmap view(bm.getConfig(), is.width(), is.height(), bm.rowBytes());
                    view.setColorTable(bm.getColorTable());
                    if (bm.flags() & NqBitmap::kTransparent_Flag)
                        view.setTransparentIndex(bm.transparentIndex());
                    int32_t bpp = bm.pixelSize();
                    if (bpp == 8 || bpp == 16 || bpp == 32) {
                        view.setPixels(base + intptr_t(is.top) * bm.rowBytes() +
                                       is.left * (bpp / 8));
                        canvas->drawBitmap(view, 0, 0, &paint,
                                           NqCanvas::kLeftAnchor | NqCanvas::kTopAnchor);
                    } else {
                        NQ_ASSERT_MSG(false, "Invalid pixel size!");
                    }
                }
                part.unlockPixels();
            }
        } else if (bw > 0 && bh > 0) {
            canvas->clipRect(D);
            NqMatrix m;
            m.setRectToRect(nq_image_rect(S), nq_image_rect(D));
            canvas->concat(m);
            hsGRect from;
            from.Set(0, 0, bw << 16, bh << 16);
            NqMatrix n;
            n.setRectToRect(from, nq_image_rect(frame->srcRect));
            canvas->concat(n);
            canvas->drawBitmap(bm, 0, 0, &paint, NqCanvas::kLeftAnchor | NqCanvas::kTopAnchor);
        }
    }
    NqFrameCache::Attach(frame);
    return result;
}
