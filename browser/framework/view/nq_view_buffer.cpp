// View buffers: the in-use list and the cache, rendering only the dirty region and
// compositing with the view's alpha.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/NqViewBuffer.h"

namespace {
struct List {
    NqViewBuffer* head;
    NqViewBuffer* tail;
};
List gInUse, gCache;
NqCriticalSection gBufferLock;
NqReclaimer* gReclaimer;
uint32_t gRenders;
bool gFailAllocations;
constexpr int32_t kBufferObjectBytes = 192;
} // namespace

NqViewBuffer::NqViewBuffer(NqView* host) : fHostID(host->getSinkID()), fHostView(host) {
    fMatrix.Reset();
    hsGMatrix m;
    host->rootTransform(&m);
    computeDeviceBounds(m, false);
}

NqViewBuffer::~NqViewBuffer() {
    fCanvas.setBitmap(nullptr);
    if (fPixels) NqFree(fPixels);
}

bool NqViewBuffer::computeDeviceBounds(const hsGMatrix& m, bool allocate) {
    hsGRect dev;
    m.MapRect(hsGRect{0, 0, fHostView->getWidth(), fHostView->getHeight()}, &dev);
    int32_t l = dev.left >> 16, t = dev.top >> 16, r = (dev.right + 0xFFFF) >> 16,
            b = (dev.bottom + 0xFFFF) >> 16;
    fOffsetX = int16_t(l);
    fOffsetY = int16_t(t);
    if (!allocate) return true;
    fCanvas.setBitmap(nullptr);
    if (fPixels) NqFree(fPixels);
    fPixels = nullptr;
    bool opaque = fHostView->getPrivFlags() & NqView::kOpaque_PrivFlag;
    uint8_t config = opaque ? hsGBitmap::kConfig565 : hsGBitmap::kConfigARGB32;
    if (!fBitmap.SetConfigAndSize(config, r - l, b - t)) return false;
    int64_t bytes = fBitmap.ByteSize();
    if (bytes <= 0 || bytes > 0x7FFFFFFF) return false;
    fPixels = gFailAllocations ? nullptr : NqMallocEx(int32_t(bytes), 2);
    if (!fPixels) return false;
    fBitmap.SetPixels(fPixels);
    if (!opaque) memset(fPixels, 0, size_t(bytes));
    fCanvas.setBitmap(&fBitmap);
    fDirty.SetRect(0, 0, r - l, b - t);
    return true;
}

NqViewBuffer* NqViewBuffer::find(uint32_t viewID) {
    for (NqViewBuffer* b = gInUse.head; b; b = b->fNext)
        if (b->fHostID == viewID) return b;
    for (NqViewBuffer* b = gCache.head; b; b = b->fNext)
        if (b->fHostID == viewID) return b;
    return nullptr;
}

NqViewBuffer* NqViewBuffer::DetachFromCache(uint32_t viewID) {
    gBufferLock.enter();
    NqViewBuffer* b = gCache.head;
    while (b && b->fHostID != viewID)
        b = b->fNext;
    if (b) {
        if (b->fPrev)
            b->fPrev->fNext = b->fNext;
        else
            gCache.head = b->fNext;
        if (b->fNext)
            b->fNext->fPrev = b->fPrev;
        else
            gCache.tail = b->fPrev;
        b->fNext = b->fPrev = nullptr;
    }
    gBufferLock.leave();
    return b;
}

void NqViewBuffer::AttachToCache(NqViewBuffer* b) {
    NQ_ASSERT(b->fHostView->getSinkID() == b->fHostID);
    gBufferLock.enter();
    b->fPrev = nullptr;
    b->fNext = gCache.head;
    if (gCache.head) gCache.head->fPrev = b;
    gCache.head = b;
    if (!gCache.tail) gCache.tail = b;
    gBufferLock.leave();
}

void NqViewBuffer::linkInUse() {
    gBufferLock.enter();
    fPrev = nullptr;
    fNext = gInUse.head;
    if (gInUse.head) gInUse.head->fPrev = this;
    gInUse.head = this;
    if (!gInUse.tail) gInUse.tail = this;
    gBufferLock.leave();
}

