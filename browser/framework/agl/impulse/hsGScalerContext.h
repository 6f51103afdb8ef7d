// Glyph production: the 'TRec' record that a glyph descriptor carries for text, the scaler
// context that turns character codes into glyph records, images and outlines for one
// descriptor, and the lookup that keeps a strike's glyph records by code.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/memory/nq_heap_object.h"

struct hsGGlyphDescriptor;
class hsGMaskFilter;
class hsGPathEffect;
class hsGRasterizer;
class hsGEffect;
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

// A copy of the descriptor without its effects, with outline width 0 and the identity matrix.
hsGGlyphDescriptor* hsGScalerContextOutlineDescriptor(const hsGGlyphDescriptor* desc);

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
    hsGPathEffect* PathEffect() const { return fPathEffect; }
    hsGRasterizer* Rasterizer() const { return fRasterizer; }
    // The descriptor of the plain outlines the effects start from (no effects, outline width 0,
    // identity matrix), or null when the glyphs need no outline effects.
    const hsGGlyphDescriptor* OutlineDescriptor() const { return fOutlineDesc; }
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
    hsGEffect* EffectFromEntry(const hsGGlyphDescriptor* desc, uint32_t tag);
    // The glyph's image before the mask filter, as 8-bit coverage in mask.
    void UnfilteredImage(const hsGGlyph& glyph, struct hsGMask* mask);
    // The glyph's plain outline with the path effect and the outline stroke applied (text size
    // units, untransformed); false when it is empty.
    bool EffectOutline(uint16_t code, hsPath* out);
    // The outline metrics: the effect outline's bounds under the text matrix, rounded outwards.
    void OutlineMetrics(hsGGlyph* glyph);
    // Coverage of the effect outline in the glyph's bounds (8 bits, rowBytes = width).
    void RenderOutline(const hsGGlyph& glyph, uint8_t* dst);
    hsGMaskFilter* fMaskFilter = nullptr; // re-created from the descriptor's 'MskF' entry
    hsGPathEffect* fPathEffect = nullptr; // re-created from the descriptor's 'PEff' entry
    hsGRasterizer* fRasterizer = nullptr; // re-created from the descriptor's 'Rast' entry
    struct hsGGlyphDescriptor* fOutlineDesc = nullptr;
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
    hsGGlyph* FindGlyph(uint16_t code) {
        uint16_t p = fHash[code & 0x3F];
        if (p != kInvalidHashValue && fGlyphs[p].fCode == code) return &fGlyphs[p];
        return FindGlyphSlow(code);
    }
    void GetGlyph(uint16_t code, hsGGlyph* out) { *out = *FindGlyph(code); }
    hsGFixed GetAdvance(uint16_t code) { return FindGlyph(code)->fAdvanceX; }
    void ForgetImages();
    int32_t GetMemorySize() const { return fCount * 34 + 140; }
    int32_t Count() const { return fCount; }
    // For tests: the record position at index i (sorted by code) and whether a hash slot hit.
    uint16_t IndexAt(int32_t i) const { return fIndex[i]; }
    uint16_t HashSlot(int32_t slot) const { return fHash[slot]; }

  private:
    // FindGlyph past its hash slot: the sorted index, then a new record.
    hsGGlyph* FindGlyphSlow(uint16_t code);
    hsGGlyph* fGlyphs = nullptr;
    uint16_t* fIndex = nullptr;
    int32_t fCount = 0, fCapacity = 0;
    uint16_t fHash[64];
};
