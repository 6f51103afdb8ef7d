// Blitters of 8-bit coverage devices (glyph images, masks, alpha layers): the opaque one writes
// 255, the alpha one lays the colour's alpha over the pixels, the shader one blends a shader's
// (or the colour's) alphas through a transfer mode; the coverage copy only copies coverage.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBlitter.h"

class hsGShader;
class hsGXferMode;

namespace hsGA8Blitter {
// A shader or a transfer mode gives the shader blitter; else an alpha below 0xFF00 or the
// smooth flag the alpha blitter; else the opaque blitter.
hsGBlitter* Choose(const hsGBitmap& device, hsGShader* shader, hsGXferMode* xfer,
                   const hsGColor& colour, bool smooth);
} // namespace hsGA8Blitter

class hsGA8OpaqueBlitter : public hsGRasterBlitter {
  public:
    explicit hsGA8OpaqueBlitter(const hsGBitmap& device) : hsGRasterBlitter(device) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    const hsGBitmap* GetSolidColor(uint32_t* value) override;
    void BlitMask(const hsGMask& mask, hsGRegion* clip) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;
};

class hsGA8AlphaBlitter : public hsGRasterBlitter {
  public:
    hsGA8AlphaBlitter(const hsGBitmap& device, const hsGColor& colour)
        : hsGRasterBlitter(device), fAlpha(colour.a >> 8) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    void BlitMask(const hsGMask& mask, hsGRegion* clip) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;

  private:
    uint32_t fAlpha;
};

class hsGA8ShaderBlitter : public hsGRasterBlitter {
  public:
    hsGA8ShaderBlitter(const hsGBitmap& device, hsGShader* shader, hsGXferMode* xfer,
                       const hsGColor& colour);
    ~hsGA8ShaderBlitter() override;
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    bool Opaque() const { return fOpaque; }

  private:
    uint8_t fBuffer[32];
    hsGShader* fShader;
    hsGXferMode* fXfer;
    bool fOpaque;
};

// Copies coverage bytes into the rows (255 where a row has none); rows are cut to the device.
class hsGCoverageCopyBlitter : public hsGRasterBlitter {
  public:
    explicit hsGCoverageCopyBlitter(const hsGBitmap& device) : hsGRasterBlitter(device) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;
};