void NqViewBuffer::unlinkInUse() {
    gBufferLock.enter();
    if (fPrev)
        fPrev->fNext = fNext;
    else
        gInUse.head = fNext;
    if (fNext)
        fNext->fPrev = fPrev;
    else
        gInUse.tail = fPrev;
    fNext = fPrev = nullptr;
    gBufferLock.leave();
}

void NqViewBuffer::AddDirty(uint32_t viewID, const NqRect& r) {
    gBufferLock.enter();
    NqViewBuffer* b = find(viewID);
    gBufferLock.leave();
    if (!b) return;
    hsGIRect ir = {r.left >> 16, r.top >> 16, (r.right + 0xFFFF) >> 16, (r.bottom + 0xFFFF) >> 16};
    b->fDirty.Union(b->fDirty, ir);
}

bool NqViewBuffer::RenderedInPart(uint32_t viewID) {
    gBufferLock.enter();
    NqViewBuffer* b = find(viewID);
    bool part = b && b->fRenderedInPart;
    gBufferLock.leave();
    return part;
}

void NqViewBuffer::AdjustMatrix(uint32_t viewID, hsGMatrix* matrix) {
    gBufferLock.enter();
    NqViewBuffer* b = find(viewID);
    gBufferLock.leave();
    if (!b) return;
    hsGMatrix t;
    t.SetTranslate(-(int32_t(b->fOffsetX) << 16), -(int32_t(b->fOffsetY) << 16));
    matrix->SetConcat(t, *matrix);
}

int32_t NqViewBuffer::ReleasePixels(NqViewBuffer* b) {
    int32_t bytes = int32_t(b->fBitmap.ByteSize());
    b->fCanvas.setBitmap(nullptr);
    if (b->fPixels) NqFree(b->fPixels);
    b->fPixels = nullptr;
    b->fRerender = true;
    return b->fPixels ? 0 : bytes;
}

int32_t NqViewBuffer::Purge(int32_t bytes) {
    int32_t freed = 0;
    while (freed < bytes) {
        gBufferLock.enter();
        NqViewBuffer* b = gCache.tail;
        if (b) {
            gCache.tail = b->fPrev;
            if (b->fPrev)
                b->fPrev->fNext = nullptr;
            else
                gCache.head = nullptr;
            b->fNext = b->fPrev = nullptr;
        }
        gBufferLock.leave();
        if (!b) break;
        freed += int32_t(b->fPixels ? b->fBitmap.ByteSize() : 0) + kBufferObjectBytes;
        delete b;
    }
    return freed;
}

int32_t NqViewBuffer::Reclaim(int32_t bytes, int32_t severity, void*) {
    return severity > 1 ? Purge(bytes) : 0;
}

void NqViewBuffer::Start() {
    if (!gReclaimer) gReclaimer = NqMemAddReclaimer(Reclaim, nullptr);
}

void NqViewBuffer::Stop() {
    Purge(0x7FFFFFFF);
    if (gReclaimer) NqMemRemoveReclaimer(gReclaimer);
    gReclaimer = nullptr;
}

int32_t NqViewBuffer::CacheCount() {
    int32_t n = 0;
    for (NqViewBuffer* b = gCache.head; b; b = b->fNext)
        n++;
    return n;
}

uint32_t NqViewBuffer::RenderCount() {
    return gRenders;
}

void NqViewBuffer::FailAllocations(bool on) {
    gFailAllocations = on;
}

void NqViewBuffer::drawHostPlainly(NqView* host, NqCanvas* canvas) {
    // Its opaque bit cleared meanwhile, also when the drawing throws.
    struct OpaqueBit : NqStackCleanup {
        NqView* v;
        bool was;
        OpaqueBit(NqView* view) : v(view), was(view->getPrivFlags() & NqView::kOpaque_PrivFlag) {
            v->setPrivFlag(NqView::kOpaque_PrivFlag, false);
        }
        ~OpaqueBit() override { v->setPrivFlag(NqView::kOpaque_PrivFlag, was); }
    } bit(host);
    host->drawPlain(canvas);
}

