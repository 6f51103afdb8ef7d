// The scaler context's base behaviour and the strike's glyph lookup.
#include "browser/framework/agl/impulse/hsGScalerContext.h"

#include <cstring>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/graphics/hsGFontList_V7.h"

hsGScalerContext::hsGScalerContext(const hsGGlyphDescriptor* desc) {
    uint32_t length = 0;
    const void* rec = hsGGlyphDescriptor::Find(desc, hsGTag("TRec"), &length, nullptr);
    if (!rec || length < sizeof(hsGTextRec)) NqThrow("S32", 5000);
    std::memcpy(&fRec, rec, sizeof fRec);
    std::memcpy(fMatrix.fMat, fRec.fMatrix, sizeof fMatrix.fMat);
    fPathEffect = static_cast<hsGPathEffect*>(EffectFromEntry(desc, hsGTag("PEff")));
    fRasterizer = static_cast<hsGRasterizer*>(EffectFromEntry(desc, hsGTag("Rast")));
    if (fRec.fOutlineWidth > 0 || fPathEffect || fRasterizer) {
        fOutlineDesc = hsGScalerContextOutlineDescriptor(desc);
    }
    fMaskFilter = static_cast<hsGMaskFilter*>(EffectFromEntry(desc, hsGTag("MskF")));
}

hsGEffect* hsGScalerContext::EffectFromEntry(const hsGGlyphDescriptor* desc, uint32_t tag) {
    uint32_t length = 0;
    const uint8_t* entry =
        static_cast<const uint8_t*>(hsGGlyphDescriptor::Find(desc, tag, &length, nullptr));
    hsGEffectFactory factory = nullptr;
    if (!entry || length < sizeof factory) return nullptr;
    std::memcpy(&factory, entry, sizeof factory);
    const uint8_t* cursor = entry + sizeof factory;
    return factory ? factory(&cursor, fRec.fTextSize) : nullptr;
}

hsGScalerContext::~hsGScalerContext() {
    if (fMaskFilter) fMaskFilter->Release();
    if (fPathEffect) fPathEffect->Release();
    if (fRasterizer) fRasterizer->Release();
    if (fOutlineDesc) hsGGlyphDescriptor::Free(fOutlineDesc);
}

void hsGScalerContext::GenerateMetrics(hsGGlyph*) {}
void hsGScalerContext::GenerateImage(const hsGGlyph&, uint8_t*) {}
void hsGScalerContext::GeneratePath(const hsGGlyph&, hsPath*) {}
void hsGScalerContext::GetFontMetrics(hsGPoint*, hsGPoint*) {}
void hsGScalerContext::Kern(int32_t, const uint16_t[], hsGGlyph[], hsGPoint[]) {}

