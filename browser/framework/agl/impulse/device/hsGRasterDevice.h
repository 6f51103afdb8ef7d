// The device that renders into pixels: a target bitmap (owned or borrowed), an origin, a pixel
// clip computed lazily from the clip records, a cached total matrix, an optional outside
// device clip, offscreen layers, and the hand-off of every drawing to RawDraw.
#pragma once

#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/device/hsGDevice.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"

class hsGColorTable;

struct hsGLayer : NqHeapObject {
    hsGLayer* next = nullptr;
    const hsGDeviceState* state = nullptr;
    hsGAttribute* attr = nullptr;
    hsGBitmap bitmap{hsGBitmap::kConfigARGB32};
    void* pixels = nullptr;
    int32_t x = 0, y = 0;
};

class hsGRasterDevice : public hsGDevice {
  public:
    hsGRasterDevice();
    explicit hsGRasterDevice(const hsGBitmap& bitmap);
    hsGRasterDevice(int32_t width, int32_t height, uint8_t config);
    ~hsGRasterDevice() override;

    void SaveLayer(const hsGRect* bounds, hsGAttribute* attr) override;
    void Restore() override;
    void ClipRect(const hsGRect& r) override;
    void ClipPath(const hsPath& path) override;
    void Concat(const hsGMatrix& m) override;
    hsGMatrix* GetTotalMatrix(hsGMatrix* out) override;
    bool GetLocalClipBounds(hsGRect* out) override;
    bool IntersectLocalClip(hsGRect* r) override;

    virtual void SetBounder(hsGBounder* bounder);
    virtual void SetOrigin(int32_t x, int32_t y);
    virtual void SetBitmap(const hsGBitmap* bitmap, bool allocate);
    virtual void EraseColor(const hsGColor& colour, bool clipped);

    void Erase(bool clipped);
    void Erase(uint16_t r, uint16_t g, uint16_t b);
    void Erase(uint16_t a, uint16_t r, uint16_t g, uint16_t b);
    void SetPixels(void* pixels);
    void GetBitmap(hsGBitmap* out, bool giveUpOwnership);
    void AllocBitmap(const hsGIRect& r, uint8_t config, hsGColorTable* table);
    void AllocBitmap(int32_t width, int32_t height, uint8_t config, hsGColorTable* table);
    void GetOrigin(int32_t* x, int32_t* y) const {
        *x = fOriginX;
        *y = fOriginY;
    }
    uint8_t GetDeviceBounds(hsGIRect* out) const;
    void SetDeviceClip(hsGRegion* region);
    void AddDeviceClip(const hsGRegion& region);
    void ResetDeviceClip();
    // The outside clip in force (the device clip, or its union with an added one), or null.
    const hsGRegion* GetActiveDeviceClip() const { return fActiveClip; }
    hsGRegion* GetClip();
    // True when the w x h rectangle at (x, y), under a matrix that only translates, holds no
    // pixel of the clip; false when it may hold one (or the matrix does more).
    bool MissesClip(hsGFixed x, hsGFixed y, hsGFixed w, hsGFixed h);
    void Scroll(const hsGIRect& r, int32_t dx, int32_t dy, hsGRegion* repaint);

    // The drawing target (the device bitmap or the top layer's).
    const hsGBitmap& Target() const { return *fDraw.fBitmap; }
    bool OwnsPixels() const { return fOwnsPixels; }
    const hsGLayer* TopLayer() const { return fLayers; }

  protected:
    void OnDrawPaint(hsGAttribute* attr) override;
    void OnDrawLine(const hsGPoint& p0, const hsGPoint& p1, hsGAttribute* attr) override;
    void OnDrawRect(const hsGRect& r, hsGAttribute* attr) override;
    void OnDrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[],
                     hsGAttribute* attr) override;
    void OnDrawPath(const hsPath& path, hsGAttribute* attr) override;
    void OnDrawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, hsGAttribute* attr) override;
    void OnDrawText(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y, hsGAttribute* attr) override;
    void OnDrawPosText(int32_t byteLength, const void* text, const hsGPoint positions[], const hsGPoint rotations[],
                       hsGAttribute* attr) override;

  private:
    // The pixel clip and the total matrix, each built again when stale.
    void Validate();
    // The pixel clip only (what the clip tests need).
    void ValidateClip();
    void FreePixels();
    void CloseLayer(hsGLayer* layer);
    void FreeLayer(hsGLayer* layer);

    hsGKeptStrike fKeptStrike;
    RawDraw fDraw;
    int32_t fOriginX = 0, fOriginY = 0;
    hsGBitmap fBitmap;
    hsGMatrix fMatrix;
    hsGRegion fPixelClip;
    hsGRegion fClipUnion;
    hsGRegion* fActiveClip = nullptr;
    hsGRegion* fOutsideClip = nullptr;
    hsGLayer* fLayers = nullptr;
    int32_t fLayerX = 0, fLayerY = 0;
    bool fClipStale = true, fMatrixStale = true, fOwnsPixels = false;
    // What the states' clip rectangles and the target leave (before the outside clip and the
    // paths cut it), and whether a state has a clip path: built again only when the states, the
    // origin or the target change, not when the outside clip does.
    hsGIRect fBox = {0, 0, 0, 0};
    bool fBoxPaths = false, fBoxStale = true;
    // The pixel clip a state found when its first clip rectangle cut it (the clip of the
    // states below it), one per such state from the bottom up, put back when that state is
    // restored instead of building the clip again. A state whose rectangles have cut nothing
    // yet (they hold the box of the states below) keeps no clip: its restore changes nothing.
    // States deeper than the table rebuild. Only what moves every state's clip (origin, target
    // size, layers) drops them; a new outside clip leaves their boxes, from which their pixel
    // clips are built again.
    enum : int32_t { kClipSnaps = 16 };
    struct ClipSnap {
        int32_t depth = 0;
        hsGRegion clip;
        hsGIRect box = {0, 0, 0, 0};
        bool boxPaths = false, clipValid = false, cut = false;
    };
    ClipSnap fSnaps[kClipSnaps];
    int32_t fSnapCount = 0;
    // The top state's clip is about to be cut by more than a rectangle worked out step by step.
    void cutsLater();
    // The top state's clip changed: the pixel clip is built again when next used.
    void clipChanged() {
        fClipStale = true;
        fBoxStale = true;
    }
    // Every state's clip moved.
    void clipMoved() {
        fClipStale = true;
        fBoxStale = true;
        fSnapCount = 0;
    }
    // The outside clip changed: the states' boxes stay.
    void outsideClipChanged() {
        fClipStale = true;
        for (int32_t i = 0; i < fSnapCount; i++)
            fSnaps[i].clipValid = false;
    }
};
