// The attribute's text services: character counts, widths and measures through a text context,
// the underline band, text outlines and the strike's advances.
#include <cstring>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqPaint.h"

namespace {

// Releases a text context when the scope ends or an exception passes.
class ContextRef : public NqStackCleanup {
  public:
    explicit ContextRef(hsGTextContext* c) : fContext(c) {}
    ~ContextRef() override { fContext->Release(); }
    hsGTextContext* operator->() const { return fContext; }
    hsGTextContext* get() const { return fContext; }

  private:
    hsGTextContext* fContext;
};

hsGMatrix identity() {
    hsGMatrix m;
    m.Reset();
    return m;
}

} // namespace

void* hsGAttribute::ResolveFont() {
    if (!fResolvedFont)
        fResolvedFont = fFont ? fFont : reinterpret_cast<void*>(NqPaint::FindFont(nullptr, 0));
    return fResolvedFont;
}

int32_t hsGAttribute::CountChars(int32_t byteLength, const void* text) const {
    if (byteLength <= 0 || !text) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(text);
    if (fTextEncoding == kUTF8Encoding)
        return hsGTextContext::DecodeUTF8(bytes, byteLength, nullptr);
    if (fTextEncoding == kUnicodeEncoding) return byteLength / 2;
    return 0;
}

int32_t hsGAttribute::ClampCharBytes(int32_t count, int32_t byteLength, const void* text) const {
    if (count <= 0 || byteLength <= 0 || !text) return 0;
    if (fTextEncoding == kUnicodeEncoding)
        return 2 * int64_t(count) < byteLength ? 2 * count : byteLength;
    if (fTextEncoding != kUTF8Encoding) return byteLength;
    const uint8_t* s = static_cast<const uint8_t*>(text);
    int32_t at = 0;
    for (int32_t n = 0; n < count && at < byteLength; n++) {
        uint8_t c = s[at];
        int32_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xF0 ? 4 : 3;
        if (at + len > byteLength) break; // a cut sequence ends the text
        at += len;
    }
    return at;
}

int32_t hsGAttribute::GetCharWidths(int32_t byteLength, const void* text, hsGFixed widths[]) {
    if (byteLength <= 0 || !text) return 0;
    if (!widths) return CountChars(byteLength, text);
    ContextRef ctx(NewTextContext(identity()));
    return ctx->GetWidths(byteLength, text, fTextLayout, widths, sizeof(hsGFixed));
}

hsGFixed hsGAttribute::MeasureText(int32_t byteLength, const void* text, hsGPoint* ascent,
                                   hsGPoint* descent) {
    ContextRef ctx(NewTextContext(identity()));
    if (ascent || descent) ctx->GetFontMetrics(ascent, descent, nullptr);
    if (byteLength <= 0 || !text) return 0;
    int32_t n = ctx->SetText(byteLength, text);
    if (n == 0) return 0;
    const hsGTextLayout* layout =
        fTextLayout && fTextLayout->alignment >= 0 ? fTextLayout : nullptr;
    const hsGPoint* pos = ctx->GetPositions(nullptr, layout);
    return pos ? pos[n].x : 0;
}

bool hsGAttribute::GetUnderlineRect(hsGFixed width, hsGRect* out) const {
    if (!fTextStyle || fTextStyle->underlineThickness <= 0) return false;
    hsGFixed top = nq_math_fixed_mul(fTextStyle->underlinePosition, fTextSize);
    *out = hsGRect{0, top, width,
                   hsGAdd(top, nq_math_fixed_mul(fTextStyle->underlineThickness, fTextSize))};
    return true;
}

void hsGAttribute::GetTextPath(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y,
                               hsGFixed xLimit, hsPath* path) {
    if (byteLength <= 0 || !text || !path) return;
    ContextRef ctx(NewTextContext(identity()));
    int32_t n = ctx->SetText(byteLength, text);
    const hsGGlyph* glyphs = nullptr;
    const hsGPoint* pos = ctx->GetPositions(&glyphs, fTextLayout);
    if (!pos) return;
    hsGFixed align = fTextLayout && fTextLayout->alignment > 0 ? fTextLayout->alignment : 0;
    hsGFixed shift = nq_math_fixed_mul(pos[n].x, align);
    x = hsGSub(x, shift);
    for (int32_t i = 0; i < n; i++) {
        hsGFixed gx = hsGAdd(x, pos[i].x);
        if (xLimit >= 0 && gx > xLimit) break;
        const hsPath* outline = ctx->GetGlyphPath(glyphs[i]);
        if (!outline || outline->IsEmpty()) continue;
        hsPath moved(*outline);
        moved.Offset(gx, hsGAdd(y, pos[i].y));
        path->AddPath(moved);
    }
    hsGRect band;
    if (GetUnderlineRect(pos[n].x, &band)) {
        band = {hsGAdd(band.left, x), hsGAdd(band.top, y), hsGAdd(band.right, x),
                hsGAdd(band.bottom, y)};
        path->AddRect(band, false);
    }
}

hsGGlyphCache* hsGAttribute::GetGlyphCache(const hsGMatrix* matrix) {
    ContextRef ctx(NewTextContext(matrix ? *matrix : identity()));
    hsGGlyphCache* strike = ctx->Strike();
    strike->AddRef();
    return strike;
}

hsGFixed hsGAttribute::GetAdvance(uint16_t character) {
    hsGGlyphCache* strike = GetGlyphCache(nullptr);
    hsGFixed a = strike->GetAdvance(character);
    strike->Release();
    if (fTextLayout)
        a = hsGAdd(a, character == 32 ? fTextLayout->wordSpacing : fTextLayout->letterSpacing);
    return a;
}
