// The toolkit's canvas.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/graphics/NqGeometry.h"

class NqPaint;

// Gives back what the drawing keeps between calls (the idle glyph strikes).
void nq_canvas_Stop();

// A drawing surface over a bitmap: the engine's raster device with a save stack, a clip
// region in device pixels and an exclusion region (what later drawing covers) taken away
// from it. Coordinates are 16.16.
class NqCanvas {
  public:
    // Where the point given to bitmap and text drawing lies.
    enum Anchor : uint32_t {
        kLeftAnchor = 0,
        kRightAnchor = 1,
        kHCenterAnchor = 2,
        kBaselineAnchor = 0,
        kTopAnchor = 4,
        kBottomAnchor = 8,
        kVCenterAnchor = 12,
        kHAnchorMask = 3,
        kVAnchorMask = 0xC,
    };

    NqCanvas();
    ~NqCanvas();
    NqCanvas(const NqCanvas&) = delete;
    NqCanvas& operator=(const NqCanvas&) = delete;

    // Nil detaches the pixels; the bitmap record is copied, the pixels stay the caller's.
    void setBitmap(const hsGBitmap* bitmap);
    const hsGBitmap* getBitmap() const { return fHasBitmap ? &fBitmap : nullptr; }

    int32_t save();
    void restore();
    void restoreToCount(int32_t count);
    int32_t getSaveCount() const;
    void translate(hsGFixed dx, hsGFixed dy);
    void concat(const hsGMatrix& matrix);
    void getTotalMatrix(hsGMatrix* out) const;
    // Intersects the clip with a local rectangle; false when the clip became empty.
    bool clipRect(const NqRect& r);
    bool clipPath(const hsPath& path);
    bool isClipEmpty() const;
    // The device-pixel bounds of the current clip (empty when nothing can be drawn).
    void getDeviceClipBounds(hsGIRect* out) const;

    // Device-pixel regions: the area drawing may touch (nil: the whole bitmap) and the area
    // it must leave alone. Both are copied.
    void setClipRgn(const hsGRegion* region);
    const hsGRegion* getClipRgn() const { return fHasClipRgn ? &fClipRgn : nullptr; }
    void setExclusionRgn(const hsGRegion* region);
    // The opaque view list a drawing runs with (owned by the caller).
    void setOpaqueViewList(void* list) { fOpaqueList = list; }
    void* getOpaqueViewList() const { return fOpaqueList; }

    void drawARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
    void drawColor(uint32_t argb);
    void drawRect(const NqRect& r, uint32_t argb);
    // A bitmap at a local point with an alpha (0-255).
    void drawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, uint8_t alpha);
    // Two colours blended across a rectangle: direction 0 top to bottom, 1 bottom to top, 2
    // left to right, 3 right to left.
    void drawLinearGradient(const NqRect& r, int32_t direction, uint32_t color0, uint32_t color1);
    // A UTF-8 text at a local point placed by the anchor bits.
    void drawText(const char* utf8, int32_t length, hsGFixed x, hsGFixed y, const NqPaint& paint,
                  uint32_t anchor);
    // The text placed inside a width, ended with "..." when it does not fit; true when cut.
    bool drawTextEllipsis(const char* utf8, int32_t length, hsGFixed x, hsGFixed y,
                          hsGFixed width, const NqPaint& paint, uint32_t anchor);
    // Erases the clip's pixels to transparent black.
    void eraseTransparent();

    hsGRasterDevice* device() { return fDevice; }

  private:
    void applyClip();

    hsGRasterDevice* fDevice;
    hsGAttribute* fAttr;
    hsGBitmap fBitmap;
    bool fHasBitmap = false;
    hsGRegion fClipRgn;
    bool fHasClipRgn = false;
    hsGRegion fExclusion;
    bool fHasExclusion = false;
    hsGRegion fEffective;
    void* fOpaqueList = nullptr;
};

// Keeps a canvas's save depth for a scope: restores it when the scope ends or an exception
// passes.
class NqAutoCanvasRestore : public NqStackCleanup {
  public:
    explicit NqAutoCanvasRestore(NqCanvas* canvas) : fCanvas(canvas), fCount(canvas->save()) {}
    ~NqAutoCanvasRestore() override { fCanvas->restoreToCount(fCount); }

  private:
    NqCanvas* fCanvas;
    int32_t fCount;
};
