// Text as glyphs: a glyph strike keeps the records, images and outlines of one glyph
// descriptor; a text context turns an encoded text into glyph records and pen positions for one
// attribute under one matrix. Raw drawing draws the glyph images at those positions.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"
#include "browser/framework/agl/utils/hsGMatrix.h"

class hsGAttribute;
class hsPath;
struct hsGTextLayout;
struct RawDraw;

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
    // GetPositions with the glyphs' images (null where a glyph has none, at most the count)
    // fetched in the same visit to the strike; *given images stay locked for the caller, who
    // gives them back with the strike's UnlockImages(*given).
    const hsGPoint* GetPositionsAndImages(const hsGGlyph** glyphs, const hsGTextLayout* layout,
                                          uint8_t* images[], int32_t* given);
    const hsPath* GetGlyphPath(const hsGGlyph& glyph);
    // Draws nothing when the thickness is 0 or the drawing matrix cannot be inverted.
    void DrawUnderline(RawDraw& raw, hsGFixed x, hsGFixed y, hsGFixed advanceX, hsGFixed advanceY);
    // The x advance of each character (at stride bytes apart) with kerning and the layout's
    // spacing applied; never reads past byteLength. Returns the count.
    int32_t GetWidths(int32_t byteLength, const void* text, const hsGTextLayout* layout,
                      hsGFixed* widths, int32_t stride);
    // Moves positions[1..count] by the layout's spacing or justification under the matrix.
    static void ApplyLayout(int32_t count, const uint16_t chars[], hsGPoint positions[],
                            const hsGTextLayout& layout, const hsGMatrix& matrix);
    void GetFontMetrics(hsGPoint* ascent, hsGPoint* descent, hsGPoint* baseline) {
        fStrike->GetFontMetrics(ascent, descent, baseline);
    }
    uint16_t CharToGlyph(uint16_t character) const { return character; }
    void Purge() { fStrike->Reset(); }

    // The decoders of the text encodings: the number of characters of the bytes, the codes in
    // out when not null. UTF-8: a 4-byte sequence is one character (the missing glyph, U+FFFD),
    // a sequence cut by the end ends the text. UTF-16: an odd last byte is dropped.
    static int32_t DecodeUTF8(const uint8_t* bytes, int32_t length, uint16_t* out);
    static int32_t DecodeUTF16(const uint8_t* bytes, int32_t length, uint16_t* out);

  private:
    friend class hsGAttribute;
    hsGTextContext() = default;
    const hsGPoint* Place(const hsGGlyph** glyphs, const hsGTextLayout* layout);
    void FreeText();
    // Back to the state of a new context, its text and strike let go.
    void Renew();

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
    hsGPoint fExtra = {0, 0}, fOffset = {0, 0};
    hsGMatrix fMatrix;
    // The records, positions and codes of a short text (16 characters) live in the context.
    static constexpr int32_t kInlineChars = 16;
    alignas(8) uint8_t fInline[kInlineChars * sizeof(hsGGlyph) + (kInlineChars + 1) * sizeof(hsGPoint) +
                               kInlineChars * 2];
};
