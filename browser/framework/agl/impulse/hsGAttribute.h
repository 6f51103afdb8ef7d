// The engine's paint: flags, colour, stroke geometry, text settings and the attached objects
// (shader, transfer mode, mask filter, path effect, rasterizer, attachment), with the blitter
// cached for the last device and the glyph descriptor cached for the last matrix.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGIRect.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"
#include "browser/framework/agl/utils/hsGMatrix.h"

class hsGBlitter;
class hsGGlyphCache;
class hsGKeptStrike;
class hsPath;
class hsGTextContext;
class hsGShader;
class hsGXferMode;
struct hsGGlyphDescriptor;

struct hsGTextStyle : NqHeapObject {
    hsGFixed weight = 0x10000, skew = 0, scaleX = 0x10000, textOffsetX = 0, outlineWidth = 0,
             underlineThickness = 0, underlinePosition = 0, shadowDX = 0, shadowDY = 0;
    bool IsIdentity() const {
        return weight == 0x10000 && skew == 0 && scaleX == 0x10000 && textOffsetX == 0 &&
               outlineWidth == 0 && underlineThickness == 0 && underlinePosition == 0 &&
               shadowDX == 0 && shadowDY == 0;
    }
    bool IsValid() const { return weight > 0 && scaleX > 0 && outlineWidth >= 0 && underlineThickness >= 0; }
    bool operator==(const hsGTextStyle& o) const;
    // Style codes: bit 0 bold, 1 italic, 2 underline, 3 outline, 4 shadow.
    static void FromFlags(uint32_t code, hsGTextStyle* out);
    static uint32_t ToFlags(const hsGTextStyle& style);
};

struct hsGTextLayout : NqHeapObject {
    uint32_t flags = 0;
    hsGFixed alignment = 0, wordSpacing = 0, letterSpacing = 0;
    bool IsZero() const { return flags == 0 && alignment == 0 && wordSpacing == 0 && letterSpacing == 0; }
    bool operator==(const hsGTextLayout& o) const {
        return flags == o.flags && alignment == o.alignment && wordSpacing == o.wordSpacing &&
               letterSpacing == o.letterSpacing;
    }
};

class hsGAttribute : public hsGRefObject {
  public:
    enum : uint32_t {
        kSmooth_Flag = 0x0001,
        kStroke_Flag = 0x0002,
        kFilterBitmap_Flag = 0x0004,
        kKerning_Flag = 0x0010,
        kTextAsPaths_Flag = 0x0020,
        kOpaqueBlack_Flag = 0x1000,
        kKeepGlyphColor_Flag = 0x2000,
        kOnePixelRect_Flag = 0x80000000,
        kIllegalFlags = 0x7FFFCF00,
    };
    enum : uint8_t { kUTF8Encoding = 0, kUnicodeEncoding = 1 };

    explicit hsGAttribute(uint32_t flags = 0);
    hsGAttribute(const hsGAttribute& other);
    hsGAttribute& operator=(const hsGAttribute& other);
    ~hsGAttribute() override;

