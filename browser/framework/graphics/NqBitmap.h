// The toolkit's bitmap: geometry and configuration, an optional shared colour table, and pixels
// either in a memory handle of its own (shared between copies, locked while drawn) or at a
// caller-owned address.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"

struct NqMID;

class NqBitmap {
  public:
    enum : uint8_t {
        kNoConfig = 0,
        kRGB32Config = 1,
        kARGB32Config = 2,
        k24Config = 3,
        k565Config = 4,
        kIndex8Config = 5,
        kConfigCount = 6
    };
    enum : uint8_t { kHasTransparentIndex_Flag = 1 };

    NqBitmap();
    // A copy sharing the other's colour table and pixel memory handle.
    NqBitmap(const NqBitmap& other);
    NqBitmap& operator=(const NqBitmap& other) {
        assign(other);
        return *this;
    }
    // The engine record's configuration, geometry, colour table and (caller-owned) pixels.
    explicit NqBitmap(const hsGBitmap& engine);
    ~NqBitmap();

    void assign(const NqBitmap& other);
    // Configuration 0 clears the geometry and releases the colour table; row bytes 0 are
    // computed from the width and the configuration.
    void setConfig(uint8_t config, int32_t width, int32_t height, int32_t rowBytes = 0);
    // Drops its own pixel handle and allocates height x row bytes at the severity.
    bool allocPixels(int32_t severity);
    // Drops its own pixel handle and uses the caller's pixels.
    void setPixels(void* pixels);
    // The pixel address, locking the pixel handle when there is one.
    void* lockPixels();
    void unlockPixels();
    void toEngineBitmap(hsGBitmap* out) const;
    void setTransparentIndex(uint8_t index);
    void setColorTable(hsGColorTable* table);

    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    int32_t rowBytes() const { return fRowBytes; }
    uint8_t config() const { return fConfig; }
    uint8_t flags() const { return fFlags; }
    // The pixel address without locking (null while a handle's pixels are not locked).
    void* getPixels() const { return fPixels; }
    NqMID* pixelHandle() const { return fPixelMID; }
    int32_t lockCount() const { return fLocks; }

  private:
    void dropPixelHandle();

    hsGColorTable* fColorTable = nullptr;
    NqMID* fPixelMID = nullptr;
    void* fPixels = nullptr;
    int32_t fRowBytes = 0;
    uint16_t fWidth = 0, fHeight = 0;
    uint8_t fTransparentIndex = 0;
    uint8_t fConfig = kNoConfig;
    uint8_t fFlags = 0;
    int32_t fLocks = 0;
};
