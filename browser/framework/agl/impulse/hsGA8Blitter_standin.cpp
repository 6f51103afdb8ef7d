// Stand-in for the blitters of 8-bit coverage devices: the colour's alpha laid over the pixels
// (source-over, scaled by coverage), or through the attribute's transfer mode.
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"

namespace {
class A8Blitter : public hsGRasterBlitter {
  public:
    A8Blitter(const hsGBitmap& device, const hsGAttribute& attr)
        : hsGRasterBlitter(device), fAlpha(uint8_t(attr.GetColor().a >> 8)), fXfer(attr.GetXferMode()) {
        if (fXfer) fXfer->AddRef();
    }
    ~A8Blitter() override {
        if (fXfer) fXfer->Release();
    }
    void BlitH(int32_t y, int32_t x, int32_t width) override {
        uint8_t* d = Row(y) + x;
        uint8_t src[32];
        for (uint8_t& s : src)
            s = fAlpha;
        const uint8_t* cov = fCoverage;
        while (width > 0) {
            int32_t n = width < 32 ? width : 32;
            if (fXfer) {
                fXfer->XferA8(n, src, d, cov);
            } else {
                for (int32_t i = 0; i < n; i++) {
                    uint32_t s = cov ? (uint32_t(fAlpha) * (cov[i] + 1u)) >> 8 : fAlpha;
                    d[i] = uint8_t(s + ((d[i] * (256 - s)) >> 8));
                }
            }
            d += n;
            if (cov) cov += n;
            width -= n;
        }
    }

  private:
    uint8_t fAlpha;
    hsGXferMode* fXfer;
};
} // namespace

hsGBlitter* hsGA8Blitter::Choose(const hsGBitmap& device, const hsGAttribute& attr, int32_t) {
    return new A8Blitter(device, attr);
}
