// The toolkit's canvas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/graphics/NqPaint.h"

class NqString;
class hsGBlitter;

// The graphics level's start hook (nothing to do) and its stop hook, which gives back what
// drawing keeps between calls (the idle glyph strikes).
void nq_canvas_Start();
void nq_canvas_Stop();
// The canvas module's start and stop in the suite's life cycle: the graphics level's hooks.
void NqCanvas_Start();
void NqCanvas_Stop();

// A drawing surface over a bitmap: the engine's raster device with a save stack, a clip
// region in device pixels and an exclusion region (what later drawing covers) taken away
// from it. Coordinates are 16.16. Every drawing call locks the bitmap's pixels for its own
// duration.
class NqCanvas {
  public:
    // Anchor bits of bitmap and text drawing: what the given point is.
    enum Anchor : uint32_t {
        kLeftAnchor = 0,
        kRightAnchor = 1,
        kHCenterAnchor = 2,
        kHAnchorMask = 3,
        kBaselineAnchor = 0,
        kTopAnchor = 4,
        kBottomAnchor = 8,
        kVCenterAnchor = 12,
        kVAnchorMask = 0xC
    };

    NqCanvas();
    explicit NqCanvas(const NqBitmap* bitmap);
    // A canvas over the engine's current target: the record's bitmap, its matrix concatenated and
    // its clip as the outside clip. The record's bitmap and matrix must be set.
    explicit NqCanvas(const RawDraw& rd);
    virtual ~NqCanvas();
    NqCanvas(const NqCanvas&) = delete;
    NqCanvas& operator=(const NqCanvas&) = delete;

    // Nil detaches the pixels; the bitmap record is copied, the pixels stay the caller's.
    void setBitmap(const hsGBitmap* bitmap);
    // The bitmap is copied with its pixels shared.
    void setBitmap(const NqBitmap* bitmap);
    void setBitmap(std::nullptr_t) { setBitmap(static_cast<const NqBitmap*>(nullptr)); }
    // The engine record of the target (null without pixels).
    const hsGBitmap* getBitmap() const { return fHasBitmap ? &fEngineBitmap : nullptr; }
    const NqBitmap& getTargetBitmap() const { return fBitmap; }
    // A bitmap of the rectangle's size (whole pixels) with pixels at the severity; the device
    // origin becomes the rectangle's top-left corner. False when the pixels cannot be had.
    bool allocBitmap(const NqRect& bounds, uint8_t config, int32_t severity);
    void setOrigin(int32_t x, int32_t y);
    void getOrigin(int16_t* x, int16_t* y) const;
    // Locks the pixels and points the device at them; unlockBitmap undoes it.
    hsGRasterDevice* prepareDevice();
    void unlockBitmap();

