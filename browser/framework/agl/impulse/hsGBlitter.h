// Blitters write pixels: scan converters, text and image drawing hand them rows, rectangles,
// masks and anti-aliased runs. Every row operation takes the row y before x.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGIRect.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"

class hsGAttribute;
class hsGRegion;
struct hsGMask;
struct hsGLentMask;
struct hsGMatrix;

class hsGBlitter : public hsGRefObject {
  public:
    enum : int32_t { kRunEnd = 32766 }; // a run length above this ends an anti-aliased row

    // Rows and blocks; width and height > 0.
    virtual void BlitH(int32_t y, int32_t x, int32_t width);
    virtual void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height);
    // The device bitmap and its raw pixel value for a constant-colour blitter, else null.
    virtual const hsGBitmap* GetSolidColor(uint32_t* value);
    virtual void BeginBounds(const hsGIRect& bounds);
    virtual void BlitMask(const hsGMask& mask, hsGRegion* clip);
    // count masks of one type in order, as BlitMask draws each (with clip where the mask says
    // the clip applies, else none).
    virtual void BlitLentMasks(const hsGLentMask masks[], int32_t count, uint16_t type,
                               hsGRegion* clip);
    // runs[i] and alpha[i] describe the run starting at offset i from x; the alpha array is
    // written (each partial run's alpha is spread over the run).
    virtual void BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[],
                           hsGBlitter* opaque);
    virtual bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType);
    virtual bool SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t* oldColor);

    // hsGMask::kBit_MaskType (0) / kAlpha_MaskType (1) as the chooser's mask type.
    static hsGBlitter* Choose(const hsGBitmap& device, const hsGAttribute& attr,
                              int32_t maskType);

    hsGIRect fBounds = {0, 0, 0, 0};
    const uint8_t* fCoverage = nullptr;

  protected:
    void BlitBitMask(const hsGMask& mask, hsGRegion* clip);
    void BlitAlphaMask(const hsGMask& mask, hsGRegion* clip);
};

// The base of every blitter that writes a device bitmap.
class hsGRasterBlitter : public hsGBlitter {
  public:
    explicit hsGRasterBlitter(const hsGBitmap& device);
    const hsGBitmap& Device() const { return fDevice; }
    // Whether row y is drawn under the device's row parity.
    bool RowDrawn(int32_t y) const { return fSkipParity < 0 || (y & 1) != fSkipParity; }
    int32_t SkipParity() const { return fSkipParity; }

  protected:
    void SetDevice(const hsGBitmap& device);
    uint8_t* Row(int32_t y) const { return fDevice.RowAddr(y); }
    hsGBitmap fDevice;
    int32_t fSkipParity = -1; // the row parity not drawn, -1 when all rows are
};

class hsGNullBlitter : public hsGRasterBlitter {
  public:
    explicit hsGNullBlitter(const hsGBitmap& device) : hsGRasterBlitter(device) {}
    void BlitH(int32_t, int32_t, int32_t) override {}
    void BlitRect(int32_t, int32_t, int32_t, int32_t) override {}
    void BlitMask(const hsGMask&, hsGRegion*) override {}
    void BlitAntiH(int32_t, int32_t, const int32_t[], uint8_t[], hsGBlitter*) override {}
};

// Wrappers that clip a target blitter (not owned) to a rectangle or a region.
class hsGRectClipBlitter : public hsGBlitter {
  public:
    hsGRectClipBlitter(hsGBlitter* target, const hsGIRect& clip) : fTarget(target), fClip(clip) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    const hsGBitmap* GetSolidColor(uint32_t* value) override { return fTarget->GetSolidColor(value); }
    void BeginBounds(const hsGIRect& b) override { fTarget->BeginBounds(b); }

  private:
    hsGBlitter* fTarget;
    hsGIRect fClip;
};

class hsGRegionClipBlitter : public hsGBlitter {
  public:
    hsGRegionClipBlitter(hsGBlitter* target, hsGRegion* clip) : fTarget(target), fClip(clip) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    const hsGBitmap* GetSolidColor(uint32_t* value) override { return fTarget->GetSolidColor(value); }
    void BeginBounds(const hsGIRect& b) override { fTarget->BeginBounds(b); }

  private:
    hsGBlitter* fTarget;
    hsGRegion* fClip;
};

// A stack guard holding one blitter reference.
#include "browser/framework/core/nq_exceptions.h"
class hsGAutoBlitter : public NqStackCleanup {
  public:
    explicit hsGAutoBlitter(hsGBlitter* b = nullptr) : fBlitter(b) {}
    ~hsGAutoBlitter() override {
        if (fBlitter) fBlitter->Release();
    }
    hsGBlitter* get() const { return fBlitter; }
    hsGBlitter* operator->() const { return fBlitter; }

  private:
    hsGBlitter* fBlitter;
};
