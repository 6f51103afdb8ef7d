// Glyph production: the 'TRec' record that a glyph descriptor carries for text, the scaler
// context that turns character codes into glyph records, images and outlines for one
// descriptor, and the lookup that keeps a strike's glyph records by code.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/memory/nq_heap_object.h"

struct hsGGlyphDescriptor;
class hsGMaskFilter;
class hsPath;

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

// Whether a glyph has a colour of its own (0xAARRGGBB in colour); this system has none.
bool NqGlyphColorQuery(uint16_t glyph, uint32_t* colour);

// The text entry of a glyph descriptor.
struct hsGTextRec {
    hsGFixed fTextSize;
    hsGFixed fMatrix[9]; // the text matrix without translation
    uint16_t fFlags;     // the attribute's flags (bit 0 smooth edges, bit 4 kerning)
    uint16_t fEncoding;
    int32_t fFontId; // the font list's face id
    hsGFixed fWeight, fSkew, fScaleX, fMiterLimit, fOutlineWidth;
    uint32_t fStrokeStyle;
};

class hsGScalerContext;
// The factory that a descriptor's 'Sclr' entry holds.
typedef hsGScalerContext* (*hsGScalerFactory)(const hsGGlyphDescriptor* desc);

class hsGScalerContext : public NqHeapObject {
  public:
    enum : int32_t { k1Bit_MaskType = 0, kAlpha_MaskType = 1 };

    // Throws ("S32", 5000) when the descriptor has no 'TRec' entry.
    explicit hsGScalerContext(const hsGGlyphDescriptor* desc);
    virtual ~hsGScalerContext();

    // Fill the record's size, origin and advances.
    virtual void GenerateMetrics(hsGGlyph* glyph);
    // Write height x rowBytes bytes of the mask type.
    virtual void GenerateImage(const hsGGlyph& glyph, uint8_t* dst);
    // The untransformed outline (text size units, y down).
    virtual void GeneratePath(const hsGGlyph& glyph, hsPath* path);
    virtual void GetFontMetrics(hsGPoint* ascent, hsGPoint* descent);
    // Adjusts the pen positions (count + 1) of the codes; records may be null.
    virtual void Kern(int32_t count, const uint16_t codes[], hsGGlyph glyphs[],
                      hsGPoint positions[]);

    // 8-bit coverage under a mask filter, else the scaler's own type.
    int32_t GetMaskType() const { return fMaskFilter ? kAlpha_MaskType : fMaskType; }
    hsGMaskFilter* MaskFilter() const { return fMaskFilter; }
    bool Kerns() const { return fKerning; }
    const hsGTextRec& Rec() const { return fRec; }

    // Metrics with the emoticon, colour-glyph and row-size rules; a throw gives an empty record.
    void GlyphMetrics(hsGGlyph* glyph);
    void GlyphImage(const hsGGlyph& glyph, uint8_t* dst);
    // On a throw the path is left empty.
    void GlyphPath(const hsGGlyph& glyph, hsPath* path);

  protected:
    hsGTextRec fRec;
    hsGMatrix fMatrix;
    int32_t fMaskType = kAlpha_MaskType;
    bool fKerning = false;

  private:
    // The glyph's image before the mask filter, as 8-bit coverage in mask.
    void UnfilteredImage(const hsGGlyph& glyph, struct hsGMask* mask);
    hsGMaskFilter* fMaskFilter = nullptr; // re-created from the descriptor's 'MskF' entry
};

// A strike's glyph records by code: records in creation order, an index sorted by code and a
// 64-slot hash of recently found records.
class hsG16BitLookup {
  public:
    enum : uint16_t { kInvalidHashValue = 0xFFFF };
    hsG16BitLookup();
    ~hsG16BitLookup();
    hsG16BitLookup(const hsG16BitLookup&) = delete;
    hsG16BitLookup& operator=(const hsG16BitLookup&) = delete;

    hsGScalerContext* fScalerContext = nullptr;

    // The record, created on a miss (the pointer is valid until the next miss).
    hsGGlyph* FindGlyph(uint16_t code);
    void GetGlyph(uint16_t code, hsGGlyph* out) { *out = *FindGlyph(code); }
    hsGFixed GetAdvance(uint16_t code) { return FindGlyph(code)->fAdvanceX; }
    void ForgetImages();
    int32_t GetMemorySize() const { return fCount * 34 + 140; }
    int32_t Count() const { return fCount; }
    // For tests: the record position at index i (sorted by code) and whether a hash slot hit.
    uint16_t IndexAt(int32_t i) const { return fIndex[i]; }
    uint16_t HashSlot(int32_t slot) const { return fHash[slot]; }

  private:
    hsGGlyph* fGlyphs = nullptr;
    uint16_t* fIndex = nullptr;
    int32_t fCount = 0, fCapacity = 0;
    uint16_t fHash[64];
};
