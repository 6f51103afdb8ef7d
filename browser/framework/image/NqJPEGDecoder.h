// The frame image of "image/jpeg" (also "image/jpg" and "image/pjpeg"): JPEG data read from the
// image's content source by libjpeg through a source manager of our own, scaled by libjpeg to
// 1/1, 1/2, 1/4 or 1/8 while decoding, only the rows and columns of the visible part kept, as
// RGB 5-6-5 pixels. The decode gives way every 8 rows when a key waits or the user cancelled
// and resumes at the next row on the next draw. At 1/8 an EXIF thumbnail at least as large as
// the frame asked for is decoded instead of the picture.
#pragma once

#include "browser/framework/image/NqFrameImage.h"

class NqJPEGDecoder : public NqFrameImage {
  public:
    static NqImage* Create();

    int32_t load(NqMID* url) override;
    int32_t decodeFrame(int32_t scale, const NqRect& visible, NqFrame* frame, NqRect* srcRect,
                        NqRefCnt** state, uint16_t* scanlines) override;
};

// The exception code of every libjpeg error (its error exit throws ("S32", kNqJpegError)).
constexpr int32_t kNqJpegError = 5000;