    bool SetFlags(uint32_t flags);
    bool SetColor(const hsGColor& c) {
        if (c == fColor) return false;
        fColor = c;
        return true;
    }
    bool SetColorKeepAlpha(uint16_t r, uint16_t g, uint16_t b);
    bool SetAlpha(uint16_t a);
    bool SetStrokeWidth(hsGFixed w) {
        if (w < 0 || w == fStrokeWidth) return false;
        fStrokeWidth = w;
        return true;
    }
    bool SetMiterLimit(hsGFixed m);
    bool SetMinStrokeWidth(hsGFixed w);
    bool SetStrokeCap(uint8_t cap) {
        if (cap > 2 || cap == fStrokeCap) return false;
        fStrokeCap = cap;
        return true;
    }
    bool SetStrokeJoin(uint8_t join) {
        if (join > 2 || join == fStrokeJoin) return false;
        fStrokeJoin = join;
        return true;
    }
    bool SetTextEncoding(uint8_t encoding) {
        if (encoding > 1 || encoding == fTextEncoding) return false;
        fTextEncoding = encoding;
        return true;
    }
    bool SetTextSize(hsGFixed size);
    bool SetFont(void* font);
    bool SetFontTag(int32_t tag) {
        if (tag == fFontTag) return false;
        fFontTag = tag;
        return true;
    }
    bool SetTextStyle(const hsGTextStyle* style);
    bool SetTextLayout(const hsGTextLayout* layout);
    // Code 0 removes the style; else the style of hsGTextStyle::FromFlags.
    void SetTextStyleFlags(uint32_t code);
    uint32_t GetTextStyleFlags() const { return fTextStyle ? hsGTextStyle::ToFlags(*fTextStyle) : 0; }
    bool SetShader(hsGShader* shader);
    bool SetXferMode(hsGXferMode* mode);
    bool SetMaskFilter(hsGRefObject* filter);
    bool SetPathEffect(hsGRefObject* effect);
    bool SetRasterizer(hsGRefObject* rasterizer);
    bool SetAttachment(hsGRefObject* attachment);

    uint32_t GetFlags() const { return fFlags; }
    const hsGColor& GetColor() const { return fColor; }
    hsGFixed GetStrokeWidth() const { return fStrokeWidth; }
    hsGFixed GetMiterLimit() const { return fMiterLimit; }
    hsGFixed GetMinStrokeWidth() const { return fMinStrokeWidth; }
    uint8_t GetStrokeCap() const { return fStrokeCap; }
    uint8_t GetStrokeJoin() const { return fStrokeJoin; }
    uint8_t GetTextEncoding() const { return fTextEncoding; }
    hsGFixed GetTextSize() const { return fTextSize; }
    void* GetFont() const { return fFont; }
    int32_t GetFontTag() const { return fFontTag; }
    const hsGTextStyle* GetTextStyle() const { return fTextStyle; }
    const hsGTextLayout* GetTextLayout() const { return fTextLayout; }
    hsGShader* GetShader() const { return fShader; }
    hsGXferMode* GetXferMode() const { return fXferMode; }
    hsGRefObject* GetMaskFilter() const { return fMaskFilter; }
    hsGRefObject* GetPathEffect() const { return fPathEffect; }
    hsGRefObject* GetRasterizer() const { return fRasterizer; }
    hsGRefObject* GetAttachment() const { return fAttachment; }
    hsGBlitter* CachedBlitter() const { return fCachedBlitter; }
    hsGGlyphDescriptor* CachedDescriptor() const { return fGlyphDescriptor; }
    void* ResolvedFont() const { return fResolvedFont; }
    // For the glyph-descriptor build of the text services.
    void SetCachedDescriptor(hsGGlyphDescriptor* desc, const hsGMatrix* matrix);

    uint32_t GetStrokeStyleCode() const;
    void SetStrokeStyleCode(uint32_t code);
    hsGFixed GetEffectiveStrokeWidth(const hsGMatrix* matrix) const;