// The host drawn into the bitmap (its size) at its place moved down by dy (16.16).
bool NqViewBuffer::drawMoved(NqView* host, hsGBitmap* bitmap, int32_t dy) {
    memset(bitmap->Pixels(), 0, size_t(bitmap->ByteSize()));
    NqCanvas canvas;
    volatile bool ok = false;
    NQ_TRY(frame) {
        canvas.setBitmap(bitmap);
        canvas.translate(-host->getX(), dy - host->getY());
        drawHostPlainly(host, &canvas);
        ok = true;
    }
    NQ_CATCH(frame) {
        (void)frame; // not known
    }
    NQ_END_TRY
    canvas.setBitmap(nullptr);
    return ok;
}

bool NqViewBuffer::SlidesUnchanged(NqView* host) {
    // Drawn on a slide the view lies a fraction f of a pixel from where its buffer goes, the
    // nearest whole pixel: -1/2 <= f < 1/2. Rounding, sampling and placing only step as f goes
    // up, so pixels equal at both ends of the reach stay the same between.
    constexpr int32_t kWhole = 0xFFFF;
    NqView* parent = host->getParent();
    int32_t w = host->getWidth(), h = host->getHeight();
    if (!parent || w <= 0 || h <= 0 || ((host->getX() | w | h) & kWhole)) return false;
    hsGMatrix m;
    parent->rootTransform(&m);
    if ((m.ComputeType() & ~uint32_t(hsGMatrix::kTranslate_Type)) ||
        ((m.fMat[hsGMatrix::kTransX] | m.fMat[hsGMatrix::kTransY]) & kWhole))
        return false;
    hsGBitmap low, high;
    if (!low.SetConfigAndSize(hsGBitmap::kConfig565, w >> 16, h >> 16) ||
        !high.SetConfigAndSize(hsGBitmap::kConfig565, w >> 16, h >> 16))
        return false;
    int64_t bytes = low.ByteSize();
    if (bytes <= 0 || bytes > 0x7FFFFFFF || gFailAllocations) return false;
    void* a = NqMallocEx(int32_t(bytes), 2);
    void* b = a ? NqMallocEx(int32_t(bytes), 2) : nullptr;
    bool same = false;
    if (b) {
        low.SetPixels(a);
        high.SetPixels(b);
        same = drawMoved(host, &low, -kSlideReach) && drawMoved(host, &high, kSlideReach) &&
               memcmp(a, b, size_t(bytes)) == 0;
        low.SetPixels(nullptr);
        high.SetPixels(nullptr);
    }
    if (b) NqFree(b);
    // The same pixels wherever it stands: one of the two is its buffer, rendered (unless one
    // waits for it already).
    if (same && !find(host->getSinkID())) {
        NqViewBuffer* buffer = new NqViewBuffer(host);
        buffer->adopt(parent, a);
        AttachToCache(buffer);
        gRenders++;
        a = nullptr;
    }
    if (a) NqFree(a);
    return same;
}

// Pixels of the host drawn at its place as its buffer would draw them, the parent's root
// transform being the matrix the host is drawn with.
void NqViewBuffer::adopt(NqView* parent, void* pixels) {
    hsGMatrix m;
    parent->rootTransform(&m);
    computeDeviceBounds(m, false);
    fBitmap.SetConfigAndSize(hsGBitmap::kConfig565, fHostView->getWidth() >> 16,
                             fHostView->getHeight() >> 16);
    fPixels = pixels;
    fBitmap.SetPixels(fPixels);
    fCanvas.setBitmap(&fBitmap);
    fDirty.SetEmpty();
    fMatrix = m;
    fRerender = false;
    fAdopted = true;
}

bool NqViewBuffer::SlideReaches(int32_t y) {
    int32_t fraction = y & 0xFFFF;
    return fraction <= kSlideReach || fraction >= 0x10000 - kSlideReach;
}

