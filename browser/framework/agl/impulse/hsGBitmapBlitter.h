// Blitters that draw a source bitmap through a scaling, rotating or skewing matrix onto a 565
// or 32-bit device: nearest or bilinear sampling, the paint's alpha, or a transfer mode.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/utils/hsGMatrix.h"

class hsGXferMode;

class hsGBitmapBlitter : public hsGRasterBlitter {
  public:
    enum Member {
        kIndex565,
        k32To565,
        k32To565Filter,
        k565To565,
        k565To565Filter,
        kXfer32To565,
        kXfer565To565,
        kIndex32,
        kRGB32,
        kARGB32,
        kRGB32Filter,
        kARGB32Filter,
        k565To32,
        kXfer32To32,
    };

    // A new blitter (the caller's reference); a matrix without inverse gives a blitter that
    // draws nothing. Unsupported devices throw (kNqExceptionType, 3), sources 5.
    static hsGBlitter* Choose(const hsGBitmap& device, int32_t maskType, const hsGBitmap& source,
                              const hsGAttribute& attr, const hsGMatrix& matrix);

    hsGBitmapBlitter(const hsGBitmap& device, const hsGBitmap& source, Member member,
                     const hsGMatrix& inverse, int32_t scale, hsGXferMode* xfer);
    ~hsGBitmapBlitter() override;
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    Member GetMember() const { return fMember; }
    int32_t Scale() const { return fScale; }

  private:
    // The source pixel as 32-bit channels (opaque sources read alpha 255).
    uint32_t Source32(int32_t sx, int32_t sy) const;
    uint32_t Filter32(hsGFixed fx, hsGFixed fy) const;
    uint16_t Filter565(hsGFixed fx, hsGFixed fy) const;
    void Pixel565(uint16_t* d, hsGFixed fx, hsGFixed fy);
    void Pixel32(uint32_t* d, hsGFixed fx, hsGFixed fy);

    hsGBitmap fSource;
    Member fMember;
    hsGMatrix fInverse;
    uint32_t fInverseType;
    int32_t fScale; // 1..256, or the RGB32 value
    bool fSourceAlpha;
    int32_t fTransparent; // -1 for none
    hsGXferMode* fXfer;
};
