// Still images decoded at the scale a drawing needs (1/1, 1/2, 1/4 or 1/8, from the canvas
// matrix), with the decoded frames kept in one shared frame cache so that a redraw does not
// decode again. Decoders implement load (the header) and decodeFrame (the pixels).
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/image/NqImage.h"

class NqFrameImage;

struct NqFrame {
    NqBitmap fBitmap;
    NqRect srcRect{0, 0, 0, 0}; // the part of the image (16.16) the bitmap shows
    uint8_t level = 0;
    NqFrameImage* fID = nullptr; // no reference
    NqFrame* fNext = nullptr;
};

class NqFrameImage : public NqImage {
  public:
    NqFrameImage() = default;
    ~NqFrameImage() override;

    bool seekTo(uint32_t ms, uint32_t* nextDelay) override;
    int32_t getMemoryUsage() override;
    int32_t drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) override;
    int32_t drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, const NqPaint& paint,
                      bool preview) override;
    int32_t drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst,
                       const NqPaint& paint, bool preview) override;
    int32_t purge(int32_t bytes) override;
    using NqImage::drawImage;
    using NqImage::drawScaled;
    using NqImage::drawTiled;

    // Fills the frame's bitmap with the image reduced by scale (1, 2, 4 or 8). A decoder that
    // stops before the end keeps its state in *state, counts the rows done in *scanlines and
    // answers 0 or 1; a finished decode leaves *state nil.
    virtual int32_t decodeFrame(int32_t scale, const NqRect& visible, NqFrame* frame,
                                NqRect* srcRect, NqRefCnt** state, uint16_t* scanlines) = 0;

    static int32_t LevelFor(int32_t ratio);
    // False when the calling thread's application has a key event waiting.
    static bool ShouldContinue();

  protected:
    void setSize16(int32_t width, int32_t height);

  private:
    int32_t Draw(NqCanvas* canvas, bool tile, bool mode, const NqRect& src, const NqRect& dst,
                 const NqPaint& paint, bool preview);
    int32_t drawFrame(NqCanvas* canvas, NqFrame* frame, bool tile, bool mode, const NqRect& src,
                      const NqRect& dst, const NqPaint& paint, int32_t result);
    void dropPartial();

    NqFrame* fPartialFrame = nullptr;
    NqRefCnt* fObjPtr = nullptr;
    NqRect fPartialBounds{0, 0, 0, 0};
    uint16_t fScanlines = 0;
};

// The shared list of decoded frames, newest first, under one lock; frames being drawn or
// decoded are outside it and cannot be purged meanwhile.
class NqFrameCache {
  public:
    static void Start();
    static void Stop();
    static void Attach(NqFrame* frame);
    static void RemoveFramesOf(NqFrameImage* image);
    // The frame of the image whose srcRect contains rect with the smallest level, unlinked.
    static NqFrame* FindFrame(NqFrameImage* image, const NqRect& rect);
    // Frees the oldest frames until bytes are counted (height x row bytes + 104 each).
    static int32_t Purge(int32_t bytes);
    static int32_t Reclaim(int32_t bytes, int32_t severity, void* user);
    static int32_t Count();
    static void Free(NqFrame* frame);
};
