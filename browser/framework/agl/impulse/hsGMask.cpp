// Masks and their image memory.
#include "browser/framework/agl/impulse/hsGMask.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

bool hsGMask::Set(const hsGIRect& bounds, uint16_t rowBytes, uint16_t type, int32_t severity) {
    fBounds = bounds;
    fRowBytes = rowBytes;
    fType = type;
    return AllocImage(severity);
}

bool hsGMask::AllocImage(int32_t severity) {
    FreeImage();
    int64_t size = int64_t(fBounds.bottom - fBounds.top) * fRowBytes;
    if (size < 0 || size > INT32_MAX) return false;
    fImageMID = NqMidAlloc(int32_t(size), severity);
    return fImageMID != nullptr;
}

bool hsGMask::FreeImage() {
    bool had = fImageMID != nullptr;
    if (fImageMID) {
        while (NqMidGetLocks(fImageMID) > 0)
            NqMidUnlock(fImageMID);
        NqMidUnref(fImageMID);
    }
    fImageMID = nullptr;
    fImage = nullptr;
    return had;
}

void hsGMask::SetImage(uint8_t* image) {
    FreeImage();
    fImage = image;
}

uint8_t* hsGMask::LockImage() {
    if (fImageMID) fImage = static_cast<uint8_t*>(NqMidLock(fImageMID));
    return fImage;
}

void hsGMask::UnlockImage() {
    if (!fImageMID) return;
    NqMidUnlock(fImageMID);
    if (NqMidGetLocks(fImageMID) == 0) fImage = nullptr;
}

hsGBitmap hsGMask::GetBitmap() const {
    NQ_ASSERT(fImage != nullptr);
    hsGBitmap b(hsGBitmap::kConfigA8);
    b.SetConfigAndSize(hsGBitmap::kConfigA8, fBounds.Width(), fBounds.Height());
    b.SetRowBytes(fRowBytes);
    b.SetPixels(fImage);
    return b;
}