void hsGScalerContext::GlyphMetrics(hsGGlyph* glyph) {
    uint16_t code = glyph->fCode;
    glyph->fFlags = 0;
    glyph->fWidth = glyph->fHeight = glyph->fRowBytes = 0;
    glyph->fLeft = glyph->fTop = glyph->fAdvanceX = glyph->fAdvanceY = 0;
    hsGFixed ratio = 0;
    if (code >= 0xE000 && code <= 0xF8FF &&
        NqUnicodeImage::GetGlyphAdvance(code, fRec.fTextSize, &ratio)) {
        hsGPoint adv = {nq_math_fixed_mul(fRec.fTextSize, ratio), 0};
        fMatrix.MapVectors(1, &adv, &adv);
        glyph->fAdvanceX = adv.x;
        glyph->fAdvanceY = adv.y;
        glyph->fFlags = hsGGlyph::kAttachment_Flag;
        return;
    }
    NQ_TRY(frame) {
        GenerateMetrics(glyph);
        // With outline effects the bounds are the effect outline's.
        if (fOutlineDesc && glyph->fWidth != 0) OutlineMetrics(glyph);
    }
    NQ_CATCH(frame) {
        glyph->fWidth = glyph->fHeight = 0;
        glyph->fAdvanceX = glyph->fAdvanceY = 0;
    }
    NQ_END_TRY
    glyph->fCode = code;
    glyph->fFlags = NqGlyphColorQuery(code, nullptr) ? hsGGlyph::kOwnColor_Flag : 0;
    if (fMaskFilter && glyph->fWidth != 0) {
        // The filter widens the glyph's own (or the effect outline's) bounds, origin rounded to
        // whole pixels.
        int32_t left = glyph->fLeft >> 16, top = glyph->fTop >> 16;
        hsGIRect b = {left, top, left + glyph->fWidth, top + glyph->fHeight};
        fMaskFilter->ComputeBounds(fMatrix, &b);
        if (b.Width() <= 0 || b.Height() <= 0 || b.Width() > 0xFFFF || b.Height() > 0xFFFF) {
            glyph->fWidth = glyph->fHeight = 0;
        } else {
            glyph->fWidth = uint16_t(b.Width());
            glyph->fHeight = uint16_t(b.Height());
            glyph->fLeft = hsGFixed(uint32_t(b.left) << 16);
            glyph->fTop = hsGFixed(uint32_t(b.top) << 16);
        }
    }
    int32_t mask = GetMaskType();
    if (mask == k1Bit_MaskType)
        glyph->fRowBytes = uint16_t((glyph->fWidth + 7) >> 3);
    else if (mask == kAlpha_MaskType)
        glyph->fRowBytes = glyph->fWidth;
    else
        NqThrow("S32", 5000);
}

namespace {

// Frees a mask's image when the scope ends or an exception passes.
class MaskImage : public NqStackCleanup {
  public:
    ~MaskImage() override {
        if (mask.fImage) mask.UnlockImage();
        mask.FreeImage();
    }
    hsGMask mask;
};

} // namespace

