// The paint's fonts (eight default fonts by style bits, named families through the device
// fonts) and text measuring.
#include <cstring>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/klvn/devlayer/dev_fonts.h"

namespace {

// Style bit and the default-font request bit it maps to.
const struct {
    uint32_t style, request;
} kStyleToRequest[3] = {{NqPaint::kBold_FontStyle, kDevFontBold},
                        {NqPaint::kItalic_FontStyle, kDevFontItalic},
                        {NqPaint::kFixedWidth_FontStyle, kDevFontFixed}};

struct DefaultFonts {
    bool found = false;
    NqFontID font[NqPaint::kCountDefaultFonts];
    uint32_t covered[NqPaint::kCountDefaultFonts];
};
DefaultFonts gDefaults;

// A fresh attribute from a paint, released when the scope ends or an exception passes.
class PaintAttr : public NqStackCleanup {
  public:
    explicit PaintAttr(const NqPaint& p) : fAttr(new hsGAttribute(0)) { p.toAttribute(fAttr); }
    ~PaintAttr() override { fAttr->Release(); }
    hsGAttribute* operator->() const { return fAttr; }

  private:
    hsGAttribute* fAttr;
};

int32_t c_length(const char* s) {
    return s ? int32_t(std::strlen(s)) : 0;
}

} // namespace

NqFontID NqPaint::FindDeviceFont(const char* name, uint32_t request, uint32_t* covered) {
    int32_t scale[2] = {0x10000, 0};
    int32_t id = DevFontFind(name, request, scale);
    NQ_ASSERT_MSG(id >= 0 && id < 0x10000, "device fontIDs must be 16bits");
    uint32_t bits = request;
    if (scale[0] > 0x10000) bits &= ~uint32_t(kDevFontBold);
    if (scale[1] != 0) bits &= ~uint32_t(kDevFontItalic);
    if (covered) *covered = bits;
    return NqFontID(uint32_t(id) & 0xFFFF);
}

NqFontID NqPaint::FindFont(const char* family, uint32_t style, uint32_t* remaining) {
    uint32_t request = 0;
    for (const auto& row : kStyleToRequest)
        if (style & row.style) request |= row.request;
    NQ_ASSERT_MSG(request < kCountDefaultFonts, "requestFontBits < kCountDefaultFonts");
    request &= kNqDFontStyleBitMask;
    NqFontID font;
    uint32_t covered;
    if (family) {
        font = FindDeviceFont(family, request, &covered);
    } else {
        if (!gDefaults.found) {
            for (uint32_t i = 0; i < kCountDefaultFonts; i++)
                gDefaults.font[i] = FindDeviceFont(nullptr, i, &gDefaults.covered[i]);
            gDefaults.found = true;
        }
        font = gDefaults.font[request];
        covered = gDefaults.covered[request];
    }
    if (remaining) {
        NQ_ASSERT_MSG((covered & ~kNqDFontStyleBitMask) == 0,
                      "(fontBits & ~kNqDFontStyleBitMask) == 0");
        uint32_t coveredStyle = 0;
        for (const auto& row : kStyleToRequest)
            if (covered & row.request) coveredStyle |= row.style;
        *remaining = style & ~coveredStyle;
    }
    return font;
}

hsGFixed NqPaint::DefaultTextSize(NqFontID font, hsGFixed size) {
    if (font == 0) font = FindFont(nullptr, 0);
    NQ_ASSERT_MSG(font != 0, "fontID != 0");
    if (size != 0) return size;
    if (font < 0x10000) return hsGFixed(uint32_t(DevFontTextSize(int32_t(font), 0)) << 16);
    return 12 << 16;
}

hsGFixed NqPaint::measureText(const char* utf8, int32_t length, hsGFixed* ascent,
                              hsGFixed* descent) const {
    PaintAttr attr(*this);
    hsGPoint a = {0, 0}, d = {0, 0};
    bool metrics = ascent || descent;
    hsGFixed w =
        attr->MeasureText(utf8 ? length : 0, utf8, metrics ? &a : nullptr, metrics ? &d : nullptr);
    if (ascent) *ascent = a.y;
    if (descent) *descent = d.y;
    return w;
}

hsGFixed NqPaint::measureText(const char* text, hsGFixed* ascent, hsGFixed* descent) const {
    return measureText(text, c_length(text), ascent, descent);
}

hsGFixed NqPaint::measureText(const NqString& text, hsGFixed* ascent, hsGFixed* descent) const {
    return measureText(text.text(), text.length(), ascent, descent);
}

hsGFixed NqPaint::getFontMetrics(hsGFixed* ascent, hsGFixed* descent) const {
    hsGFixed a = 0, d = 0;
    measureText(nullptr, 0, &a, &d);
    if (ascent) *ascent = a;
    if (descent) *descent = d;
    return d - a;
}

int32_t NqPaint::getTextWidths(const char* utf8, int32_t length, hsGFixed widths[]) const {
    if (!utf8 || length <= 0) return 0;
    PaintAttr attr(*this);
    return attr->GetCharWidths(length, utf8, widths);
}

int32_t NqPaint::getTextWidths(const char* text, hsGFixed widths[]) const {
    return getTextWidths(text, c_length(text), widths);
}

int32_t NqPaint::getTextWidths(const NqString& text, hsGFixed widths[]) const {
    return getTextWidths(text.text(), text.length(), widths);
}

NqTextMeasurer::NqTextMeasurer(const NqPaint& paint)
    : fStrike(nullptr), fLetterSpacing(paint.getLetterSpacing()),
      fWordSpacing(paint.getWordSpacing()),
      fHasSpacing(paint.getLetterSpacing() != 0 || paint.getWordSpacing() != 0) {
    PaintAttr attr(paint);
    fStrike = attr->GetGlyphCache(nullptr);
}

NqTextMeasurer::~NqTextMeasurer() {
    if (fStrike) fStrike->Release();
}

hsGFixed NqTextMeasurer::measureUnichar(uint32_t character) {
    uint16_t code = character > 0xFFFF ? uint16_t(0xFFFD) : uint16_t(character);
    hsGFixed a = fStrike->GetAdvance(code);
    if (fHasSpacing) a += character == 32 ? fWordSpacing : fLetterSpacing;
    return a;
}
