// Text contexts: decoding, glyph records with the extra advance and offset, pen positions with
// kerning and layout, widths, underlines; the attribute's glyph descriptor and the text style
// routines.
#include "browser/framework/agl/impulse/hsGTextContext.h"

#include <cstring>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/hsGFontList_V7.h"

namespace {

// A temporary block freed when the scope ends or an exception passes.
class TempBlock : public NqStackCleanup {
  public:
    explicit TempBlock(int32_t size) : fBlock(size > 0 ? hsGMemAlloc(size) : nullptr) {}
    ~TempBlock() override {
        if (fBlock) hsGMemFree(fBlock);
    }
    void* get() const { return fBlock; }

  private:
    void* fBlock;
};

// Room for the descriptor of a text without effects (and of most with them).
constexpr size_t kLocalDescriptorWords = 64;

bool layout_applies(const hsGTextLayout* layout) {
    return layout &&
           (layout->alignment < 0 || layout->wordSpacing != 0 || layout->letterSpacing != 0);
}

// The descriptor's strike, kept by keep when given (plain: the descriptor's text record when it
// holds nothing else). A heap descriptor is freed here; on a throw ctx is released too.
hsGGlyphCache* find_strike(hsGGlyphDescriptor* desc, bool heap, hsGKeptStrike* keep,
                           const hsGTextRec* plain, hsGTextContext* ctx) {
    hsGGlyphCache* volatile found = nullptr;
    NQ_TRY(frame) {
        found = keep ? keep->Find(desc) : nullptr;
        if (!found) {
            found = hsGGlyphCache::FindOrCreate(desc);
            if (keep) keep->Keep(found, plain);
        }
    }
    NQ_CATCH(frame) {
        if (heap) hsGGlyphDescriptor::Free(desc);
        ctx->Release();
        NqThrow(frame.fType, frame.fValue);
    }
    NQ_END_TRY
    if (heap) hsGGlyphDescriptor::Free(desc);
    return found;
}

} // namespace

int32_t hsGTextContext::DecodeUTF8(const uint8_t* s, int32_t length, uint16_t* out) {
    int32_t n = 0;
    for (int32_t i = 0; i < length;) {
        uint8_t c = s[i];
        int32_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xF0 ? 4 : 3;
        if (i + len > length) break; // cut by the end of the text
        uint32_t code;
        if (len == 1)
            code = c;
        else if (len == 2)
            code = ((uint32_t(c) << 6) & 0x7FF) | (s[i + 1] & 0x3F);
        else if (len == 3)
            code = ((uint32_t(c) << 12) | ((uint32_t(s[i + 1]) << 6) & 0xFFF) | (s[i + 2] & 0x3F)) &
                   0xFFFF;
        else
            code = 0xFFFD;
        if (out) out[n] = uint16_t(code);
        n++;
        i += len;
    }
    return n;
}

int32_t hsGTextContext::DecodeUTF16(const uint8_t* s, int32_t length, uint16_t* out) {
    int32_t n = length > 0 ? length / 2 : 0;
    if (out)
        for (int32_t i = 0; i < n; i++)
            out[i] = uint16_t(s[2 * i] | (s[2 * i + 1] << 8));
    return n;
}

