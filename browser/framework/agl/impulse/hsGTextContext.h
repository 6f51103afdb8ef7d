// Text as glyphs: a glyph strike keeps the records, images and outlines of one glyph
// descriptor; a text context turns an encoded text into glyph records and pen positions for one
// attribute under one matrix. Raw drawing draws the glyph images at those positions.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGRefObject.h"
#include "browser/framework/agl/utils/hsGMatrix.h"

class hsGAttribute;
class hsPath;
struct hsGTextLayout;
struct RawDraw;

struct hsGGlyph {
    enum : uint16_t { kOwnColor_Flag = 0x0001, kAttachment_Flag = 0x0002 };
    uint16_t fCode;
    uint16_t fFlags;
    uint16_t fSpare;
    uint16_t fWidth, fHeight, fRowBytes;
    hsGFixed fLeft, fTop; // of the image, relative to the pen
    hsGFixed fAdvanceX, fAdvanceY;
    int32_t fImage; // offset in the strike's image memory, -1 before it is rendered
};

class hsGGlyphCache : public NqHeapObject {
  public:
    // The glyph's image (height x rowBytes bytes of the strike's mask type), or null. When not
    // null the image memory stays locked once for the caller, who calls UnlockImage after drawing.
    uint8_t* GetGlyphImage(uint16_t code);
    void UnlockImage();
    // The glyph's outline, owned by the strike; null for a glyph of width 0.
    const hsPath* GetGlyphPath(const hsGGlyph& glyph);
};

class hsGTextContext : public hsGRefObject {
  public:
    ~hsGTextContext() override;

    uint8_t MaskFormat() const { return fMaskFormat; }
    bool HasUnderline() const { return fUnderline != 0; }
    hsGGlyphCache* Strike() const { return fStrike; }

    // The number of characters of the text.
    int32_t SetText(int32_t byteLength, const void* text);
    // The records of the text's characters, or null when the count is 0.
    const hsGGlyph* GetGlyphs();
    void GetGlyph(uint16_t character, hsGGlyph* out);
    // count + 1 pen positions (the first (0, 0)), or null when the count is 0; the records too.
    const hsGPoint* GetPositions(const hsGGlyph** glyphs, const hsGTextLayout* layout);
    const hsPath* GetGlyphPath(const hsGGlyph& glyph);
    void DrawUnderline(RawDraw& raw, hsGFixed x, hsGFixed y, hsGFixed advanceX, hsGFixed advanceY);

  private:
    friend class hsGAttribute;
    hsGTextContext() = default;

    uint8_t fMaskFormat = 0;
    uint8_t fTextEncoding = 0;
    uint16_t fUnderline = 0;
    uint32_t fCount = 0;
    hsGGlyph* fGlyphs = nullptr;
    hsGPoint* fPositions = nullptr;
    uint16_t* fChars = nullptr;
    hsGGlyphCache* fStrike = nullptr;
    hsGFixed fTextSize = 0;
    hsGFixed fUnderlinePosition = 0, fUnderlineThickness = 0;
    uint32_t fFlags = 0;
    hsGMatrix fMatrix;
};

// Whether a glyph has a colour of its own (0xAARRGGBB in colour); this system has none.
bool NqGlyphColorQuery(uint16_t glyph, uint32_t* colour);
