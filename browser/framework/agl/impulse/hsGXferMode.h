// Transfer modes replace a blitter's standard blend: they receive a span of premultiplied
// 32-bit source colours (or source alphas for 8-bit devices), the destination pixels and an
// optional coverage byte per pixel (null: full coverage).
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"

class hsGColorTable;

class hsGXferMode : public hsGRefObject {
  public:
    enum Mode : int32_t {
        kClear = 0,
        kSrc = 1,
        kSrcOver = 2,
        kDstOver = 3,
        kSrcIn = 4,
        kDstIn = 5,
        kSrcOut = 6,
        kDstOut = 7,
    };
    // Flags of SetFlags: the source is opaque.
    enum : uint32_t { kOpaqueSource = 1 };

    virtual void SetFlags(uint32_t) {}
    virtual void Xfer32(int32_t, const uint32_t[], uint32_t[], const uint8_t[]) {}
    virtual void Xfer16(int32_t, const uint32_t[], uint16_t[], const uint8_t[]) {}
    virtual void XferIndex8(int32_t, const uint32_t[], uint8_t[], hsGColorTable*, const uint8_t[]) {}
    virtual void XferA8(int32_t, const uint8_t[], uint8_t[], const uint8_t[]) {}
    virtual hsGBlitter* CreateBlitter(const hsGBitmap&, bool, const hsGColor&, bool) { return nullptr; }

    // 0 the clear mode, 2 source-over, any other number the Porter-Duff mode of that number.
    static hsGXferMode* Create(int32_t mode);
};

class hsGSrcXferMode : public hsGXferMode {
  public:
    void Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) override;
    void Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) override;
    void XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) override;
};

class hsGSrcOverXferMode : public hsGXferMode {
  public:
    void Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) override;
    void Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) override;
    void XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) override;
};

class hsGPorterDuffXferMode : public hsGXferMode {
  public:
    typedef uint32_t (*Proc32)(uint32_t src, uint32_t dst);
    typedef uint8_t (*Proc8)(uint8_t src, uint8_t dst);
    explicit hsGPorterDuffXferMode(int32_t mode);
    void Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) override;
    void XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) override;
    int32_t ModeNumber() const { return fMode; }

  private:
    int32_t fMode;
    Proc32 fProc32;
    Proc8 fProc8;
};

class hsGSaturationXferMode : public hsGXferMode {
  public:
    explicit hsGSaturationXferMode(int32_t amount);
    void SetFlags(uint32_t flags) override { fFlags = flags; }
    void Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) override;
    void Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) override;
    void XferIndex8(int32_t, const uint32_t[], uint8_t[], hsGColorTable*, const uint8_t[]) override;
    void XferA8(int32_t, const uint8_t[], uint8_t[], const uint8_t[]) override;
    // The mode's tenth operation, which nothing supports.
    virtual void Unsupported();

  private:
    void Saturate(uint32_t src, int32_t* r, int32_t* g, int32_t* b) const;
    int32_t fAmount; // amount + 1, 1..256
    uint32_t fFlags = 0;
};

class hsGXorXferMode : public hsGXferMode {
  public:
    hsGXorXferMode(uint8_t r, uint8_t g, uint8_t b) : fR(r), fG(g), fB(b) {}
    void Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) override;
    void Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) override;
    void XferIndex8(int32_t n, const uint32_t src[], uint8_t dst[], hsGColorTable* table,
                    const uint8_t cov[]) override;
    void XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) override;
    hsGBlitter* CreateBlitter(const hsGBitmap& device, bool smooth, const hsGColor& color,
                              bool flag) override;
    uint8_t R() const { return fR; }
    uint8_t G() const { return fG; }
    uint8_t B() const { return fB; }

  private:
    uint8_t fR, fG, fB;
};

class hsGInvertXferMode : public hsGXferMode {
  public:
    void Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) override;
    void Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) override;
    void XferIndex8(int32_t n, const uint32_t src[], uint8_t dst[], hsGColorTable* table,
                    const uint8_t cov[]) override;
    void XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) override;
};

// The XOR mode's own blitter for opaque colours without coverage: XORs one value into every
// pixel of a run.
class hsGXorBlitter : public hsGRasterBlitter {
  public:
    hsGXorBlitter(const hsGBitmap& device, hsGXorXferMode* mode, const hsGColor& color);
    ~hsGXorBlitter() override;
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) override;
    bool Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) override;
    uint32_t Value() const { return fValue; }

  private:
    void ComputeValue();
    hsGXorXferMode* fMode;
    uint8_t fR, fG, fB, fA;
    uint32_t fValue = 0;
};
