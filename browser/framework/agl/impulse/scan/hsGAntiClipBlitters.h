// Clipping wrappers for anti-aliased rows: unlike the plain clippers they also move the
// coverage pointer past the pixels cut on the left.
#pragma once

#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGRegion.h"

class hsGAntiRectClipBlitter : public hsGBlitter {
  public:
    hsGAntiRectClipBlitter(hsGBlitter* target, const hsGIRect& clip) : fTarget(target), fClip(clip) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;

  private:
    hsGBlitter* fTarget;
    hsGIRect fClip;
};

class hsGAntiRegionClipBlitter : public hsGBlitter {
  public:
    hsGAntiRegionClipBlitter(hsGBlitter* target, hsGRegion* clip) : fTarget(target), fClip(clip) {}
    void BlitH(int32_t y, int32_t x, int32_t width) override;

  private:
    hsGBlitter* fTarget;
    hsGRegion* fClip;
};
