// Sprite blitters: a source bitmap drawn at a whole-pixel position without scaling, so the
// device pixel (x, y) reads the source pixel (x - left, y - top). One member for each pair of
// device and source format, paint alpha and transfer mode; DrawSprite clips the sprite to the
// device and the clip region before a blitter is made.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBlitter.h"

class hsGRegion;
class hsGXferMode;

class hsGSpriteBlitter : public hsGRasterBlitter {
  public:
    // scale: the paint alpha scale (alpha16 >> 8) + 1, 1..256.
    hsGSpriteBlitter(const hsGBitmap& device, const hsGBitmap& source, int32_t left, int32_t top,
                     int32_t scale);

    // Rows and blocks are cut to the sprite's rectangle and the device; rows of a block walk
    // the source and destination together.
    void BlitH(int32_t y, int32_t x, int32_t width) final;
    void BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) final;

    // Takes a new source and position when the source has the configuration (and so the bits
    // per pixel) of the current one; otherwise false and nothing changes.
    virtual bool SetSource(const hsGBitmap& source, int32_t left, int32_t top);

    // A new sprite blitter (the caller's reference). Combinations without a member throw
    // (kNqExceptionType, 5000) or (kNqExceptionType, 5).
    static hsGSpriteBlitter* Choose(const hsGBitmap& device, const hsGBitmap& source, int32_t left,
                                    int32_t top, const hsGColor& colour, hsGXferMode* xfer);
    // Draws the whole sprite at (x, y); a null colour is opaque white. A reusable blitter is
    // given the source first and used when it takes it.
    static void DrawSprite(const hsGBitmap& device, const hsGBitmap& source, int32_t x, int32_t y,
                           const hsGColor* colour, hsGXferMode* xfer, hsGRegion* clip,
                           hsGSpriteBlitter* reuse);

    int32_t Left() const { return fLeft; }
    int32_t Top() const { return fTop; }
    const hsGBitmap& Source() const { return fSource; }

  protected:
    // n > 0 pixels of one row.
    virtual void Row(uint8_t* dst, const uint8_t* src, int32_t n) = 0;
    // height rows of n pixels from dst and src, a row's bytes apart.
    virtual void Rows(uint8_t* dst, const uint8_t* src, int32_t n, int32_t height);

    hsGBitmap fSource;
    int32_t fLeft, fTop;
    int32_t fScale;
};

// Draws nothing (a colour below 1/256 without a transfer mode) and takes every source.
class hsGNullSpriteBlitter : public hsGSpriteBlitter {
  public:
    using hsGSpriteBlitter::hsGSpriteBlitter;
    bool SetSource(const hsGBitmap& source, int32_t left, int32_t top) override;

  protected:
    void Row(uint8_t*, const uint8_t*, int32_t) override {}
};

// The pixel rules of the members, one row each (hsGSpriteRows.cpp); s is the alpha scale.
namespace hsGSpriteRows {
enum Member : int32_t {
    kCopy32,
    kOver32,
    kFade32,
    kOverFade32,
    k32To565,
    kOver32To565,
    kFade32To565,
    kOverFade32To565,
    kCopy565,
    kBlend565,
    kExpand565,
    kExpandFade565,
    kIndex32,
    kIndexFade32,
    kIndex565,
    kIndexFade565,
    kAlpha8,
    kMemberCount
};
typedef void (*Proc)(uint8_t* dst, const uint8_t* src, int32_t n, int32_t s,
                     const hsGBitmap& source);
Proc ProcOf(Member m);
inline void Run(Member m, uint8_t* dst, const uint8_t* src, int32_t n, int32_t s,
                const hsGBitmap& source) {
    ProcOf(m)(dst, src, n, s, source);
}
// kIndex565 over a block of rows: the colour table read and reduced to 5-6-5 once for the
// block rather than once a row, then one look-up a pixel (the same pixels as row by row).
void Index565Rows(uint8_t* dst, int32_t dstRowBytes, const uint8_t* src, int32_t srcRowBytes,
                  int32_t n, int32_t height, const hsGBitmap& source);
} // namespace hsGSpriteRows
