// The toolkit's paint: colour, stroke, text size, font and style, alignment and spacing, dash,
// opacity, a soft shadow, an attachment that draws emoticon glyphs, and layers (copies of other
// paints drawn at offsets). The canvas turns it into the engine's attribute with toAttribute.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/graphics/NqBitmap.h"

class hsGAttribute;
class hsGGlyphCache;
class NqCanvas;
class NqPaint;
class NqString;
struct NqRODomNode;

typedef uint32_t NqColor; // 0xAARRGGBB
// A font handle: a device font id below 0x10000, or another font's handle; 0 is none.
typedef uintptr_t NqFontID;

// An object that draws the attachment glyphs (emoticons) of text drawn with a paint.
class NqPaintAttachment : public NqRefCnt {
  public:
    virtual void draw(NqCanvas* canvas, const NqPaint& paint, uint16_t glyph, hsGFixed x,
                      hsGFixed y) = 0;
};

class NqPaint {
  public:
    enum : uint8_t {
        kBold_FontStyle = 1,
        kItalic_FontStyle = 2,
        kUnderline_FontStyle = 4,
        kStrikeThrough_FontStyle = 8,
        kOverline_FontStyle = 16,
        kFixedWidth_FontStyle = 32,
        kFontStyleMask = 0x3F
    };
    // The same style bits by their short names.
    enum FontStyle : uint8_t {
        kBold = kBold_FontStyle,
        kItalic = kItalic_FontStyle,
        kUnderline = kUnderline_FontStyle,
        kStrikeThrough = kStrikeThrough_FontStyle,
        kOverline = kOverline_FontStyle,
        kFixedWidth = kFixedWidth_FontStyle
    };
    enum Align : uint8_t { kLeftAlign = 0, kCenterAlign = 1, kRightAlign = 2, kAlignCount = 3 };
    enum : uint8_t {
        kStroke_Flag = 1,
        kFilterBitmap_Flag = 2,
        kShadow_Flag = 4,
        kKeepGlyphColor_Flag = 8,
        kAllFlags = 0xF
    };
    enum : uint8_t { kCountCapTypes = 3, kCountJoinTypes = 3 };
    // Default-font request bits and the number of default fonts.
    enum : uint32_t { kNqDFontStyleBitMask = 7, kCountDefaultFonts = 8 };

    NqPaint();
    // Font, text size and colour of an engine attribute; the rest are defaults.
    explicit NqPaint(const hsGAttribute& attr);
    // Everything but the layers; pattern and dash in new blocks, the attachment shared.
    NqPaint(const NqPaint& other);
    // Everything but the opacity and the layers, which the destination keeps.
    NqPaint& operator=(const NqPaint& other);
    ~NqPaint();