void hsGScalerContext::UnfilteredImage(const hsGGlyph& glyph, hsGMask* mask) {
    hsGGlyph plain = glyph;
    GenerateMetrics(&plain);
    if (fOutlineDesc && plain.fWidth != 0) OutlineMetrics(&plain);
    int32_t left = plain.fLeft >> 16, top = plain.fTop >> 16;
    int32_t w = plain.fWidth, h = plain.fHeight;
    if (w == 0 || h == 0) {
        mask->fBounds = hsGIRect{0, 0, 0, 0};
        return;
    }
    if (!mask->Set(hsGIRect{left, top, left + w, top + h}, uint16_t(w), hsGMask::kAlpha_MaskType,
                   kNqMemSeverityFatal))
        NqThrow("S32", 5000);
    uint8_t* image = mask->LockImage();
    if (!image) NqThrow("S32", 5000);
    if (fOutlineDesc) {
        plain.fRowBytes = uint16_t(w);
        RenderOutline(plain, image);
        return;
    }
    if (fMaskType == kAlpha_MaskType) {
        plain.fRowBytes = uint16_t(w);
        GenerateImage(plain, image);
        return;
    }
    // 1-bit images are expanded in place, bottom row first, each bit becoming 0 or 0xFF.
    plain.fRowBytes = uint16_t((w + 7) >> 3);
    GenerateImage(plain, image);
    for (int32_t y = h - 1; y >= 0; y--) {
        const uint8_t* bits = image + y * plain.fRowBytes;
        uint8_t* row = image + y * w;
        for (int32_t x = w - 1; x >= 0; x--)
            row[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFF : 0;
    }
}

void hsGScalerContext::GlyphImage(const hsGGlyph& glyph, uint8_t* dst) {
    if (!fMaskFilter && fOutlineDesc) {
        if (fMaskType == kAlpha_MaskType) {
            RenderOutline(glyph, dst);
            return;
        }
        // 1-bit glyphs: most significant bit first, set where the coverage is at least half.
        int32_t w = glyph.fWidth, h = glyph.fHeight;
        std::memset(dst, 0, size_t(h) * glyph.fRowBytes);
        if (w == 0 || h == 0) return;
        uint8_t* cover = static_cast<uint8_t*>(hsGMemAlloc(w * h));
        RenderOutline(glyph, cover);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                if (cover[y * w + x] >= 0x80)
                    dst[y * glyph.fRowBytes + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
        hsGMemFree(cover);
        return;
    }
    if (!fMaskFilter) {
        GenerateImage(glyph, dst);
        return;
    }
    std::memset(dst, 0, size_t(glyph.fHeight) * glyph.fRowBytes);
    MaskImage src, out;
    UnfilteredImage(glyph, &src.mask);
    if (src.mask.fBounds.IsEmpty()) return;
    fMaskFilter->FilterMask(fMatrix, src.mask, &out.mask);
    const uint8_t* image = out.mask.LockImage();
    if (!image) return;
    // The filtered mask into the record's bounds.
    int32_t left = glyph.fLeft >> 16, top = glyph.fTop >> 16;
    const hsGIRect& b = out.mask.fBounds;
    for (int32_t y = b.top; y < b.bottom; y++) {
        int32_t dy = y - top;
        if (dy < 0 || dy >= glyph.fHeight) continue;
        for (int32_t x = b.left; x < b.right; x++) {
            int32_t dx = x - left;
            if (dx >= 0 && dx < glyph.fWidth)
                dst[dy * glyph.fRowBytes + dx] =
                    image[(y - b.top) * out.mask.fRowBytes + (x - b.left)];
        }
    }
}

void hsGScalerContext::GlyphPath(const hsGGlyph& glyph, hsPath* path){
    NQ_TRY(frame){if (fOutlineDesc){if (EffectOutline(glyph.fCode, path)) path->Transform(&fMatrix);
}
else {
    GeneratePath(glyph, path);
}
}
NQ_CATCH(frame) {
    path->Reset();
}
NQ_END_TRY
}

hsG16BitLookup::hsG16BitLookup() {
    for (uint16_t& s : fHash)
        s = kInvalidHashValue;
}

hsG16BitLookup::~hsG16BitLookup() {
    if (fGlyphs) hsGMemFree(fGlyphs);
    if (fIndex) hsGMemFree(fIndex);
}

void hsG16BitLookup::ForgetImages() {
    for (int32_t i = 0; i < fCount; i++)
        fGlyphs[i].fImage = -1;
}

hsGGlyph* hsG16BitLookup::FindGlyphSlow(uint16_t code) {
    int32_t slot = code & 0x3F;
    int32_t lo = 0, hi = fCount - 1;
    while (lo < hi) {
        int32_t mid = (lo + hi) >> 1;
        if (fGlyphs[fIndex[mid]].fCode < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (fCount > 0 && fGlyphs[fIndex[hi]].fCode == code) {
        fHash[slot] = fIndex[hi];
        return &fGlyphs[fIndex[hi]];
    }
    int32_t at = fCount == 0 ? 0 : hi + (fGlyphs[fIndex[hi]].fCode < code ? 1 : 0);
    if (fCount == 0xFFFF) NqThrow("S32", 5000); // positions are 16-bit, 0xFFFF marks an empty slot
    if (fCount == fCapacity) {
        int32_t cap = fCapacity ? fCapacity * 2 : 16;
        hsGGlyph* g = static_cast<hsGGlyph*>(hsGMemAlloc(cap * int32_t(sizeof(hsGGlyph))));
        uint16_t* ix = static_cast<uint16_t*>(hsGMemAlloc(cap * 2));
        if (fCount) {
            std::memcpy(g, fGlyphs, fCount * sizeof(hsGGlyph));
            std::memcpy(ix, fIndex, fCount * 2);
            hsGMemFree(fGlyphs);
            hsGMemFree(fIndex);
        }
        fGlyphs = g;
        fIndex = ix;
        fCapacity = cap;
    }
    std::memmove(fIndex + at + 1, fIndex + at, (fCount - at) * 2);
    fIndex[at] = uint16_t(fCount);
    hsGGlyph* g = &fGlyphs[fCount];
    std::memset(g, 0, sizeof *g);
    g->fCode = code;
    g->fImage = -1;
    fHash[slot] = uint16_t(fCount);
    fCount++;
    fScalerContext->GlyphMetrics(g);
    g->fImage = -1;
    return g;
}
