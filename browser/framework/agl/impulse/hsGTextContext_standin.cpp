// Stand-in for the glyph strikes and text contexts until the text drawing lands: every
// character but the space is a solid box three quarters of the text size high and half of it
// wide, advancing by five eighths of the size (the space by a quarter, without an image);
// characters U+E000..U+F8FF are attachment glyphs. No kerning, no layout spacing.
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/agl/utils/path/hsPath.h"

namespace {

struct StandinStrike : hsGGlyphCache {
    hsGFixed size = 0;
    hsGMatrix matrix;
    hsGIRect box = {0, 0, 0, 0}; // of the image, relative to the pen, in pixels
    hsGPoint corners[4];
    uint8_t* image = nullptr;
    int32_t locks = 0;
    hsPath outline;

    ~StandinStrike() {
        if (image) hsGMemFree(image);
    }
    void Build(hsGFixed textSize, const hsGMatrix& m) {
        size = textSize;
        matrix = m;
        hsGFixed w = textSize / 2, h = nq_math_muldiv(textSize, 3, 4);
        hsGPoint local[4] = {{0, -h}, {w, -h}, {w, 0}, {0, 0}};
        m.MapVectors(4, local, corners);
        hsGRect r;
        r.SetBounds(corners, 4);
        box = hsGRoundOut(r);
        if (box.IsEmpty()) box = {box.left, box.top, box.left + 1, box.top + 1};
        int32_t bytes = box.Width() * box.Height();
        image = static_cast<uint8_t*>(hsGMemAlloc(bytes));
        for (int32_t i = 0; i < bytes; i++)
            image[i] = 0xFF;
        outline.AddPoly(4, corners, true);
    }
    void Record(uint16_t code, hsGGlyph* g) const {
        bool space = code == 32;
        hsGPoint adv = {space ? size / 4 : nq_math_muldiv(size, 5, 8), 0};
        matrix.MapVectors(1, &adv, &adv);
        g->fCode = code;
        g->fFlags = code >= 0xE000 && code <= 0xF8FF ? hsGGlyph::kAttachment_Flag : 0;
        g->fSpare = 0;
        g->fWidth = space ? 0 : uint16_t(box.Width());
        g->fHeight = space ? 0 : uint16_t(box.Height());
        g->fRowBytes = g->fWidth;
        g->fLeft = int32_t(uint32_t(box.left) << 16);
        g->fTop = int32_t(uint32_t(box.top) << 16);
        g->fAdvanceX = adv.x;
        g->fAdvanceY = adv.y;
        g->fImage = 0;
    }
};

StandinStrike* strike_of(hsGGlyphCache* c) {
    return static_cast<StandinStrike*>(c);
}

// UTF-8 decoding that never reads past the length; a 4-byte sequence gives U+FFFD.
int32_t utf8_decode(const uint8_t* s, int32_t length, uint16_t* out) {
    int32_t n = 0;
    for (int32_t i = 0; i < length; n++) {
        uint8_t c = s[i];
        int32_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t code = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : 0;
        for (int32_t k = 1; k < len && i + k < length; k++)
            code = (code << 6) | (s[i + k] & 0x3F);
        if (out) out[n] = len == 4 ? 0xFFFD : uint16_t(code);
        i += len;
    }
    return n;
}

} // namespace

uint8_t* hsGGlyphCache::GetGlyphImage(uint16_t code) {
    StandinStrike* s = strike_of(this);
    if (code == 32) return nullptr;
    s->locks++;
    return s->image;
}

void hsGGlyphCache::UnlockImage() {
    strike_of(this)->locks--;
}

const hsPath* hsGGlyphCache::GetGlyphPath(const hsGGlyph& glyph) {
    return glyph.fWidth == 0 ? nullptr : &strike_of(this)->outline;
}

