// A coverage image with bounds: 1 bit per pixel (most significant bit first) or one coverage
// byte per pixel. The image lives in a memory handle owned by the mask (locked around drawing)
// or in caller memory.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGIRect.h"

struct NqMID;

// A mask that lends its image (held elsewhere, nothing to free) for a run of masks drawn in
// one call: its bounds, its rows rowBytes apart, and whether the drawing's clip applies to it
// (false: the mask lies inside a rectangular clip).
struct hsGLentMask {
    hsGIRect fBounds;
    const uint8_t* fImage;
    uint16_t fRowBytes;
    bool fClipped;
};

struct hsGMask {
    enum : uint16_t { kBit_MaskType = 0, kAlpha_MaskType = 1 };

    hsGIRect fBounds = {0, 0, 0, 0};
    uint16_t fRowBytes = 0;
    uint16_t fType = kBit_MaskType;
    NqMID* fImageMID = nullptr;
    uint8_t* fImage = nullptr;

    hsGMask() = default;
    // A lent image (no block of its own) is left alone.
    ~hsGMask() {
        if (fImageMID) FreeImage();
    }
    hsGMask(const hsGMask&) = delete;
    hsGMask& operator=(const hsGMask&) = delete;

    bool Set(const hsGIRect& bounds, uint16_t rowBytes, uint16_t type, int32_t severity);
    bool AllocImage(int32_t severity);
    bool FreeImage();
    void SetImage(uint8_t* image);
    uint8_t* LockImage();
    void UnlockImage();
    int32_t ImageSize() const { return fBounds.Height() * int32_t(fRowBytes); }
    // An 8-bit alpha bitmap over the image (which must be present).
    hsGBitmap GetBitmap() const;
};
