// The glow mask filter: every covered pixel spreads into a disc, solid out to an inner radius
// and fading linearly to nothing at an outer radius, weakened for partly covered pixels; the
// discs are merged by maximum, and the source may be kept on top.
#pragma once

#include "browser/framework/agl/effects/hsGEffect.h"

class hsGGlowMaskFilter : public hsGMaskFilter {
  public:
    enum : int32_t { kMaxRadius = 64 }; // pixels; larger radii are clamped

    hsGGlowMaskFilter(hsGFixed inner, hsGFixed outer, bool keepSource, hsGFixed refSize);
    hsGGlowMaskFilter(const uint8_t** cursor, hsGFixed targetSize);
    static hsGEffect* CreateProc(const uint8_t** cursor, hsGFixed targetSize);

    hsGEffectFactory GetFactory() const override { return CreateProc; }
    int32_t Flatten(uint8_t* buffer) const override;
    void FilterMask(const hsGMatrix& matrix, const hsGMask& src, hsGMask* dst) override;
    void ComputeBounds(const hsGMatrix& matrix, hsGIRect* bounds) override;

    // The radii for a matrix (whole pixels).
    void ComputeRadii(const hsGMatrix& matrix);
    int32_t InnerRadius() const { return fInnerRadius; }
    int32_t OuterRadius() const { return fOuterRadius; }
    // The kernel value at offset (i, j) for the current radii.
    int32_t KernelAt(int32_t i, int32_t j) const;
    hsGFixed Slope() const;

  private:
    int32_t fKind = 1;
    hsGFixed fInner, fOuter;
    int32_t fInnerRadius = 0, fOuterRadius = 0;
    bool fKeepSource;
};