    int32_t save();
    void restore();
    // Throws ("S32", 5000) for a count above the current one.
    void restoreToCount(int32_t count);
    int32_t getSaveCount() const;
    void translate(hsGFixed dx, hsGFixed dy);
    void scale(hsGFixed sx, hsGFixed sy);
    void scale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py);
    void rotate(hsGFixed degrees, hsGFixed px, hsGFixed py);
    void reflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1);
    void concat(const hsGMatrix& matrix);
    void getTotalMatrix(hsGMatrix* out) const;
    // Intersects the clip with a local rectangle; false when the clip became empty.
    bool clipRect(const NqRect& r);
    bool clipPath(const hsPath& path);
    // A holder without a path clips to an empty path.
    bool clipPath(const NqPath& path);
    bool isClipEmpty() const;
    // True when a w x h rectangle at a local point surely has no pixel in the clip (false when
    // unsure: a matrix that scales, rotates or skews).
    bool quickReject(hsGFixed x, hsGFixed y, hsGFixed w, hsGFixed h) const;
    // The device-pixel bounds of the current clip (empty when nothing can be drawn).
    void getDeviceClipBounds(hsGIRect* out) const;
    // The local bounds of the clip; false when it is empty.
    bool getClipBounds(NqRect* out) const;
    bool intersectLocalClip(NqRect* r) const;
    // The device's pixel clip, and its rectangles as four integers each when out is given.
    const hsGRegion* getClip() const;
    int32_t getClipRects(int32_t out[]) const;

    // Device-pixel regions: the area drawing may touch (nil: the whole bitmap) and the area
    // it must leave alone. Both are copied.
    void setClipRgn(const hsGRegion* region);
    const hsGRegion* getClipRgn() const { return fHasClipRgn ? &fClipRgn : nullptr; }
    void setExclusionRgn(const hsGRegion* region);
    // Both at once: what setClipRgn(clip) and then setExclusionRgn(exclusion) leave.
    void setClipRgns(const hsGRegion* clip, const hsGRegion* exclusion);
    // The device's outside clip as a whole (the clip region above is one).
    void setDeviceClip(const hsGRegion* region) { setClipRgn(region); }
    void addDeviceClip(const hsGRegion& region);
    void resetDeviceClip() { setClipRgn(nullptr); }
    const hsGRegion* getDeviceClip() const { return getClipRgn(); }
    // The opaque view list a drawing runs with (owned by the caller).
    void setOpaqueViewList(void* list) { fOpaqueList = list; }
    void* getOpaqueViewList() const { return fOpaqueList; }

    // Fills the whole bitmap with the colour, ignoring the clip.
    void drawARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
    // Fills the clip with the colour (source over).
    void drawColor(uint32_t argb);
    void drawRect(const NqRect& r, uint32_t argb);
    // count rectangles, each with its own colour, as drawRect draws them one after the other.
    void drawRects(const NqRect rects[], const uint32_t argb[], int32_t count);
    // A bitmap at a local point with an alpha (0-255).
    void drawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, uint8_t alpha);
    // Erases the clip's pixels to transparent black.
    void eraseTransparent();
    // Transparent black: mode 1 in the clip, any other mode the whole bitmap.
    void erase(int32_t mode);

    // Drawing with a paint: once per paint layer, each layer at its offset.
    void drawPaint(const NqPaint& paint);
    void drawRect(const NqRect& r, const NqPaint& paint);
    void drawOval(const NqRect& r, const NqPaint& paint);
    void drawRoundRect(const NqRect& r, hsGFixed rx, hsGFixed ry, const NqPaint& paint);
    void drawDashedRect(const NqRect& r, const hsGFixed intervals[], int32_t count,
                        const NqPaint& paint);
    void drawDashedRoundRect(const NqRect& r, hsGFixed rx, hsGFixed ry, const hsGFixed intervals[],
                             int32_t count, const NqPaint& paint);
    void drawLine(const hsGPoint& p0, const hsGPoint& p1, const NqPaint& paint);
    void drawPath(const NqPath& path, const NqPaint& paint);
    void drawArc(const NqRect& oval, hsGFixed start, hsGFixed sweep, bool throughCentre,
                 const NqPaint& paint);
    void drawPolyline(const hsGPoint points[], int32_t count, bool close, const NqPaint& paint);
    // A paint of null draws the bitmap opaque.
    void drawBitmap(const NqBitmap& bitmap, hsGFixed x, hsGFixed y, const NqPaint* paint,
                    uint32_t anchor = kLeftAnchor | kTopAnchor);
    void drawBitmapTiled(const NqRect& r, const NqBitmap& bitmap, bool repeat,
                         const NqPaint& paint);
    // UTF-8 text at a point with anchor bits; a null text or a zero length draws nothing.
    void drawText(const char* utf8, int32_t length, hsGFixed x, hsGFixed y, const NqPaint& paint,
                  uint32_t anchor = 0);
    void drawText(const char* text, hsGFixed x, hsGFixed y, const NqPaint& paint,
                  uint32_t anchor = 0);
    void drawText(const NqString& text, hsGFixed x, hsGFixed y, const NqPaint& paint,
                  uint32_t anchor = 0);
    // The text cut with "..." to the width; true when it was cut.
    bool drawTextEllipsis(const char* utf8, int32_t length, hsGFixed x, hsGFixed y, hsGFixed width,
                          const NqPaint& paint, uint32_t anchor = 0);

    // Gradients: count colours (0xAARRGGBB) at 16.16 positions from p0 to p1.
    void drawGradient(const NqRect& r, const uint32_t colors[], const hsGFixed positions[],
                      int32_t count, const hsGPoint& p0, const hsGPoint& p1);
    // Direction 0 top to bottom, 1 bottom to top, 2 left to right, 3 right to left.
    void drawLinearGradient(const NqRect& r, int32_t direction, uint32_t color0, uint32_t color1);

    hsGRasterDevice* device() { return fDevice; }

  private:
    class Drawing;
    enum Op : int32_t { kPaintOp, kRectOp, kOvalOp, kRoundRectOp, kLineOp, kPathOp };
    struct Shape {
        Op op;
        NqRect rect;
        hsGFixed rx, ry;
        hsGPoint p0, p1;
        const hsPath* path;
        const hsGFixed* intervals;
        int32_t count;
    };
    void drawShape(const Shape& shape, const NqPaint& paint);
    void drawOneText(const char* utf8, int32_t length, hsGFixed x, hsGFixed y, const NqPaint& paint,
                     const NqPaint& decorationPaint, uint32_t anchor);
    friend class NqCanvasTextAttribute;
    void applyClip();
    void syncEngineBitmap();

    hsGRasterDevice* fDevice;
    hsGAttribute* fAttr;
    // The colour blitter of the last text drawn, kept for the next text's attribute.
    hsGBlitter* fTextBlitter = nullptr;
    NqBitmap fBitmap;
    hsGBitmap fEngineBitmap;
    bool fHasBitmap = false;
    hsGRegion fClipRgn;
    bool fHasClipRgn = false;
    hsGRegion fExclusion;
    bool fHasExclusion = false;
    hsGRegion fEffective;
    void* fOpaqueList = nullptr;
    int32_t fReserved = 0;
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
