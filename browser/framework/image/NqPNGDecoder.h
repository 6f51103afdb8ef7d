// The frame image of "image/png": PNG data read from the image's content source with libpng,
// decoded straight at 1/1, 1/2, 1/4 or 1/8 of its size (Adam7 interlacing at every scale reading
// only the passes the scale needs), into 8-bit indexed pixels with the palette (opaque palette
// images) or premultiplied 32-bit pixels.
#pragma once

#include "browser/framework/image/NqFrameImage.h"

class NqPNGDecoder : public NqFrameImage {
  public:
    // The registry's factory: a new decoder image, nil when an exception passes.
    static NqImage* Create();

    int32_t load(NqMID* url) override;
    int32_t decodeFrame(int32_t scale, const NqRect& visible, NqFrame* frame, NqRect* srcRect,
                        NqRefCnt** state, uint16_t* scanlines) override;
};
