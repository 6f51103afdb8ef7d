// Gradient shaders: the base keeps the colour stops and the tile mode; the linear gradient
// varies along the line from one point to another and is constant across it. On 565 devices
// with clamp tiling an opaque linear gradient draws through a blitter of its own that looks
// its colours up in a table of 32 a stop interval.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGShader.h"

class hsGGradientShader : public hsGShader {
  public:
    enum : uint8_t { kTileClamp = 0, kTileRepeat = 1, kTileMirror = 2, kTileDecal = 3 };
    enum : int32_t { kMaxStops = 256 };

    hsGGradientShader() = default;
    hsGGradientShader(const uint8_t** cursor, hsGFixed targetSize);
    ~hsGGradientShader() override;

    // count > 0 needs colours, count > 2 positions (0 .. 1.0, ascending); else throws
    // (kNqExceptionType, kAglErrBadState). With two stops the positions are 0 and 1.0.
    virtual void SetStops(int32_t count, const hsGColor colours[], const hsGFixed positions[], uint8_t tile);
    int32_t GetStops(const hsGColor** colours, const hsGFixed** positions, uint8_t* tile) const;
    int32_t Flatten(uint8_t* buffer) const override;
    bool IsOpaque() const override { return fOpaque; }

  protected:
    // The stops premultiplied under the paint alpha P (0..255), bytes R, G, B, A.
    void Premultiply(uint32_t paintAlpha);

    int32_t fCount = 0;
    hsGColor* fColours = nullptr;
    hsGFixed* fPositions = nullptr;
    uint32_t* fPremul = nullptr;
    hsGFixed* fInvLength = nullptr; // 1.0 / interval length, per interval i (1 .. count - 1)
    uint8_t fTile = kTileClamp;
    bool fStopsOpaque = false;
    bool fOpaque = false;
};

class hsGLinearGradient : public hsGGradientShader {
  public:
    hsGLinearGradient(const hsGPoint& p0, const hsGPoint& p1);
    hsGLinearGradient(const uint8_t** cursor, hsGFixed targetSize);

    void SetPoints(const hsGPoint* p0, const hsGPoint* p1);
    void GetPoints(hsGPoint* p0, hsGPoint* p1) const;

    hsGEffectFactory GetFactory() const override;
    int32_t Flatten(uint8_t* buffer) const override;
    bool SetContext(const hsGBitmap& device, const hsGAttribute& attr, const hsGMatrix* matrix) override;
    void ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count) override;
    hsGBlitter* CreateBlitter(const hsGBitmap& device, const hsGAttribute& attr, const hsGMatrix* matrix,
                              int32_t maskType) override;

    // The parameter (1.0 at p1) at the corner of pixel (x, y) in 32.32, and its step per pixel.
    int64_t ParameterAt(int32_t x, int32_t y) const { return fRow[0] * x + fRow[1] * y + fRow[2]; }
    int64_t ParameterStep() const { return fRow[0]; }
    // The premultiplied colour of a parameter (16.16).
    uint32_t ColourAt(hsGFixed t) const;
    bool Singular() const { return fSingular; }
    // The stop interval i (1 .. count - 1) of a tiled parameter, and the fraction in it.
    int32_t Interval(hsGFixed t, hsGFixed* f) const;
    // The tiled parameter, or -1 for a decal pixel outside.
    hsGFixed Tile(hsGFixed t) const;
    const uint32_t* Premultiplied() const { return fPremul; }
    const hsGFixed* Positions() const { return fPositions; }
    const hsGFixed* InverseLengths() const { return fInvLength; }
    int32_t Count() const { return fCount; }
    bool Degenerate() const { return fDegenerate; }

  private:
    hsGPoint fP0, fP1;
    // t = fRow[0] x + fRow[1] y + fRow[2] (32.32) for a device pixel corner (x, y).
    int64_t fRow[3] = {0, 0, 0};
    bool fSingular = false;   // the drawing matrix cannot be inverted: nothing is shaded
    bool fDegenerate = false; // p0 == p1, or a single stop: one colour
};

// Rows of an opaque clamped linear gradient on a 565 device, from a table of 32 colours a stop
// interval.
class hsGLinearGradient16Blitter : public hsGRasterBlitter {
  public:
    hsGLinearGradient16Blitter(const hsGBitmap& device, hsGLinearGradient* shader);
    ~hsGLinearGradient16Blitter() override;
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    const uint16_t* Table() const { return fTable; }

  private:
    hsGLinearGradient* fShader;
    uint16_t* fTable; // (count - 1) x 32
};
