// Raw drawing of text: glyph images blitted at pen positions snapped to pixel centres, texts
// with a rotation a glyph, and texts drawn as their glyph outlines.
#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/device/hsGDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/agl/utils/path/hsPath.h"

bool NqGlyphColorQuery(uint16_t, uint32_t*) {
    return false;
}

namespace {

hsGFixed snap_to_centre(hsGFixed v) {
    return hsGFixed((uint32_t(v) + 0x8000) & 0xFFFF0000u) | 0x8000;
}

bool text_as_paths(const hsGAttribute* attr, int32_t byteLength) {
    uint32_t flags = attr->GetFlags();
    if (flags & hsGAttribute::kTextAsPaths_Flag) return true;
    const hsGPathEffect* e = static_cast<const hsGPathEffect*>(attr->GetPathEffect());
    return e && e->DrawsTextAsPaths(byteLength, flags << 26);
}

// Unlocks the strike's image memory when the glyph is drawn or an exception passes.
class ImageLock : public NqStackCleanup {
  public:
    explicit ImageLock(hsGGlyphCache* strike) : fStrike(strike) {}
    ~ImageLock() override { fStrike->UnlockImage(); }

  private:
    hsGGlyphCache* fStrike;
};

// A text's context, the images fetched for it and its blitter, given back (in that order
// reversed) when the text is drawn or an exception passes: one cleanup record for the three.
class TextDrawing : public NqStackCleanup {
  public:
    explicit TextDrawing(hsGTextContext* ctx) : fCtx(ctx) {}
    ~TextDrawing() override {
        if (fBlitter) fBlitter->Release();
        if (fImages) fCtx->Strike()->UnlockImages(fImages);
        fCtx->Release();
    }
    hsGTextContext* fCtx;
    int32_t fImages = 0;
    hsGBlitter* fBlitter = nullptr;
};

constexpr int32_t kPrefetchGlyphs = 64;

// A temporary block freed when the scope ends or an exception passes.
class TempBlock : public NqStackCleanup {
  public:
    explicit TempBlock(int32_t size) : fBlock(hsGMemAlloc(size)) {}
    ~TempBlock() override { hsGMemFree(fBlock); }
    void* get() const { return fBlock; }

  private:
    void* fBlock;
};

// Holds the text context of the current rotation, released when replaced or at the end.
class ContextHolder : public NqStackCleanup {
  public:
    ~ContextHolder() override { Set(nullptr); }
    void Set(hsGTextContext* ctx) {
        if (fCtx) fCtx->Release();
        fCtx = ctx;
    }

  private:
    hsGTextContext* fCtx = nullptr;
};

// The glyph drawing record's shared part: clip bounds, blitter and inverse for shaders.
bool begin_glyphs(RawDraw& raw, hsGTextContext* ctx, hsGMatrix* inverse, hsGGlyphDraw* d) {
    d->raw = &raw;
    d->context = ctx;
    d->attr = raw.fAttr;
    d->inverse = nullptr;
    if (raw.fAttr->GetShader()) {
        if (!raw.fMatrix->Invert(inverse)) return false;
        d->inverse = inverse;
    }
    d->clipBounds = raw.fClip ? raw.fClip->Bounds() : hsGIRect{0, 0, raw.fBitmap->Width(), raw.fBitmap->Height()};
    d->clipIsRect = !raw.fClip || raw.fClip->IsRect();
    d->maskFormat = ctx->MaskFormat();
    d->blitter = nullptr;
    return true;
}

} // namespace

namespace {
void blit_glyph(hsGGlyphDraw& d, const hsGGlyph& glyph, const hsGIRect& bounds, uint8_t* image);

// Glyph masks of prefetched images gathered in drawing order for one call to the blitter.
struct GlyphRun {
    hsGLentMask masks[kPrefetchGlyphs];
    int32_t count = 0;
    void Flush(hsGGlyphDraw& d) {
        if (count) d.blitter->BlitLentMasks(masks, count, d.maskFormat, d.raw->fClip);
        count = 0;
    }
};

// Draws one glyph; with fetched, the image fetched for it beforehand (null: it has none), which
// the caller unlocks; without, the image is fetched and unlocked here. With a run, a glyph of
// a fetched image in the attribute's colour joins the run; anything else drawn flushes it first.
void draw_glyph(hsGGlyphDraw& d, const hsGGlyph& glyph, hsGFixed x, hsGFixed y, bool prefetched,
                uint8_t* fetched, GlyphRun* run = nullptr) {
    RawDraw& raw = *d.raw;
    if (glyph.fFlags & hsGGlyph::kAttachment_Flag) {
        if (hsGAttachment* att = static_cast<hsGAttachment*>(d.attr->GetAttachment())) {
            if (run) run->Flush(d);
            hsGMatrix inv;
            if (!raw.fMatrix->Invert(&inv)) return;
            hsGPoint p = {x, y};
            inv.MapPoints(1, &p, &p);
            att->DrawGlyph(raw, glyph.fCode, p.x, p.y);
            return;
        }
    }
    if (glyph.fWidth == 0) return;
    int32_t left = hsGAdd(x, glyph.fLeft) >> 16, top = hsGAdd(y, glyph.fTop) >> 16;
    hsGIRect bounds = {hsGClampCoord(left), hsGClampCoord(top), hsGClampCoord(int64_t(left) + glyph.fWidth),
                       hsGClampCoord(int64_t(top) + glyph.fHeight)};
    if (raw.Cancelled(bounds)) return;
    hsGIRect visible = bounds;
    if (bounds.IsEmpty() || !visible.Intersect(d.clipBounds)) return;
    if (prefetched) {
        if (!fetched) return;
        if (run && !d.inverse && !(glyph.fFlags & hsGGlyph::kOwnColor_Flag)) {
            run->masks[run->count++] = hsGLentMask{bounds, fetched, glyph.fRowBytes,
                                                   !(d.clipIsRect && d.clipBounds.Contains(bounds))};
            return;
        }
        if (run) run->Flush(d);
        blit_glyph(d, glyph, bounds, fetched);
        return;
    }
    hsGGlyphCache* strike = d.context->Strike();
    uint8_t* image = strike->GetGlyphImage(glyph.fCode);
    if (!image) return;
    ImageLock lock(strike);
    blit_glyph(d, glyph, bounds, image);
}
} // namespace