hsGTextContext* hsGAttribute::NewTextContext(const hsGMatrix& matrix, hsGKeptStrike* keep) {
    hsGTextRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.fTextSize = fTextSize;
    hsGMatrix m = matrix;
    m.fMat[2] = m.fMat[5] = 0;
    const hsGTextStyle* style = fTextStyle;
    if (style && (style->skew != 0 || style->scaleX != 0x10000)) {
        hsGMatrix s;
        s.Reset();
        s.fMat[0] = style->scaleX;
        s.fMat[1] = style->skew;
        m.SetConcat(m, s);
    }
    std::memcpy(rec.fMatrix, m.fMat, sizeof rec.fMatrix);
    rec.fFlags = uint16_t(fFlags & (kSmooth_Flag | kKerning_Flag));
    rec.fEncoding = fTextEncoding;
    rec.fFontId = int32_t(uintptr_t(ResolveFont()));
    rec.fWeight = style ? style->weight : 0x10000;
    rec.fSkew = style ? style->skew : 0;
    rec.fScaleX = style ? style->scaleX : 0x10000;
    rec.fOutlineWidth = style ? style->outlineWidth : 0;
    rec.fMiterLimit = fMiterLimit;
    rec.fStrokeStyle = GetStrokeStyleCode();
    hsGScalerFactory factory = hsGFontList_V7::CreateScalerContext;
    // A path effect, a rasterizer and a mask filter go into the descriptor as their factory
    // followed by their flattened form.
    struct EffectEntry {
        uint32_t tag;
        hsGEffect* effect;
        hsGEffectFactory factory;
    } effects[3] = {{hsGTag("PEff"), static_cast<hsGEffect*>(fPathEffect), nullptr},
                    {hsGTag("Rast"), static_cast<hsGEffect*>(fRasterizer), nullptr},
                    {hsGTag("MskF"), static_cast<hsGEffect*>(fMaskFilter), nullptr}};
    int32_t entries = 2;
    uint32_t lengths[5] = {sizeof rec, sizeof factory, 0, 0, 0};
    for (EffectEntry& e : effects) {
        e.factory = e.effect ? e.effect->GetFactory() : nullptr;
        if (e.factory)
            lengths[entries++] = uint32_t(sizeof e.factory) + uint32_t(e.effect->Flatten(nullptr));
    }
    if (effects[2].factory) rec.fFlags |= kSmooth_Flag;
    // The device's context of its last text is made anew when nobody holds it any more.
    hsGTextContext* ctx = keep ? keep->TakeContext() : nullptr;
    if (ctx)
        ctx->Renew();
    else
        ctx = new hsGTextContext();
    // A text without effects finds the device's strike by its text record alone.
    hsGGlyphCache* strike = keep && entries == 2 ? keep->FindPlain(rec) : nullptr;
    if (!strike) {
        // The descriptor only keys the strike (which keeps a copy of its own): a small one is made
        // on the stack.
        alignas(8) uint32_t local[kLocalDescriptorWords];
        bool onStack = hsGGlyphDescriptor::ComputeSize(entries, lengths) <= sizeof local;
        hsGGlyphDescriptor* desc = onStack ? reinterpret_cast<hsGGlyphDescriptor*>(local)
                                           : hsGGlyphDescriptor::AllocFor(entries, lengths);
        uint32_t* words = reinterpret_cast<uint32_t*>(desc);
        desc->fCount = uint32_t(entries);
        uint32_t at = hsGGlyphDescriptor::kHeaderSize / 4;
        words[at++] = hsGTag("TRec");
        words[at++] = sizeof rec;
        std::memcpy(&words[at], &rec, sizeof rec);
        at += hsGGlyphDescriptor::Pad(sizeof rec) / 4;
        words[at++] = hsGTag("Sclr");
        words[at++] = sizeof factory;
        std::memset(&words[at], 0, hsGGlyphDescriptor::Pad(sizeof factory));
        std::memcpy(&words[at], &factory, sizeof factory);
        at += hsGGlyphDescriptor::Pad(sizeof factory) / 4;
        int32_t entry = 2;
        for (const EffectEntry& e : effects) {
            if (!e.factory) continue;
            uint32_t length = lengths[entry++];
            words[at++] = e.tag;
            words[at++] = length;
            uint8_t* data = reinterpret_cast<uint8_t*>(&words[at]);
            std::memset(data, 0, hsGGlyphDescriptor::Pad(length));
            std::memcpy(data, &e.factory, sizeof e.factory);
            e.effect->Flatten(data + sizeof e.factory);
            at += hsGGlyphDescriptor::Pad(length) / 4;
        }
        desc->fLength = hsGGlyphDescriptor::ComputeSize(entries, lengths);
        hsGGlyphDescriptor::ComputeCheck(desc);

        strike = find_strike(desc, !onStack, keep, entries == 2 ? &rec : nullptr, ctx);
    }
    if (keep) keep->KeepContext(ctx);
    ctx->fStrike = strike;
    ctx->fMaskFormat = strike->MaskType() == hsGScalerContext::kAlpha_MaskType
                           ? hsGMask::kAlpha_MaskType
                           : hsGMask::kBit_MaskType;
    ctx->fTextEncoding = strike->TextEncoding();
    ctx->fTextSize = fTextSize;
    ctx->fFlags = fFlags;
    ctx->fMatrix = m;
    ctx->fExtra = fTextOffset;
    ctx->fOffset = fShadowOffset;
    if (style && style->underlineThickness > 0) {
        ctx->fUnderline = 1;
        ctx->fUnderlinePosition = nq_math_fixed_mul(style->underlinePosition, fTextSize);
        ctx->fUnderlineThickness = nq_math_fixed_mul(style->underlineThickness, fTextSize);
    }
    return ctx;
}