    // The cached blitter handed over with its reference (null when there is none or it is
    // not a colour blitter: made with a shader or transfer mode); the attribute keeps none.
    hsGBlitter* TakeColourBlitter();
    // Gives the attribute a colour blitter (with its reference) for its cache, where it has
    // none; GetBlitter uses it only when it suits the attribute then.
    void AdoptBlitter(hsGBlitter* blitter);
    // A blitter with a reference for the caller (the attribute keeps one in its cache).
    hsGBlitter* GetBlitter(const hsGBitmap& device, int32_t maskType, const hsGMatrix* matrix,
                           const hsGIRect* bounds);
    // A text context for this attribute's glyphs under the matrix, with a reference for the caller;
    // its strike taken from and kept in keep when given.
    hsGTextContext* NewTextContext(const hsGMatrix& matrix, hsGKeptStrike* keep = nullptr);
    // The font drawn with: the font, else the toolkit's default font (also kept as the resolved
    // font).
    void* ResolveFont();
    // Text services, over the attribute's encoding.
    int32_t CountChars(int32_t byteLength, const void* text) const;
    // The byte length of the first count characters.
    int32_t ClampCharBytes(int32_t count, int32_t byteLength, const void* text) const;
    // The character count; each advance (with the layout's spacing) in widths when given.
    int32_t GetCharWidths(int32_t byteLength, const void* text, hsGFixed widths[]);
    // The sum of the advances; the strike's ascent and descent vectors when asked.
    hsGFixed MeasureText(int32_t byteLength, const void* text, hsGPoint* ascent = nullptr,
                         hsGPoint* descent = nullptr);
    // The underline band of a text of the width; false without an underline style.
    bool GetUnderlineRect(hsGFixed width, hsGRect* out) const;
    // The glyph outlines of the text at their pen positions appended to path (shifted back by
    // the alignment of the total advance), stopping before the first glyph beyond xLimit when
    // it is not negative, and the underline band.
    void GetTextPath(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y, hsGFixed xLimit,
                     hsPath* path);
    // The glyph strike of this attribute under the matrix (null: identity), with a reference for
    // the caller.
    hsGGlyphCache* GetGlyphCache(const hsGMatrix* matrix);
    // The strike's advance of the character plus the layout's word or letter spacing.
    hsGFixed GetAdvance(uint16_t character);
    // A copy for drawing the text as outlines at size, with a reference for the caller: an
    // outline style becomes a stroke of width outline x size (the outline leaves the style);
    // each effect made for another size is re-created from its flattened form for size, one
    // already made for it is shared.
    hsGAttribute* NewScaledCopy(hsGFixed size) const;
    hsGBlitter* GetBitmapBlitter(const hsGBitmap& device, int32_t maskType, const hsGBitmap& source,
                                 const hsGMatrix& matrix);

  private:
    void DropBlitter();
    void DropDescriptor();
    void ClearAll();

    uint32_t fFlags;
    hsGColor fColor = {0xFFFF, 0, 0, 0};
    hsGFixed fStrokeWidth = 0;
    hsGFixed fMiterLimit = 0x40000;
    hsGFixed fMinStrokeWidth = 0;
    hsGFixed fTextSize = 0xC0000;
    uint8_t fStrokeCap = 0;
    uint8_t fStrokeJoin = 0;
    uint8_t fTextEncoding = 0;
    void* fFont = nullptr;
    // The text style and layout live in the attribute; the pointers are null while unset.
    hsGTextStyle fTextStyleStore;
    hsGTextLayout fTextLayoutStore;
    hsGTextStyle* fTextStyle = nullptr;
    hsGTextLayout* fTextLayout = nullptr;
    hsGShader* fShader = nullptr;
    hsGXferMode* fXferMode = nullptr;
    hsGRefObject* fAttachment = nullptr;
    int32_t fFontTag = -1;
    hsGRefObject* fMaskFilter = nullptr;
    hsGRefObject* fPathEffect = nullptr;
    hsGRefObject* fRasterizer = nullptr;
    hsGBlitter* fCachedBlitter = nullptr;
    void* fResolvedFont = nullptr;
    hsGGlyphDescriptor* fGlyphDescriptor = nullptr;
    hsGMatrix fDescriptorMatrix;
    hsGPoint fTextOffset = {0, 0};
    hsGPoint fShadowOffset = {0, 0};
};

// Sets (or clears) the stroke flag for a scope and restores the flags.
#include "browser/framework/core/nq_exceptions.h"
class hsGAttributeFlagSaver : public NqStackCleanup {
  public:
    hsGAttributeFlagSaver(hsGAttribute* attr, bool stroke) : fAttr(attr), fSaved(attr->GetFlags()) {
        attr->SetFlags(stroke ? fSaved | hsGAttribute::kStroke_Flag : fSaved & ~hsGAttribute::kStroke_Flag);
    }
    ~hsGAttributeFlagSaver() override { fAttr->SetFlags(fSaved); }

  private:
    hsGAttribute* fAttr;
    uint32_t fSaved;
};