    void setRGB(uint8_t r, uint8_t g, uint8_t b) { fColor = 0xFF000000u | r << 16 | g << 8 | b; }
    void setARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        fColor = uint32_t(a) << 24 | r << 16 | g << 8 | b;
    }
    void setColor(NqColor c) { fColor = c; }
    NqColor getColor() const { return fColor; }
    void setAlpha(uint8_t a) { fColor = (fColor & 0x00FFFFFFu) | uint32_t(a) << 24; }
    uint8_t getAlpha() const { return uint8_t(fColor >> 24); }
    void setOpacity(uint8_t a) { fOpacity = a; }
    uint8_t getOpacity() const { return fOpacity; }
    void setFlags(uint32_t f) { fFlags = uint8_t(f & kAllFlags); }
    uint8_t getFlags() const { return fFlags; }
    void setStroke(bool on) { setFlag(kStroke_Flag, on); }
    void setFilterBitmap(bool on) { setFlag(kFilterBitmap_Flag, on); }
    void setShadow(bool on) { setFlag(kShadow_Flag, on); }
    bool isStroke() const { return fFlags & kStroke_Flag; }

    // A refused value leaves the old one and answers false.
    bool setStrokeWidth(hsGFixed w);
    hsGFixed getStrokeWidth() const { return fStrokeWidth; }
    bool setCap(uint32_t cap);
    bool setJoin(uint32_t join);
    uint8_t getCap() const { return fCapJoin & 3; }
    uint8_t getJoin() const { return (fCapJoin >> 2) & 3; }
    // Count 0 removes the dash; the block is reused for the same count.
    bool setDash(const hsGFixed intervals[], int32_t count, hsGFixed phase);
    // The interval count (0 without a dash).
    int32_t getDash(const hsGFixed** intervals, hsGFixed* phase) const;
    bool setAttachment(NqPaintAttachment* object);
    NqPaintAttachment* getAttachment() const { return fAttachment; }
    void setFont(NqFontID font) { fFont = font; }
    NqFontID getFont() const { return fFont; }
    bool setFontStyle(uint32_t bits);
    uint8_t getFontStyle() const { return fFontStyle; }
    bool setTextAlign(uint32_t align);
    uint8_t getTextAlign() const { return fTextAlign; }
    bool setTextSize(hsGFixed size);
    hsGFixed getTextSize() const { return fTextSize; }
    void setLetterSpacing(hsGFixed s) { fLetterSpacing = s; }
    hsGFixed getLetterSpacing() const { return fLetterSpacing; }
    void setWordSpacing(hsGFixed s) { fWordSpacing = s; }
    hsGFixed getWordSpacing() const { return fWordSpacing; }
    void setFontTag(int16_t tag) { fFontTag = tag; }
    int16_t getFontTag() const { return fFontTag; }
    // The pattern record is carried and copied; drawing does not use it.
    void setPattern(const NqBitmap& bitmap, const hsGMatrix* matrix, uint32_t value);
    bool getPattern(NqBitmap* bitmap, hsGMatrix* matrix, uint32_t* value) const;
    void removePattern();

    // Layers: copies of paints drawn at offsets instead of this paint's own settings.
    void addLayer(const NqPaint& paint, hsGFixed dx, hsGFixed dy);
    int32_t getLayerCount() const;
    // Null when i is not below the count.
    const NqPaint* getLayer(int32_t i, hsGPoint* offset) const;
    void clearLayers();

    // Fills a fresh attribute from the paint.
    void toAttribute(hsGAttribute* attr) const;

    // The total advance of the text (16.16), with the font's ascent (negative) and descent.
    hsGFixed measureText(const char* utf8, int32_t length, hsGFixed* ascent = nullptr,
                         hsGFixed* descent = nullptr) const;
    hsGFixed measureText(const char* text, hsGFixed* ascent = nullptr,
                         hsGFixed* descent = nullptr) const;
    hsGFixed measureText(const NqString& text, hsGFixed* ascent = nullptr,
                         hsGFixed* descent = nullptr) const;
    // The line height (descent - ascent).
    hsGFixed getFontMetrics(hsGFixed* ascent, hsGFixed* descent) const;
    // The number of characters; each advance written to widths when given.
    int32_t getTextWidths(const char* utf8, int32_t length, hsGFixed widths[]) const;
    int32_t getTextWidths(const char* text, hsGFixed widths[]) const;
    int32_t getTextWidths(const NqString& text, hsGFixed widths[]) const;

    // A font for a family (null: one of the eight default fonts) and style bits; the style bits
    // the font does not cover (bold and italic to synthesize, and the decorations) in remaining.
    static NqFontID FindFont(const char* family, uint32_t style, uint32_t* remaining = nullptr);
    static NqFontID FindDeviceFont(const char* name, uint32_t request, uint32_t* covered);
    static hsGFixed DefaultTextSize(NqFontID font, hsGFixed size);
    // The style words "bold;italic;underline;strike;overline;fixedwidth" of an attribute.
    static bool parseFontStyle(const NqRODomNode* node, const char* attribute, uint32_t* out);
    // "start", "middle" or "end".
    static bool parseTextAlign(const NqRODomNode* node, const char* attribute, uint32_t* out);

  private:
    struct Dash;
    struct Pattern;
    struct Layer;
    void setFlag(uint8_t bit, bool on) { fFlags = on ? fFlags | bit : fFlags & ~bit; }
    void copySettings(const NqPaint& other);

    Pattern* fPattern = nullptr;
    Dash* fDash = nullptr;
    NqFontID fFont = 0;
    NqColor fColor = 0xFF000000u;
    hsGFixed fStrokeWidth = 0;
    hsGFixed fTextSize = 0xC0000;
    hsGFixed fLetterSpacing = 0;
    hsGFixed fWordSpacing = 0;
    NqPaintAttachment* fAttachment = nullptr;
    uint8_t fFontStyle = 0;
    uint8_t fTextAlign = kLeftAlign;
    uint8_t fFlags = 0;
    uint8_t fCapJoin = 0;
    uint8_t fOpacity = 255;
    int16_t fFontTag = -1;
    Layer* fLayers = nullptr;
    int32_t fLayerCount = 0;
};

// Measures characters one at a time with a paint's glyph strike and spacing.
class NqTextMeasurer : public NqStackCleanup {
  public:
    explicit NqTextMeasurer(const NqPaint& paint);
    ~NqTextMeasurer() override;
    // The glyph advance, plus the word spacing for a space or the letter spacing for any other
    // character when a spacing is set.
    hsGFixed measureUnichar(uint32_t character);

  private:
    hsGGlyphCache* fStrike;
    hsGFixed fLetterSpacing, fWordSpacing;
    bool fHasSpacing;
};