hsGTextContext::~hsGTextContext() {
    FreeText();
    if (fStrike) fStrike->Release();
}

void hsGTextContext::Renew() {
    FreeText();
    hsGGlyphCache* strike = fStrike;
    fMaskFormat = 0;
    fTextEncoding = 0;
    fUnderline = 0;
    fCount = 0;
    fGlyphs = nullptr;
    fPositions = nullptr;
    fChars = nullptr;
    fStrike = nullptr;
    fTextSize = 0;
    fUnderlinePosition = fUnderlineThickness = 0;
    fFlags = 0;
    fExtra = fOffset = {0, 0};
    if (strike) strike->Release();
}

hsGTextContext* hsGKeptStrike::TakeContext() {
    if (!fContext || fContext->RefCount() != 1) return nullptr;
    fContext->AddRef();
    return fContext;
}

void hsGKeptStrike::KeepContext(hsGTextContext* ctx) {
    if (ctx == fContext) return;
    if (ctx) ctx->AddRef();
    hsGTextContext* old = fContext;
    fContext = ctx;
    if (old) old->Release();
}

void hsGTextContext::FreeText() {
    if (fGlyphs && reinterpret_cast<uint8_t*>(fGlyphs) != fInline) hsGMemFree(fGlyphs);
}

int32_t hsGTextContext::SetText(int32_t byteLength, const void* text) {
    FreeText();
    fGlyphs = nullptr;
    fPositions = nullptr;
    fChars = nullptr;
    fCount = 0;
    if (byteLength <= 0 || !text) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(text);
    bool utf8 = fTextEncoding == hsGAttribute::kUTF8Encoding;
    if (byteLength <= kInlineChars) {
        // At most one character a byte: decoded once, straight into the context's own room.
        uint16_t* chars = reinterpret_cast<uint16_t*>(fInline + kInlineChars * sizeof(hsGGlyph) +
                                                      (kInlineChars + 1) * sizeof(hsGPoint));
        int32_t n = utf8 ? DecodeUTF8(bytes, byteLength, chars) : DecodeUTF16(bytes, byteLength, chars);
        if (n == 0) return 0;
        fGlyphs = reinterpret_cast<hsGGlyph*>(fInline);
        fPositions = reinterpret_cast<hsGPoint*>(fInline + kInlineChars * sizeof(hsGGlyph));
        fChars = chars;
        fCount = uint32_t(n);
        return n;
    }
    int32_t count =
        utf8 ? DecodeUTF8(bytes, byteLength, nullptr) : DecodeUTF16(bytes, byteLength, nullptr);
    if (count == 0) return 0;
    int32_t size =
        count * int32_t(sizeof(hsGGlyph)) + (count + 1) * int32_t(sizeof(hsGPoint)) + count * 2;
    uint8_t* block =
        size <= int32_t(sizeof fInline) ? fInline : static_cast<uint8_t*>(hsGMemAlloc(size));
    fGlyphs = reinterpret_cast<hsGGlyph*>(block);
    fPositions = reinterpret_cast<hsGPoint*>(block + count * sizeof(hsGGlyph));
    fChars = reinterpret_cast<uint16_t*>(block + count * sizeof(hsGGlyph) +
                                         (count + 1) * sizeof(hsGPoint));
    if (utf8)
        DecodeUTF8(bytes, byteLength, fChars);
    else
        DecodeUTF16(bytes, byteLength, fChars);
    fCount = uint32_t(count);
    return count;
}