hsGTextContext* hsGAttribute::NewTextContext(const hsGMatrix& matrix) {
    hsGTextContext* ctx = new hsGTextContext();
    ctx->fMaskFormat = hsGMask::kAlpha_MaskType;
    ctx->fTextEncoding = fTextEncoding;
    ctx->fTextSize = fTextSize;
    ctx->fFlags = fFlags;
    ctx->fMatrix = matrix;
    if (fTextStyle && fTextStyle->underlineThickness > 0) {
        ctx->fUnderline = 1;
        ctx->fUnderlinePosition = nq_math_fixed_mul(fTextStyle->underlinePosition, fTextSize);
        ctx->fUnderlineThickness = nq_math_fixed_mul(fTextStyle->underlineThickness, fTextSize);
    }
    StandinStrike* s = new StandinStrike();
    ctx->fStrike = s;
    s->Build(fTextSize, matrix);
    return ctx;
}

hsGTextContext::~hsGTextContext() {
    if (fGlyphs) hsGMemFree(fGlyphs);
    delete strike_of(fStrike);
}

int32_t hsGTextContext::SetText(int32_t byteLength, const void* text) {
    if (fGlyphs) hsGMemFree(fGlyphs);
    fGlyphs = nullptr;
    fPositions = nullptr;
    fChars = nullptr;
    fCount = 0;
    if (byteLength <= 0 || !text) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(text);
    int32_t count = fTextEncoding == hsGAttribute::kUTF8Encoding ? utf8_decode(bytes, byteLength, nullptr)
                                                                : byteLength / 2;
    if (count == 0) return 0;
    int32_t size = count * int32_t(sizeof(hsGGlyph)) + (count + 1) * int32_t(sizeof(hsGPoint)) + count * 2;
    uint8_t* block = static_cast<uint8_t*>(hsGMemAlloc(size));
    fGlyphs = reinterpret_cast<hsGGlyph*>(block);
    fPositions = reinterpret_cast<hsGPoint*>(block + count * sizeof(hsGGlyph));
    fChars = reinterpret_cast<uint16_t*>(block + count * sizeof(hsGGlyph) + (count + 1) * sizeof(hsGPoint));
    if (fTextEncoding == hsGAttribute::kUTF8Encoding) {
        utf8_decode(bytes, byteLength, fChars);
    } else {
        for (int32_t i = 0; i < count; i++)
            fChars[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    fCount = uint32_t(count);
    return count;
}

const hsGGlyph* hsGTextContext::GetGlyphs() {
    if (fCount == 0) return nullptr;
    for (uint32_t i = 0; i < fCount; i++)
        strike_of(fStrike)->Record(fChars[i], &fGlyphs[i]);
    return fGlyphs;
}

void hsGTextContext::GetGlyph(uint16_t character, hsGGlyph* out) {
    strike_of(fStrike)->Record(character, out);
}

const hsGPoint* hsGTextContext::GetPositions(const hsGGlyph** glyphs, const hsGTextLayout*) {
    if (!GetGlyphs()) return nullptr;
    fPositions[0] = {0, 0};
    for (uint32_t i = 0; i < fCount; i++)
        fPositions[i + 1] = {hsGAdd(fPositions[i].x, fGlyphs[i].fAdvanceX), hsGAdd(fPositions[i].y, fGlyphs[i].fAdvanceY)};
    if (glyphs) *glyphs = fGlyphs;
    return fPositions;
}

const hsPath* hsGTextContext::GetGlyphPath(const hsGGlyph& glyph) {
    return fStrike->GetGlyphPath(glyph);
}

void hsGTextContext::DrawUnderline(RawDraw& raw, hsGFixed x, hsGFixed y, hsGFixed advanceX, hsGFixed advanceY) {
    if (fUnderlineThickness == 0) return;
    hsGMatrix inv;
    if (!raw.fMatrix->Invert(&inv)) return;
    hsGPoint p[2] = {{x, y}, {hsGAdd(x, advanceX), hsGAdd(y, advanceY)}};
    inv.MapPoints(2, p, p);
    hsGFixed top = hsGAdd(p[0].y, fUnderlinePosition);
    hsGRect r = {p[0].x, top, p[1].x, hsGAdd(top, fUnderlineThickness)};
    uint32_t flags = raw.fAttr->GetFlags();
    raw.fAttr->SetFlags(flags | hsGAttribute::kOnePixelRect_Flag);
    raw.DrawRect(r);
    raw.fAttr->SetFlags(flags);
}
