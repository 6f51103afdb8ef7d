// The blitters that draw one colour on 565 and 32-bit devices, and the shader blitters that draw
// shader colours or go through a transfer mode.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBlitter.h"

class hsGShader;
class hsGXferMode;

// Sixteen bytes of repeated pixels, stored at any address (they alias the device's pixels).
typedef uint16_t hsGPixels16x8 __attribute__((vector_size(16), aligned(1), may_alias));
typedef uint32_t hsGPixels32x4 __attribute__((vector_size(16), aligned(1), may_alias));

// Two and four pixels stored at any pixel address.
typedef uint32_t hsGPixels16x2 __attribute__((aligned(1), may_alias));
typedef uint64_t hsGPixels16x4 __attribute__((aligned(1), may_alias));
// Eight pixels stored at an address that is a multiple of 16.
typedef uint16_t hsGAlignedPixels16x8 __attribute__((vector_size(16), may_alias));

// Fills n pixels with v. Short runs take two stores that may overlap (of two, four or eight
// pixels); longer ones a first store at p, then stores on 16-byte boundaries (none crosses a
// cache line), the last store ending on the last pixel (it may overlap the one before).
inline void hsGFill16(uint16_t* p, int32_t n, uint16_t v) {
    if (n < 8) {
        uint32_t two = uint32_t(v) * 0x10001u;
        if (n >= 4) {
            uint64_t four = uint64_t(two) * 0x100000001ull;
            *reinterpret_cast<hsGPixels16x4*>(p) = four;
            *reinterpret_cast<hsGPixels16x4*>(p + n - 4) = four;
        } else if (n >= 2) {
            *reinterpret_cast<hsGPixels16x2*>(p) = two;
            *reinterpret_cast<hsGPixels16x2*>(p + n - 2) = two;
        } else if (n == 1) {
            p[0] = v;
        }
        return;
    }
    hsGPixels16x8 eight = {v, v, v, v, v, v, v, v};
    *reinterpret_cast<hsGPixels16x8*>(p) = eight;
    uint16_t* last = p + n - 8;
    if (n > 16) {
        // Past the first store, from the next 16-byte boundary (at most eight pixels on).
        uintptr_t a = (reinterpret_cast<uintptr_t>(p) + 16) & ~uintptr_t(15);
        uintptr_t end = reinterpret_cast<uintptr_t>(last);
        for (; a + 48 <= end; a += 64) {
            *reinterpret_cast<hsGAlignedPixels16x8*>(a) = eight;
            *reinterpret_cast<hsGAlignedPixels16x8*>(a + 16) = eight;
            *reinterpret_cast<hsGAlignedPixels16x8*>(a + 32) = eight;
            *reinterpret_cast<hsGAlignedPixels16x8*>(a + 48) = eight;
        }
        for (; a < end; a += 16)
            *reinterpret_cast<hsGAlignedPixels16x8*>(a) = eight;
    }
    *reinterpret_cast<hsGPixels16x8*>(last) = eight;
}

inline void hsGFill32(uint32_t* p, int32_t n, uint32_t v) {
    if (n < 4) {
        for (int32_t i = 0; i < n; i++)
            p[i] = v;
        return;
    }
    hsGPixels32x4 four = {v, v, v, v};
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        *reinterpret_cast<hsGPixels32x4*>(p + i) = four;
        *reinterpret_cast<hsGPixels32x4*>(p + i + 4) = four;
        *reinterpret_cast<hsGPixels32x4*>(p + i + 8) = four;
        *reinterpret_cast<hsGPixels32x4*>(p + i + 12) = four;
    }
    for (; i + 4 <= n; i += 4)
        *reinterpret_cast<hsGPixels32x4*>(p + i) = four;
    if (i < n) *reinterpret_cast<hsGPixels32x4*>(p + n - 4) = four;
}

class hsGColorBlitter16 : public hsGRasterBlitter {
  public:
    hsGColorBlitter16(const hsGBitmap& device, const hsGColor& color);
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    const hsGBitmap* GetSolidColor(uint32_t* value) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;
    bool SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t* oldColor) override;
    uint16_t Value() const { return fValue; }

  private:
    void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    uint8_t fR, fG, fB, fA;
    uint16_t fValue;
};

class hsGAlphaColorBlitter16 : public hsGRasterBlitter {
  public:
    hsGAlphaColorBlitter16(const hsGBitmap& device, const hsGColor& color);
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    void BlitMask(const hsGMask& mask, hsGRegion* clip) override;
    void BlitLentMasks(const hsGLentMask masks[], int32_t count, uint16_t type,
                       hsGRegion* clip) override;
    void BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[],
                   hsGBlitter* opaque) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;
    bool SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t* oldColor) override;

  private:
    void Uniform(uint16_t* p, int32_t n, int32_t h);
    hsGColor fColor;
    bool fBitMask = false; // rows of a 1-bit mask: every pixel with weight a + 1
    uint16_t fLastDst = 0, fLastResult = 0;
};

class hsGColorBlitter32 : public hsGRasterBlitter {
  public:
    hsGColorBlitter32(const hsGBitmap& device, const hsGColor& color);
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    const hsGBitmap* GetSolidColor(uint32_t* value) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;
    bool SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t* oldColor) override;
    uint32_t Value() const { return fValue; }

  private:
    uint32_t fValue;
};

class hsGAlphaColorBlitter32 : public hsGRasterBlitter {
  public:
    hsGAlphaColorBlitter32(const hsGBitmap& device, const hsGColor& color);
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    void BlitMask(const hsGMask& mask, hsGRegion* clip) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;
    bool SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t* oldColor) override;

  protected:
    void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    uint32_t Cover(uint32_t d, uint32_t k) const;
    uint32_t Uniform(uint32_t d) const;
    uint8_t fR, fG, fB, fA;
    uint32_t fPremul;
    bool fBitMask = false;
};

class hsGCoverageColorBlitter32 : public hsGAlphaColorBlitter32 {
  public:
    hsGCoverageColorBlitter32(const hsGBitmap& device, const hsGColor& color)
        : hsGAlphaColorBlitter32(device, color) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[],
                   hsGBlitter* opaque) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;
};

class hsGShaderBlitter : public hsGRasterBlitter {
  public:
    enum Rows { kTransferRows, kCoverageRows };
    hsGShaderBlitter(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType,
                     Rows rows);
    // With a shader of its own instead of the attribute's (the bitmap blitters' indexed road).
    hsGShaderBlitter(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType, Rows rows,
                     hsGShader* shader);
    ~hsGShaderBlitter() override;
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    hsGXferMode* XferMode() const { return fXfer; }
    bool Opaque() const { return fOpaque; }

  private:
    hsGShader* fShader;
    hsGXferMode* fXfer;
    int32_t fMaskType;
    Rows fRows;
    bool fOpaque;
    uint32_t fColor;
    uint32_t fBuffer[32];
};

class hsGShaderDirectBlitter : public hsGRasterBlitter {
  public:
    hsGShaderDirectBlitter(const hsGBitmap& device, hsGShader* shader);
    ~hsGShaderDirectBlitter() override;
    void BlitH(int32_t y, int32_t x, int32_t width) override;

  private:
    hsGShader* fShader;
};
