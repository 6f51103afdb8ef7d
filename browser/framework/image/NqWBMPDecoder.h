// Two small frame images decoded whole at full size: the one-bit wireless bitmap of WAP (type 0
// WBMP) into an indexed bitmap of black and white, and the suite's own container of a ready
// 32-bit bitmap packed with LZRW1.
#pragma once

#include "browser/framework/image/NqFrameImage.h"

class NqSeekableSource;

class NqWBMPDecoder : public NqFrameImage {
  public:
    static NqImage* Create();
    int32_t load(NqMID* url) override;
    int32_t decodeFrame(int32_t scale, const NqRect& visible, NqFrame* frame, NqRect* srcRect,
                        NqRefCnt** state, uint16_t* scanlines) override;
    // A WAP multi-byte integer (7 bits a byte, most significant first); false at the end of the
    // data or after more than 4 bytes.
    static bool ReadMultiByte(NqSeekableSource* source, uint32_t* value);

  private:
    int32_t fPixelPos = -1;
};

class NqLZRW1Image : public NqFrameImage {
  public:
    static NqImage* Create();
    int32_t load(NqMID* url) override;
    int32_t decodeFrame(int32_t scale, const NqRect& visible, NqFrame* frame, NqRect* srcRect,
                        NqRefCnt** state, uint16_t* scanlines) override;

  private:
    uint32_t fWidth = 0, fHeight = 0, fRowBytes = 0, fUnpacked = 0, fPacked = 0;
    int32_t fDataPos = -1;
};
