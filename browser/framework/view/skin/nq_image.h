// Decoded images as the toolkit draws them: reference-counted pixel blocks (premultiplied
// 32-bit, A << 24 | B << 16 | G << 8 | R) read from a file or an image resource. Only
// uncompressed BMP pictures (24 or 32 bits per pixel) are read until the content services
// bring their decoders.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqResources;

class NqImage : public NqRefCnt {
  public:
    ~NqImage() override;
    // One reference, or nil when the bytes are not a picture this reader knows.
    static NqImage* CreateFromResource(NqResources* resources, uint16_t id);
    static NqImage* CreateFromFile(const char* path);
    static NqImage* CreateFromBytes(const void* bytes, int32_t length);

    // False for an empty image.
    bool getSize(int32_t* width, int32_t* height) const;
    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    uint32_t* pixels() const { return fPixels; }

    // The largest side a picture may have.
    static constexpr int32_t kMaxSide = 4096;

  private:
    NqImage(int32_t width, int32_t height, uint32_t* pixels)
        : fWidth(width), fHeight(height), fPixels(pixels) {}
    int32_t fWidth;
    int32_t fHeight;
    uint32_t* fPixels;
};
