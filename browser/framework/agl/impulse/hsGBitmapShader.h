// The bitmap shader: a bitmap sampled through the inverse of the drawing matrix, with one of
// four tile modes, nearest or bilinear sampling and the paint alpha. Each drawing gets a span
// context that holds the inverse matrix and produces the rows.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGShader.h"

class hsGBitmapShaderContext;

class hsGBitmapShader : public hsGShader {
  public:
    enum : uint8_t { kTileClamp = 0, kTileRepeat = 1, kTileMirror = 2, kTileDecal = 3 };
    // The tag of a flattened bitmap shader in a glyph descriptor entry, before its form.
    static constexpr uint32_t kEntryTag = 0x426D7053; // 'BmpS'

    // The pixels are not copied: they must outlive the shader.
    hsGBitmapShader(const hsGBitmap& bitmap, uint8_t tile);
    // From this engine's own flattened form (the factory's road): the record is taken as it is.
    hsGBitmapShader(const uint8_t** cursor, hsGFixed targetSize);
    ~hsGBitmapShader() override;

    hsGEffectFactory GetFactory() const override;
    // The base part, one byte tile mode and the bitmap record (its pixel and colour-table
    // pointers at the host's pointer width; the pixels are not written).
    int32_t Flatten(uint8_t* buffer) const override;
    bool SetContext(const hsGBitmap& device, const hsGAttribute& attr,
                    const hsGMatrix* matrix) override;
    bool IsOpaque() const override;
    void ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count) override;

    // A new span context for the source (releasing the previous one).
    virtual hsGBitmapShaderContext* CreateContext(const hsGBitmap& source);
    // Frees owned pixels, then takes a copy of the record (or clears it) and the ownership.
    virtual void SetBitmap(const hsGBitmap* bitmap, bool ownsPixels);

    // A glyph descriptor entry's data: kEntryTag then the flattened form; the size.
    int32_t FlattenEntry(uint8_t* buffer) const;
    // Reads an entry back from outside data of the given length: null unless it is complete,
    // the tile mode known, the config below 8 and the sizes and rowBytes consistent with it
    // (rows of at least width pixels, starting on a whole pixel, all within 31 bits).
    static hsGBitmapShader* ReadEntry(const uint8_t* data, uint32_t length);
    // Whether a bitmap record can be sampled safely within rowBytes x height bytes.
    static bool RecordConsistent(uint8_t config, uint8_t bitsPerPixel, int32_t width,
                                 int32_t height, int32_t rowBytes);

    const hsGBitmap& Bitmap() const { return fBitmap; }
    uint8_t Tile() const { return fTile; }
    hsGBitmapShaderContext* Context() const { return fContext; }

  private:
    hsGBitmapShaderContext* fContext = nullptr;
    hsGBitmap fBitmap;
    uint8_t fTile;
    bool fOwnsPixels = false;
};

class hsGBitmapShaderContext : public hsGShader {
  public:
    hsGBitmapShaderContext(const hsGBitmap& source, uint8_t tile);
    // The attribute's alpha and filter flag and the inverse of the matrix (null: identity).
    bool SetContext(const hsGBitmap& device, const hsGAttribute& attr,
                    const hsGMatrix* matrix) override;
    bool IsOpaque() const override { return fOpaque; }
    // Rows where nothing can be sampled (a singular matrix, no pixels, a config without
    // routines) are transparent black.
    void ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count) override;
    bool Singular() const { return fSingular; }

  private:
    uint32_t Sample(hsGFixed fx, hsGFixed fy) const;
    uint32_t Pixel(int32_t x, int32_t y) const;
    int32_t TileCoord(int64_t v, int32_t size) const;

    hsGBitmap fSource;
    hsGMatrix fInverse;
    uint32_t fInverseType = 0;
    uint8_t fTile;
    bool fFilter = false;
    bool fSingular = false;
    bool fDrawable = false;
    bool fOpaque = false;
    bool fGeneralIndex = false;
    uint32_t fA8 = 255;
    int32_t fTransparent = -1;
    uint32_t fPalette[256];
};
