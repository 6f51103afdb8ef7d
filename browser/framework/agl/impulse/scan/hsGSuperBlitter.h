// The 4 x 4 supersampling blitter of anti-aliased fills: sub-pixel spans of four sub-rows are
// summed into one row of coverage bytes, handed to the real blitter one pixel row at a time as
// runs of equal coverage (formed when the row is flushed).
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/core/nq_thread.h"

class hsGSuperBlitter : public hsGBlitter {
  public:
    // clip: a complex region or null. Both blitters get a reference.
    hsGSuperBlitter(const hsGIRect& bounds, hsGRegion* clip, hsGBlitter* blitter, hsGBlitter* opaque);
    ~hsGSuperBlitter() override;
    // y and x in sub-pixels (4 per pixel).
    void BlitH(int32_t y, int32_t x, int32_t width) override;
    // Hands a pending row to the real blitter.
    void Flush();

  private:

    hsGIRect fPixBounds;
    hsGRegion* fClip;
    hsGBlitter* fBlitter;
    hsGBlitter* fOpaque;
    int32_t fSuperLeft, fSuperTop;
    int32_t fCurrentRow = 0x7FFFFFFF;
    bool fDirty = false;
    int32_t fWidth;
    int32_t fMinX, fMaxX; // the pixels the pending row touched, [fMinX, fMaxX)
    int32_t* fRuns;
    uint8_t* fAlpha;
    void* fBlock;
};

// A stack guard that destroys (and so flushes) a super blitter when an exception passes.
class hsGAutoSuperBlitter : public NqStackCleanup {
  public:
    explicit hsGAutoSuperBlitter(hsGSuperBlitter* b) : fBlitter(b) {}
    ~hsGAutoSuperBlitter() override {
        if (fBlitter) fBlitter->Release();
    }

  private:
    hsGSuperBlitter* fBlitter;
};
