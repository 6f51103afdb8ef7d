// View buffers: the off-screen bitmap a buffered view is drawn through. Only its dirty region
// is rendered again; the bitmap is composited with the view's alpha. Buffers not being drawn
// wait in a most-recently-used cache by their host's sink id, purged oldest first when memory
// runs short.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap_object.h"

class NqView;

class NqViewBuffer : public NqHeapObject {
  public:
    explicit NqViewBuffer(NqView* host);
    virtual ~NqViewBuffer();

    static NqViewBuffer* DetachFromCache(uint32_t viewID);
    static void AttachToCache(NqViewBuffer* buffer);
    static void AddDirty(uint32_t viewID, const NqRect& r);
    static void AdjustMatrix(uint32_t viewID, hsGMatrix* matrix);
    static int32_t ReleasePixels(NqViewBuffer* buffer);
    static int32_t Purge(int32_t bytes);
    static int32_t Reclaim(int32_t bytes, int32_t severity, void* user);
    static void Start();
    static void Stop();
    // Whether an opaque view drawn on a vertical slide gives the same pixels wherever it stands
    // within the slide's reach of a whole pixel: drawn at both ends of the reach and compared.
    // Then one rendering of its buffer serves every step within reach. False when that cannot
    // be told: a view or parent off whole pixels horizontally, no pixels to draw into, a
    // drawing that fails.
    static bool SlidesUnchanged(NqView* host);
    // The reach: up to 1/256 short of half a pixel (16.16) either way. Lengths cut to 16.16
    // often end a little short of a whole pixel, and half a pixel off their last row rounds
    // away; a slide that stands beyond the reach draws the view directly.
    static constexpr int32_t kSlideReach = 0x7F00;
    static bool SlideReaches(int32_t y);
    // Whether the view's buffer was rendered in part since it was last rendered whole: then a
    // composite of all of it may differ from the view drawn afresh where a change left pixels
    // outside the area it marked.
    static bool RenderedInPart(uint32_t viewID);
    // For tests: buffers in the cache, and renders since the start.
    static int32_t CacheCount();
    static uint32_t RenderCount();
    // Makes the next pixel allocations fail (tests).
    static void FailAllocations(bool on);

    bool renderAndComposite(NqCanvas* canvas, uint8_t alpha);
    void linkInUse();
    void unlinkInUse();

  private:
    bool computeDeviceBounds(const hsGMatrix& m, bool allocate);
    // The host's tree drawn as a view outside the screen's opaque list.
    static void drawHostPlainly(NqView* host, NqCanvas* canvas);
    static bool drawMoved(NqView* host, hsGBitmap* bitmap, int32_t dy);
    void adopt(NqView* parent, void* pixels);
    static NqViewBuffer* find(uint32_t viewID);

    int16_t fOffsetX = 0, fOffsetY = 0;
    NqViewBuffer* fNext = nullptr;
    NqViewBuffer* fPrev = nullptr;
    uint32_t fHostID;
    NqView* fHostView;
    NqCanvas fCanvas;
    hsGBitmap fBitmap;
    void* fPixels = nullptr;
    hsGRegion fDirty;
    hsGMatrix fMatrix;
    uint8_t fAlpha = 255;
    bool fRerender = true;
    bool fRenderedInPart = false;
    bool fAdopted = false; // pixels given, not yet composited
};
