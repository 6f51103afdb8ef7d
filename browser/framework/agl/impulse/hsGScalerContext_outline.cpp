// Glyph outline effects: the plain outline from the outline strike, rewritten by the path effect
// and stroked by the outline width, then measured and rendered into 8-bit coverage (by the
// rasterizer when there is one).
#include <cstring>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGScalerContext.h"
#include "browser/framework/agl/impulse/stroke/hsGStroke.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"

namespace {

// Releases a strike when the scope ends or an exception passes.
class StrikeRef : public NqStackCleanup {
  public:
    explicit StrikeRef(hsGGlyphCache* s) : fStrike(s) {}
    ~StrikeRef() override { fStrike->Release(); }
    hsGGlyphCache* operator->() const { return fStrike; }

  private:
    hsGGlyphCache* fStrike;
};

// Frees a block when the scope ends or an exception passes.
class Block : public NqStackCleanup {
  public:
    explicit Block(int32_t size) : fBlock(static_cast<uint8_t*>(hsGMemAlloc(size))) {}
    ~Block() override { hsGMemFree(fBlock); }
    uint8_t* get() const { return fBlock; }

  private:
    uint8_t* fBlock;
};

// Releases an attribute when the scope ends or an exception passes.
class AttrRef : public NqStackCleanup {
  public:
    explicit AttrRef(hsGAttribute* a) : fAttr(a) {}
    ~AttrRef() override { fAttr->Release(); }
    hsGAttribute* get() const { return fAttr; }

  private:
    hsGAttribute* fAttr;
};

} // namespace

hsGGlyphDescriptor* hsGScalerContextOutlineDescriptor(const hsGGlyphDescriptor* desc) {
    hsGGlyphDescriptor* out = hsGGlyphDescriptor::Copy(desc, nullptr);
    hsGGlyphDescriptor::Remove(out, hsGTag("PEff"));
    hsGGlyphDescriptor::Remove(out, hsGTag("Rast"));
    hsGGlyphDescriptor::Remove(out, hsGTag("MskF"));
    uint32_t length = 0;
    void* rec = const_cast<void*>(hsGGlyphDescriptor::Find(out, hsGTag("TRec"), &length, nullptr));
    hsGTextRec r;
    std::memcpy(&r, rec, sizeof r);
    r.fOutlineWidth = 0;
    hsGMatrix identity;
    identity.Reset();
    std::memcpy(r.fMatrix, identity.fMat, sizeof r.fMatrix);
    std::memcpy(rec, &r, sizeof r);
    hsGGlyphDescriptor::ComputeCheck(out);
    return out;
}

bool hsGScalerContext::EffectOutline(uint16_t code, hsPath* out) {
    out->Reset();
    StrikeRef strike(hsGGlyphCache::FindOrCreate(fOutlineDesc));
    hsGGlyph plain;
    strike->GetGlyphs(1, &code, &plain);
    const hsPath* outline = strike->GetGlyphPath(plain);
    if (!outline || outline->IsEmpty()) return false;
    hsGFixed w = nq_math_fixed_mul(fRec.fOutlineWidth, fRec.fTextSize);
    hsPath effected;
    const hsPath* src = outline;
    if (fPathEffect) {
        hsGFixed width = w == 0 ? -0x10000 : w;
        hsGMatrix identity;
        identity.Reset();
        if (fPathEffect->FilterPath(identity, &width, *outline, &effected)) {
            src = &effected;
            w = width;
        }
    }
    if (w / 2 <= 0)
        *out = *src;
    else
        hsGStroke::StrokePath(*src, w / 2, fRec.fMiterLimit, fRec.fStrokeStyle, out);
    return !out->IsEmpty();
}

void hsGScalerContext::OutlineMetrics(hsGGlyph* glyph) {
    hsPath outline;
    if (!EffectOutline(glyph->fCode, &outline)) {
        glyph->fWidth = glyph->fHeight = 0;
        return;
    }
    hsGIRect b;
    if (fRasterizer) {
        if (!fRasterizer->ComputeBounds(outline, fMatrix, &b)) b = hsGIRect{0, 0, 0, 0};
    } else {
        outline.Transform(&fMatrix);
        hsGRect r;
        outline.ComputeBounds(&r, true);
        b = hsGRoundOut(r);
    }
    if (b.Width() <= 0 || b.Height() <= 0 || b.Width() > 0x7FFF || b.Height() > 0x7FFF) {
        glyph->fWidth = glyph->fHeight = 0;
        return;
    }
    glyph->fWidth = uint16_t(b.Width());
    glyph->fHeight = uint16_t(b.Height());
    glyph->fLeft = hsGFixed(uint32_t(b.left) << 16);
    glyph->fTop = hsGFixed(uint32_t(b.top) << 16);
}

void hsGScalerContext::RenderOutline(const hsGGlyph& glyph, uint8_t* dst) {
    int32_t w = glyph.fWidth, h = glyph.fHeight;
    std::memset(dst, 0, size_t(w) * size_t(h));
    hsPath outline;
    if (w == 0 || h == 0 || !EffectOutline(glyph.fCode, &outline)) return;
    hsGMatrix m = fMatrix;
    m.PostTranslate(-glyph.fLeft, -glyph.fTop);
    hsGBitmap bitmap(hsGBitmap::kConfigA8);
    if (!bitmap.SetConfigAndSize(hsGBitmap::kConfigA8, w, h)) return;
    bitmap.SetRowBytes(w);
    bitmap.SetPixels(dst);
    AttrRef attr(new hsGAttribute(fRec.fFlags & 1));
    attr.get()->SetRasterizer(fRasterizer);
    hsGRegion clip(hsGIRect{0, 0, w, h});
    RawDraw raw;
    raw.fBitmap = &bitmap;
    raw.fMatrix = &m;
    raw.fAttr = attr.get();
    raw.fClip = &clip;
    raw.DrawPath(outline);
    bitmap.SetPixels(nullptr);
}