static void shift_glyphs(hsGGlyph* g, int32_t count, hsGPoint extra, hsGPoint offset) {
    hsGFixed sx = offset.x + (extra.x >> 1), sy = offset.y + (extra.y >> 1);
    if (sx == 0 && sy == 0) return;
    for (int32_t i = 0; i < count; i++) {
        g[i].fAdvanceX += extra.x;
        g[i].fAdvanceY += extra.y;
        g[i].fLeft += sx;
        g[i].fTop += sy;
    }
}

const hsGGlyph* hsGTextContext::GetGlyphs() {
    if (fCount == 0) return nullptr;
    fStrike->GetGlyphs(int32_t(fCount), fChars, fGlyphs);
    shift_glyphs(fGlyphs, int32_t(fCount), fExtra, fOffset);
    return fGlyphs;
}

void hsGTextContext::GetGlyph(uint16_t character, hsGGlyph* out) {
    fStrike->GetGlyphs(1, &character, out);
    shift_glyphs(out, 1, fExtra, fOffset);
}

const hsGPoint* hsGTextContext::GetPositions(const hsGGlyph** glyphs, const hsGTextLayout* layout) {
    if (!GetGlyphs()) return nullptr;
    return Place(glyphs, layout);
}

const hsGPoint* hsGTextContext::GetPositionsAndImages(const hsGGlyph** glyphs,
                                                      const hsGTextLayout* layout,
                                                      uint8_t* images[], int32_t* given) {
    *given = 0;
    if (fCount == 0) return nullptr;
    *given = fStrike->GetGlyphsAndImages(int32_t(fCount), fChars, fGlyphs, images);
    shift_glyphs(fGlyphs, int32_t(fCount), fExtra, fOffset);
    return Place(glyphs, layout);
}

const hsGPoint* hsGTextContext::Place(const hsGGlyph** glyphs, const hsGTextLayout* layout) {
    fPositions[0] = {0, 0};
    for (uint32_t i = 0; i < fCount; i++)
        fPositions[i + 1] = {hsGAdd(fPositions[i].x, fGlyphs[i].fAdvanceX),
                             hsGAdd(fPositions[i].y, fGlyphs[i].fAdvanceY)};
    if ((fFlags & hsGAttribute::kKerning_Flag) && fCount > 1 && fStrike->Kerns())
        fStrike->Kern(int32_t(fCount), fChars, fGlyphs, fPositions);
    if (layout_applies(layout))
        ApplyLayout(int32_t(fCount), fChars, fPositions + 1, *layout, fMatrix);
    if (glyphs) *glyphs = fGlyphs;
    return fPositions;
}

void hsGTextContext::ApplyLayout(int32_t count, const uint16_t chars[], hsGPoint pos[],
                                 const hsGTextLayout& layout, const hsGMatrix& matrix) {
    if (count <= 0) return;
    if (layout.alignment >= 0) {
        hsGPoint v[2] = {{layout.wordSpacing, 0}, {layout.letterSpacing, 0}};
        matrix.MapVectors(2, v, v);
        hsGPoint sum = {0, 0};
        for (int32_t i = 0; i < count; i++) {
            const hsGPoint& add = chars[i] == 32 ? v[0] : v[1];
            sum.x = hsGAdd(sum.x, add.x);
            sum.y = hsGAdd(sum.y, add.y);
            pos[i].x = hsGAdd(pos[i].x, sum.x);
            pos[i].y = hsGAdd(pos[i].y, sum.y);
        }
        return;
    }
    int32_t counted = count;
    if (layout.flags & 1)
        while (counted > 0 && chars[counted - 1] == 32)
            counted--;
    if (counted == 0) return;
    int32_t spaces = 0;
    for (int32_t i = 0; i < counted; i++)
        spaces += chars[i] == 32;
    hsGPoint w = {
        hsGFixed(-int64_t(layout.alignment) > 0x7FFFFFFF ? 0x7FFFFFFF : -int64_t(layout.alignment)),
        0};
    matrix.MapVectors(1, &w, &w);
    int32_t over = spaces ? spaces : counted;
    hsGPoint step = {hsGFixed((int64_t(w.x) - pos[counted - 1].x) / over),
                     hsGFixed((int64_t(w.y) - pos[counted - 1].y) / over)};
    hsGPoint sum = {0, 0};
    for (int32_t i = 0; i < count; i++) {
        if (i < counted && (!spaces || chars[i] == 32)) {
            sum.x = hsGAdd(sum.x, step.x);
            sum.y = hsGAdd(sum.y, step.y);
        }
        pos[i].x = hsGAdd(pos[i].x, sum.x);
        pos[i].y = hsGAdd(pos[i].y, sum.y);
    }
}