void RawDraw::DrawGlyph(hsGGlyphDraw& d, const hsGGlyph& glyph, hsGFixed x, hsGFixed y) {
    draw_glyph(d, glyph, x, y, false, nullptr);
}

namespace {
void blit_glyph(hsGGlyphDraw& d, const hsGGlyph& glyph, const hsGIRect& bounds, uint8_t* image) {
    RawDraw& raw = *d.raw;
    hsGRegion* clip = raw.fClip;
    if (d.clipIsRect && d.clipBounds.Contains(bounds)) clip = nullptr;
    // The mask lends the strike's image (it holds no block of its own to free).
    hsGMask mask;
    mask.fBounds = bounds;
    mask.fRowBytes = glyph.fRowBytes;
    mask.fType = d.maskFormat;
    mask.fImage = image;
    if (d.inverse) {
        hsGRect dev = {int32_t(uint32_t(bounds.left) << 16), int32_t(uint32_t(bounds.top) << 16),
                       int32_t(uint32_t(bounds.right) << 16), int32_t(uint32_t(bounds.bottom) << 16)};
        hsGRect local;
        if (!d.inverse->MapRect(dev, &local)) {
            mask.fImage = nullptr;
            return;
        }
        d.blitter->fBounds = hsGRoundOut(local);
    }
    uint32_t own = 0, old = 0;
    bool swapped = false;
    if ((glyph.fFlags & hsGGlyph::kOwnColor_Flag) && !(d.attr->GetFlags() & hsGAttribute::kKeepGlyphColor_Flag) &&
        NqGlyphColorQuery(glyph.fCode, &own) && (own >> 24) == 0xFF)
        swapped = d.blitter->SwapColor(uint8_t(own >> 16), uint8_t(own >> 8), uint8_t(own), 0xFF, &old);
    d.blitter->BlitMask(mask, clip);
    if (swapped) d.blitter->SwapColor(uint8_t(old >> 16), uint8_t(old >> 8), uint8_t(old), uint8_t(old >> 24), &own);
    mask.fImage = nullptr;
}
} // namespace

void RawDraw::DrawText(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y) {
    if (byteLength <= 0 || !text) return;
    if (text_as_paths(fAttr, byteLength)) {
        DrawTextAsPaths(fAttr, nullptr, nullptr, x, y, byteLength, text);
        return;
    }
    TextDrawing drawing(fAttr->NewTextContext(*fMatrix, fKeptStrike));
    hsGTextContext* ctx = drawing.fCtx;
    int32_t count = ctx->SetText(byteLength, text);
    if (count == 0) return;
    const hsGGlyph* glyphs = nullptr;
    // The images of a short text come with its glyph records, in one visit to the strike.
    uint8_t* images[kPrefetchGlyphs];
    bool prefetched = count <= kPrefetchGlyphs;
    const hsGPoint* pos =
        prefetched
            ? ctx->GetPositionsAndImages(&glyphs, fAttr->GetTextLayout(), images, &drawing.fImages)
            : ctx->GetPositions(&glyphs, fAttr->GetTextLayout());
    if (!pos) return;
    const hsGTextLayout* layout = fAttr->GetTextLayout();
    hsGFixed align = layout && layout->alignment > 0 ? layout->alignment : 0;
    hsGPoint end = pos[count];
    hsGPoint origin = {x, y};
    fMatrix->MapPoints(1, &origin, &origin);
    origin.x = snap_to_centre(hsGSub(origin.x, nq_math_fixed_mul(align, end.x)));
    origin.y = snap_to_centre(hsGSub(origin.y, nq_math_fixed_mul(align, end.y)));
    hsGMatrix inverse;
    hsGGlyphDraw d;
    if (!begin_glyphs(*this, ctx, &inverse, &d)) return;
    drawing.fBlitter = fAttr->GetBlitter(*fBitmap, d.maskFormat, fMatrix, nullptr);
    d.blitter = drawing.fBlitter;
    if (prefetched) {
        GlyphRun run;
        for (int32_t i = 0; i < count; i++)
            draw_glyph(d, glyphs[i], hsGAdd(origin.x, pos[i].x), hsGAdd(origin.y, pos[i].y), true,
                       images[i], &run);
        run.Flush(d);
    } else {
        for (int32_t i = 0; i < count; i++)
            DrawGlyph(d, glyphs[i], hsGAdd(origin.x, pos[i].x), hsGAdd(origin.y, pos[i].y));
    }
    if (ctx->HasUnderline()) ctx->DrawUnderline(*this, origin.x, origin.y, end.x, end.y);
}

