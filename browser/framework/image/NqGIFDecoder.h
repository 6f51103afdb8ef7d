// The image of "image/gif" (GIF87a and GIF89a). The data is scanned once at load for the frame
// table, the timing and the size; each frame keeps its own 8-bit indexed bitmap, decoded when it
// is first drawn and dropped by purges (frames not used in recent draws first). The shown frame
// is composed by drawing the earlier frames under it as their disposal methods say.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/image/NqImage.h"

class hsGColorTable;
class NqGIFReader;

struct NqGIFFrame {
    NqBitmap fBitmap;           // kIndex8Config at the frame size; pixels only while decoded
    int32_t fFrameSeekPos = 0;  // where the frame's blocks begin
    uint16_t delay = 100;       // milliseconds
    uint16_t left = 0, top = 0; // on the logical screen
    uint8_t disposal = 0;       // 2 restore to background, 3 restore to previous
    uint8_t usage = 0;          // bit 7: used in the latest draw; shifted at every draw
};

class NqGIFDecoder : public NqImage {
  public:
    static NqImage* Create();
    ~NqGIFDecoder() override;

    bool seekTo(uint32_t ms, uint32_t* nextDelay) override;
    int32_t getMemoryUsage() override;
    int32_t drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) override;
    int32_t drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, const NqPaint& paint,
                      bool preview) override;
    int32_t load(NqMID* url) override;
    int32_t purge(int32_t bytes) override;
    using NqImage::drawImage;
    using NqImage::drawTiled;

    int32_t frameCount() const { return fCount; }
    const NqGIFFrame* frameAt(int32_t i) const { return i >= 0 && i < fCount ? fFrames[i] : nullptr; }
    int32_t currentFrame() const { return fCurrent; }
    // -1 for ever (no loop extension, or a count of 0).
    int32_t loopCount() const { return fLoopCount; }

  private:
    friend class NqGIFReader;
    NqGIFDecoder() = default;
    NqGIFFrame* frameFor(int32_t index, int32_t seekPos);
    int32_t drawFrame(int32_t i, NqCanvas* canvas, const NqRect* covers, int32_t count,
                      bool tile, const NqRect& bounds, bool mode, const NqPaint& paint);
    void framePurge(int32_t keep, int32_t bytes);
    void shiftUsage();

    NqGIFFrame** fFrames = nullptr;
    int32_t fCount = 0, fCapacity = 0;
    hsGColorTable* fGlobalPalette = nullptr;
    int32_t fCurrent = 0;
    int32_t fLoopCount = -1;
    uint32_t fLoopSum = 0;
    uint16_t fScreenWidth = 0, fScreenHeight = 0;
    uint8_t fBackground = 0;
};
