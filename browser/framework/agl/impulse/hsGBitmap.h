// The engine's description of a block of pixels, its pixel configurations, and the conversion
// of an unpremultiplied 16-bit-per-channel colour into each device's pixels.
//
// 32-bit pixels are the little-endian word A << 24 | B << 16 | G << 8 | R (bytes R, G, B, A),
// premultiplied; 565 pixels are R5 << 11 | G6 << 5 | B5; 8-bit pixels an index or an alpha.
#pragma once

#include <cstdint>

class hsGColorTable;
class hsGRegion;

struct hsGColor {
    uint16_t a, r, g, b; // unpremultiplied, 0..0xFFFF
    // A suite paint colour 0xAARRGGBB: each 8-bit channel times 257.
    static hsGColor FromARGB(uint32_t argb) {
        return hsGColor{uint16_t(((argb >> 24) & 0xFF) * 257), uint16_t(((argb >> 16) & 0xFF) * 257),
                        uint16_t(((argb >> 8) & 0xFF) * 257), uint16_t((argb & 0xFF) * 257)};
    }
    bool operator==(const hsGColor& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

// The premultiplied 8-bit channel: ((a8 + 1) x c8) >> 8.
inline uint32_t hsGPremul8(uint32_t a8, uint32_t c8) {
    return ((a8 + 1) * c8) >> 8;
}
uint32_t hsGColorToPixel32(const hsGColor& c);
uint16_t hsGColorToPixel565(const hsGColor& c);
inline uint8_t hsGColorToPixel8(const hsGColor& c) {
    return uint8_t(c.a >> 8);
}
// A red, green or blue channel as a 16.16 fraction and back.
int32_t hsGChannelToFixed(uint16_t c);
uint16_t hsGFixedToChannel(int32_t f);

inline uint32_t hsGPack32(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return a << 24 | b << 16 | g << 8 | r;
}
inline uint32_t hsGGetR32(uint32_t p) { return p & 0xFF; }
inline uint32_t hsGGetG32(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t hsGGetB32(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t hsGGetA32(uint32_t p) { return p >> 24; }
inline uint16_t hsGPack565(uint32_t r5, uint32_t g6, uint32_t b5) {
    return uint16_t(r5 << 11 | g6 << 5 | b5);
}
// 8-bit channels reduced to 565.
inline uint16_t hsGPack565From8(uint32_t r, uint32_t g, uint32_t b) {
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}
// A 565 pixel widened to 8-bit channels (opaque).
uint32_t hsG565To32(uint16_t p);

class hsGBitmap {
  public:
    enum Config : uint8_t {
        kConfigNone = 0,
        kConfigRGB32 = 1,
        kConfigARGB32 = 2,
        kConfig24 = 3,
        kConfig565 = 4,
        kConfigIndex8 = 5,
        kConfigA8 = 6,
        kConfig16B = 7,
        kConfigCount = 8,
    };
    enum : uint8_t { kParityMask = 3, kHasTransparentIndex = 4 };

    explicit hsGBitmap(uint8_t config = kConfigNone);
    hsGBitmap(const hsGBitmap& other);
    hsGBitmap& operator=(const hsGBitmap& other);
    ~hsGBitmap();

    // A config of 8 or more throws (kNqExceptionType, 3).
    void SetConfig(uint8_t config);
    // Also the size and rowBytes; a size whose bytes do not fit 31 bits (or a negative one)
    // leaves config 0 and size 0, and returns false.
    bool SetConfigAndSize(uint8_t config, int32_t width, int32_t height);
    static int32_t ComputeRowBytes(uint8_t config, int32_t width);
    void SetFlags(uint8_t value) { fFlags = value & 7; }
    void SetColorTable(hsGColorTable* table);
    void SetPixels(void* pixels) { fPixels = static_cast<uint8_t*>(pixels); }
    void SetRowBytes(int32_t rowBytes) { fRowBytes = rowBytes; }
    void SetTransparentIndex(uint8_t index) { fTransparentIndex = index; }

    // Fills the pixels (within clip when given) with the colour; configs 0, 3 and 7 throw
    // (kNqExceptionType, kAglErrBadState).
    void EraseColor(const hsGColor& color, hsGRegion* clip = nullptr);

    uint8_t* Pixels() const { return fPixels; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    int32_t RowBytes() const { return fRowBytes; }
    uint8_t Flags() const { return fFlags; }
    uint8_t GetConfig() const { return fConfig; }
    uint8_t BitsPerPixel() const { return fBitsPerPixel; }
    uint8_t TransparentIndex() const { return fTransparentIndex; }
    hsGColorTable* ColorTable() const { return fColorTable; }
    uint8_t* RowAddr(int32_t y) const { return fPixels + intptr_t(y) * fRowBytes; }
    // Bytes of all rows.
    int64_t ByteSize() const { return int64_t(fRowBytes) * fHeight; }

  private:
    uint8_t* fPixels = nullptr;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fRowBytes = 0;
    uint8_t fFlags = 0;
    uint8_t fConfig = 0;
    uint8_t fBitsPerPixel = 0;
    uint8_t fTransparentIndex = 0;
    hsGColorTable* fColorTable = nullptr;
};
