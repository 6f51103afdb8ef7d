// The frame image of "image/bmp": Windows (40-byte header) and OS/2 (12-byte header) bitmaps of
// 1, 4, 8, 16, 24 and 32 bits per pixel, RLE8 and RLE4 compression, 16-bit bit-field masks,
// rows bottom-up or top-down. Decoded at full size, in one go, into indexed (1 to 8 bits),
// RGB 5-6-5 (16 bits) or opaque 32-bit pixels (24 and 32 bits).
#pragma once

#include "browser/framework/image/NqFrameImage.h"

class NqBMPImage : public NqFrameImage {
  public:
    // The reader's error codes (0 none); ErrorResult gives the image result of one.
    enum Error : int32_t {
        kNoError = 0,
        kNoMemory = 1,
        kBadState = 2,
        kNoSignature = 3,
        kBadSignature = 4,
        kShortFileHeader = 5,
        kShortInfoHeader = 6,
        kBadHeaderSize = 7,
        kBadPlanes = 8,
        kBadCompression = 9,
        kBadDimensions = 10,
        kBadDepth = 11,
        kShortPalette = 12,
        kShortMasks = 13,
        kShortData = 14,
        kBadColourCount = 15,
        kErrorCount
    };
    static int32_t ErrorResult(int32_t code);
    static const char* ErrorText(int32_t code);

    static NqImage* Create();
    int32_t load(NqMID* url) override;
    int32_t decodeFrame(int32_t scale, const NqRect& visible, NqFrame* frame, NqRect* srcRect,
                        NqRefCnt** state, uint16_t* scanlines) override;
    // The error code of the last load or decode.
    int32_t lastError() const { return fError; }

  private:
    int32_t fError = 0;
};