int32_t hsGTextContext::GetWidths(int32_t byteLength, const void* text, const hsGTextLayout* layout,
                                  hsGFixed* widths, int32_t stride) {
    if (byteLength <= 0 || !text) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(text);
    bool utf8 = fTextEncoding == hsGAttribute::kUTF8Encoding;
    int32_t count =
        utf8 ? DecodeUTF8(bytes, byteLength, nullptr) : DecodeUTF16(bytes, byteLength, nullptr);
    if (count == 0) return 0;
    TempBlock codes(count * 2);
    uint16_t* chars = static_cast<uint16_t*>(codes.get());
    if (utf8)
        DecodeUTF8(bytes, byteLength, chars);
    else
        DecodeUTF16(bytes, byteLength, chars);
    uint8_t* out = reinterpret_cast<uint8_t*>(widths);
    for (int32_t i = 0; i < count; i++) {
        hsGFixed w = hsGAdd(fExtra.x, fStrike->GetAdvance(chars[i]));
        std::memcpy(out + i * stride, &w, sizeof w);
    }
    bool kern = (fFlags & hsGAttribute::kKerning_Flag) && count > 1 && fStrike->Kerns();
    if (!kern && !layout_applies(layout)) return count;
    TempBlock points((count + 1) * int32_t(sizeof(hsGPoint)));
    hsGPoint* pos = static_cast<hsGPoint*>(points.get());
    pos[0] = {0, 0};
    for (int32_t i = 0; i < count; i++) {
        hsGFixed w;
        std::memcpy(&w, out + i * stride, sizeof w);
        pos[i + 1] = {hsGAdd(pos[i].x, w), 0};
    }
    if (kern) fStrike->Kern(count, chars, nullptr, pos);
    if (layout_applies(layout)) ApplyLayout(count, chars, pos + 1, *layout, fMatrix);
    for (int32_t i = 0; i < count; i++) {
        hsGFixed w = hsGSub(pos[i + 1].x, pos[i].x);
        std::memcpy(out + i * stride, &w, sizeof w);
    }
    return count;
}

const hsPath* hsGTextContext::GetGlyphPath(const hsGGlyph& glyph) {
    return fStrike->GetGlyphPath(glyph);
}

void hsGTextContext::DrawUnderline(RawDraw& raw, hsGFixed x, hsGFixed y, hsGFixed advanceX,
                                   hsGFixed advanceY) {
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

void hsGTextStyle::FromFlags(uint32_t code, hsGTextStyle* out) {
    *out = hsGTextStyle();
    if (code & 1) out->weight = 87381;
    if (code & 2) out->skew = -0x4000;
    if (code & 4) out->underlineThickness = out->underlinePosition = 4096;
    if (code & 8) out->outlineWidth = out->textOffsetX = 2621;
    if (code & 16) out->shadowDX = out->shadowDY = 10922;
}

uint32_t hsGTextStyle::ToFlags(const hsGTextStyle& s) {
    return (s.weight != 0x10000 ? 1u : 0u) | (s.skew != 0 ? 2u : 0u) |
           (s.underlineThickness != 0 ? 4u : 0u) | (s.outlineWidth != 0 ? 8u : 0u) |
           (s.shadowDX != 0 || s.shadowDY != 0 ? 16u : 0u);
}

void hsGAttribute::SetTextStyleFlags(uint32_t code) {
    if (code == 0) {
        SetTextStyle(nullptr);
        return;
    }
    hsGTextStyle style;
    hsGTextStyle::FromFlags(code, &style);
    SetTextStyle(&style);
}