void RawDraw::DrawPosText(int32_t byteLength, const void* text, const hsGPoint positions[],
                          const hsGPoint rotations[]) {
    if (!positions) hsGThrowBadState();
    if (byteLength <= 0 || !text) return;
    if (text_as_paths(fAttr, byteLength)) {
        DrawTextAsPaths(fAttr, positions, rotations, 0, 0, byteLength, text);
        return;
    }
    hsGAutoUnref<hsGTextContext> ctx(fAttr->NewTextContext(*fMatrix));
    int32_t count = ctx.get()->SetText(byteLength, text);
    if (count == 0) return;
    const hsGGlyph* glyphs = ctx.get()->GetGlyphs();
    if (!glyphs) return;
    TempBlock mapped(int32_t(sizeof(hsGPoint)) * count);
    hsGPoint* dev = static_cast<hsGPoint*>(mapped.get());
    fMatrix->MapPoints(count, positions, dev);
    hsGMatrix inverse;
    hsGGlyphDraw d;
    if (!begin_glyphs(*this, ctx.get(), &inverse, &d)) return;
    hsGAutoBlitter blitter(fAttr->GetBlitter(*fBitmap, d.maskFormat, fMatrix, nullptr));
    d.blitter = blitter.get();
    // A context of its own for each run of glyphs with the same rotation.
    ContextHolder turned;
    hsGTextContext* rotated = nullptr;
    for (int32_t i = 0; i < count; i++) {
        hsGGlyph g = glyphs[i];
        if (rotations) {
            if (i == 0 || rotations[i] != rotations[i - 1]) {
                hsGMatrix turn, m;
                turn.SetSinCos(rotations[i].x, rotations[i].y, 0, 0);
                m.SetConcat(*fMatrix, turn);
                rotated = fAttr->NewTextContext(m);
                turned.Set(rotated);
                d.context = rotated;
            }
            rotated->GetGlyph(glyphs[i].fCode, &g);
        }
        DrawGlyph(d, g, hsGAdd(dev[i].x, 0x8000), hsGAdd(dev[i].y, 0x8000));
    }
}

void RawDraw::DrawTextAsPaths(hsGAttribute* attr, const hsGPoint positions[], const hsGPoint rotations[],
                              hsGFixed x, hsGFixed y, int32_t byteLength, const void* text) {
    hsGAutoUnref<hsGAttribute> copy(new hsGAttribute(*attr));
    copy.get()->SetFlags(attr->GetFlags() | hsGAttribute::kTextAsPaths_Flag);
    copy.get()->SetTextSize(0x400000);
    hsGMatrix identity;
    identity.Reset();
    hsGAutoUnref<hsGTextContext> ctx(copy.get()->NewTextContext(identity));
    int32_t count = ctx.get()->SetText(byteLength, text);
    if (count == 0) return;
    hsGFixed s = attr->GetTextSize() / 64;
    const hsGGlyph* glyphs = nullptr;
    const hsGPoint* pos = nullptr;
    hsGPoint origin = {x, y};
    if (positions) {
        glyphs = ctx.get()->GetGlyphs();
    } else {
        pos = ctx.get()->GetPositions(&glyphs, attr->GetTextLayout());
        const hsGTextLayout* layout = attr->GetTextLayout();
        if (pos && layout && layout->alignment > 0) {
            hsGFixed as = nq_math_fixed_mul(layout->alignment, s);
            origin.x = hsGSub(origin.x, nq_math_fixed_mul(pos[count].x, as));
            origin.y = hsGSub(origin.y, nq_math_fixed_mul(pos[count].y, as));
        }
    }
    if (!glyphs) return;
    RawDraw glyphRaw = *this;
    glyphRaw.fAttr = copy.get();
    for (int32_t i = 0; i < count; i++) {
        const hsPath* outline = ctx.get()->GetGlyphPath(glyphs[i]);
        if (!outline) continue;
        hsGMatrix m;
        m.SetScale(s, s, 0, 0);
        if (rotations) m.PostSinCos(rotations[i].x, rotations[i].y, 0, 0);
        if (positions)
            m.PostTranslate(positions[i].x, positions[i].y);
        else
            m.PostTranslate(hsGAdd(origin.x, nq_math_fixed_mul(pos[i].x, s)),
                            hsGAdd(origin.y, nq_math_fixed_mul(pos[i].y, s)));
        m.SetConcat(*fMatrix, m);
        glyphRaw.fMatrix = &m;
        glyphRaw.DrawPath(*outline);
    }
}
