// The toolkit's bitmap: a plain value describing a block of pixels (configuration, size, row
// length), the memory that holds them (a memory handle shared between copies and locked while
// drawn, or a caller-owned address) and, for indexed pixels, a shared colour table.
//
// 32-bit pixels hold red in the lowest byte of the little-endian word (premultiplied in
// kARGB32Config); 24-bit pixels are blue, green, red in memory; 16-bit pixels are RGB 5-6-5.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"

struct NqMID;

class NqBitmap {
  public:
    enum Config : uint8_t {
        kNoConfig = 0,
        kRGB32Config = 1,
        kARGB32Config = 2,
        kRGB24Config = 3,
        kRGB16Config = 4,
        kIndex8Config = 5,
        kConfigCount = 6
    };
    enum : uint8_t { kTransparent_Flag = 1 };

    NqBitmap();
    NqBitmap(uint8_t config, int32_t width, int32_t height, int32_t rowBytes = 0);
    // A copy sharing the other's colour table and pixel memory handle.
    NqBitmap(const NqBitmap& other);
    NqBitmap& operator=(const NqBitmap& other) { return assign(other); }
    explicit NqBitmap(const hsGBitmap& engine);
    ~NqBitmap();

    NqBitmap& assign(const NqBitmap& other);
    // Configuration 0 clears the geometry and the colour table; row bytes 0 are computed from
    // the width. A row length shorter than the width needs, a negative size or one above 65535
    // is refused: the bitmap is left without a configuration.
    void setConfig(uint8_t config, int32_t width, int32_t height, int32_t rowBytes = 0);
    static int32_t ComputeRowBytes(uint8_t config, int32_t width);
    // The component's mask (0 red, 1 green, 2 blue, 3 alpha); for kRGB24Config the byte index
    // in the pixel, 0xFFFFFFFF for its missing alpha.
    static uint32_t ComponentMask(uint8_t config, int32_t component);

    void setColorTable(hsGColorTable* table);
    void setDefaultColorTable();
    // A new table of count 0xRRGGBB colours (at most 256); count 0 clears the table.
    void setColors(int32_t count, const uint32_t rgb[]);
    int32_t getColorCount() const;
    hsGColorTable* getColorTable() const { return fColorTable; }

    // Drops its pixel handle and allocates height x row bytes at the severity; false when
    // the memory cannot be had (or the size does not fit 31 bits).
    bool allocPixels(int32_t severity);
    // Drops the handle; true when there was one.
    bool freePixels();
    // Drops the handle and uses the caller's pixels (nil allowed).
    void setPixels(void* pixels);
    // With a handle: locks it and answers the pixels (nil when the handle has none). Without
    // one: the caller's pixels, nil when there are none. Locks pair with unlocks.
    void* lockPixels();
    void unlockPixels();

    void setFromEngine(const hsGBitmap& engine);
    void toEngine(hsGBitmap& out) const;
    void setTransparentIndex(uint8_t index);

    uint8_t getConfig() const { return fConfig; }
    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    int32_t rowBytes() const { return fRowBytes; }
    uint8_t pixelSize() const { return fPixelSize; }
    uint8_t flags() const { return fFlags; }
    uint8_t transparentIndex() const { return fTransparentIndex; }
    // The pixel address without locking (nil while a handle's pixels are not locked).
    void* getPixels() const { return fPixels; }
    NqMID* pixelHandle() const { return fPixelMID; }

    uint8_t* getAddr8(int32_t x, int32_t y) const;
    uint16_t* getAddr16(int32_t x, int32_t y) const;
    uint32_t* getAddr32(int32_t x, int32_t y) const;

  private:
    void dropHandle();

    hsGColorTable* fColorTable = nullptr;
    NqMID* fPixelMID = nullptr;
    void* fPixels = nullptr;
    int32_t fRowBytes = 0;
    uint16_t fWidth = 0;
    uint16_t fHeight = 0;
    uint8_t fPixelSize = 0;
    uint8_t fConfig = kNoConfig;
    uint8_t fTransparentIndex = 0;
    uint8_t fFlags = 0;
};