bool NqViewBuffer::renderAndComposite(NqCanvas* canvas, uint8_t alpha) {
    hsGMatrix m;
    canvas->getTotalMatrix(&m);
    // Adopted pixels that changed before they were ever shown: rendered whole, as a buffer
    // made now would be.
    if (fAdopted && !fDirty.IsEmpty()) fRerender = true;
    fAdopted = false;
    if (fRerender || !(m == fMatrix) || !fPixels) {
        if (!computeDeviceBounds(m, true)) return false;
        fMatrix = m;
        fRerender = false;
    } else if (!fDirty.IsEmpty() && !(fHostView->getPrivFlags() & NqView::kOpaque_PrivFlag)) {
        // The pixels are kept: what is drawn again starts transparent.
        fCanvas.setClipRgn(&fDirty);
        fCanvas.eraseTransparent();
        fCanvas.setClipRgn(nullptr);
    }
    if (!fDirty.IsEmpty()) {
        gRenders++;
        hsGIRect whole = {0, 0, fBitmap.Width(), fBitmap.Height()};
        fRenderedInPart = !fDirty.Contains(whole);
        NqAutoCanvasRestore restore(&fCanvas);
        hsGRegion area = fDirty;
        fDirty.SetEmpty();
        fCanvas.setClipRgn(&area);
        fCanvas.translate(-(int32_t(fOffsetX) << 16), -(int32_t(fOffsetY) << 16));
        fCanvas.concat(m);
        fCanvas.translate(-fHostView->getX(), -fHostView->getY());
        drawHostPlainly(fHostView, &fCanvas);
        fCanvas.setClipRgn(nullptr);
    }
    hsGMatrix inv;
    if (!m.Invert(&inv)) return true;
    NqAutoCanvasRestore restore(canvas);
    canvas->concat(inv);
    hsGPoint origin = {int32_t(fOffsetX) << 16, int32_t(fOffsetY) << 16};
    int32_t x = origin.x + ((fHostView->getX() + 0x8000) & ~0xFFFF);
    int32_t y = origin.y + ((fHostView->getY() + 0x8000) & ~0xFFFF);
    canvas->drawBitmap(fBitmap, x, y, alpha);
    return true;
}

// --- the view's side -------------------------------------------------------------------------

bool NqView::drawBuffered(NqCanvas* canvas, uint8_t alpha) {
    NqViewBuffer* b = NqViewBuffer::DetachFromCache(getSinkID());
    if (!b) b = new NqViewBuffer(this);
    b->linkInUse();
    volatile bool ok = false;
    NQ_TRY(frame) {
        ok = b->renderAndComposite(canvas, alpha);
    }
    NQ_CATCH(frame) {
        (void)frame; // a failed render draws the view directly
        ok = false;
    }
    NQ_END_TRY
    b->unlinkInUse();
    if (ok)
        NqViewBuffer::AttachToCache(b);
    else
        delete b;
    return ok;
}

void NqView::setBuffered(bool on, uint8_t alpha) {
    bool wasOpaque = isOpaqueForDrawing();
    if (!on) {
        if (isBuffered()) {
            delete NqViewBuffer::DetachFromCache(getSinkID());
            setPrivFlag(kBuffered_PrivFlag, false);
            invalidate();
        }
    } else if (!isBuffered()) {
        setPrivFlag(kBuffered_PrivFlag, true);
        fBufferAlpha = alpha;
        invalidate();
    } else if (alpha != fBufferAlpha) {
        fBufferAlpha = alpha;
        // Only the composite changes: the parent's area is drawn again, the buffer stays.
        if (fParent && isVisible()) {
            NqRect r;
            getBounds(&r);
            fParent->invalidateRect(&r);
        }
    }
    if (wasOpaque != isOpaqueForDrawing()) markOpaqueStale();
}

void NqView::setBufferedQuietly(bool on) {
    if (on == isBuffered()) return;
    if (on)
        fBufferAlpha = 255;
    else
        delete NqViewBuffer::DetachFromCache(getSinkID());
    setPrivFlag(kBuffered_PrivFlag, on);
}
