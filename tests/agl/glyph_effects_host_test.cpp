// Glyph effects: outlined glyphs beside Pillow's stroked glyphs of the same font file, a path
// effect on glyph outlines, and the attribute copies made for drawing text as outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/framework/agl/effects/hsGDashPathEffect.h"
#include "browser/framework/agl/effects/hsGGlowMaskFilter.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/agl/glyph_descriptor_fixture.h"
#include "tests/browser/suite_fixture.h"

namespace {

class GlyphEffects : public Suite {};

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536.0);
}

struct Ink {
    int32_t width = 0, height = 0;
    int64_t sum = 0;
    int32_t centre = 0;
};

// The ink of a glyph image of the strike: bounds of the non-zero coverage, its sum and the
// coverage at the centre of those bounds.
Ink glyph_ink(hsGAttribute* attr, uint16_t code) {
    Ink ink;
    hsGGlyphCache* strike = attr->GetGlyphCache(nullptr);
    hsGGlyph g;
    strike->GetGlyphs(1, &code, &g);
    const uint8_t* image = strike->GetGlyphImage(code);
    if (image) {
        int32_t left = g.fWidth, right = -1, top = g.fHeight, bottom = -1;
        for (int32_t y = 0; y < g.fHeight; y++)
            for (int32_t x = 0; x < g.fWidth; x++) {
                uint8_t v = image[y * g.fRowBytes + x];
                if (!v) continue;
                ink.sum += v;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (right >= 0) {
            ink.width = right - left + 1;
            ink.height = bottom - top + 1;
            ink.centre = image[((top + bottom + 1) / 2) * g.fRowBytes + (left + right + 1) / 2];
        }
        strike->UnlockImage();
    }
    strike->Release();
    return ink;
}

// An anti-aliased attribute in DejaVu Sans whose outline style strokes at radius px.
hsGAttribute* outlined(int32_t sizePx, double radius) {
    hsGAttribute* a = new hsGAttribute(hsGAttribute::kSmooth_Flag);
    a->SetTextSize(F(sizePx));
    a->SetTextEncoding(1); // UTF-16
    a->SetStrokeJoin(1);   // round, as the peer
    if (radius > 0) {
        hsGTextStyle style;
        style.outlineWidth = F(2 * radius / sizePx);
        a->SetTextStyle(&style);
    }
    return a;
}

Ink peer_ink(int32_t sizePx, int32_t radius, const char* utf8) {
    Ink ink;
    std::string cmd = std::string("/usr/bin/python3 " NQ_TEST_DIR "/glyph_stroke_peer.py "
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ") +
                      std::to_string(sizePx) + " " + std::to_string(radius) + " '" + utf8 + "'";
    FILE* in = popen(cmd.c_str(), "r");
    if (!in) return ink;
    long long sum = 0;
    if (std::fscanf(in, "%d %d %lld %d", &ink.width, &ink.height, &sum, &ink.centre) != 4)
        ink.width = -1;
    ink.sum = sum;
    pclose(in);
    return ink;
}

// A 1-bit scaler whose every glyph is a 10 x 10 square standing on the baseline.
struct SquareScaler : hsGScalerContext {
    explicit SquareScaler(const hsGGlyphDescriptor* d) : hsGScalerContext(d) {
        fMaskType = k1Bit_MaskType;
    }
    void GenerateMetrics(hsGGlyph* g) override {
        g->fWidth = g->fHeight = 10;
        g->fLeft = 0;
        g->fTop = F(-10);
        g->fAdvanceX = F(12);
    }
    void GeneratePath(const hsGGlyph&, hsPath* path) override {
        path->Reset();
        hsGRect r = {0, F(-10), F(10), 0};
        path->AddRect(r);
    }
    static hsGScalerContext* Make(const hsGGlyphDescriptor* d) { return new SquareScaler(d); }
};

hsGGlyphDescriptor* square_descriptor(hsGFixed outlineWidth) {
    hsGTextRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.fTextSize = F(10);
    hsGMatrix m;
    m.Reset();
    std::memcpy(rec.fMatrix, m.fMat, sizeof rec.fMatrix);
    rec.fMiterLimit = F(4);
    rec.fOutlineWidth = outlineWidth;
    hsGScalerFactory factory = SquareScaler::Make;
    return text_and_scaler_descriptor(rec, factory);
}

// A rasterizer that covers the outline's bounds widened by a margin (scaled with the text size)
// with coverage 0xC0.
class BoxRasterizer : public hsGRasterizer {
  public:
    BoxRasterizer(int32_t margin, hsGFixed refSize) : hsGRasterizer(refSize), fMargin(margin) {}
    BoxRasterizer(const uint8_t** cursor, hsGFixed targetSize) : hsGRasterizer(cursor, targetSize) {
        fMargin = int32_t(hsGEffectGet32(*cursor));
        *cursor += 4;
    }
    static hsGEffect* Make(const uint8_t** cursor, hsGFixed size) {
        return new BoxRasterizer(cursor, size);
    }
    hsGEffectFactory GetFactory() const override { return Make; }
    int32_t Flatten(uint8_t* buffer) const override {
        int32_t n = hsGRasterizer::Flatten(buffer);
        if (buffer) hsGEffectPut32(buffer + n, uint32_t(fMargin));
        return n + 4;
    }
    int32_t Margin() const { return int32_t((int64_t(fMargin) * fScale) >> 16); }
    bool ComputeBounds(const hsPath& path, const hsGMatrix& matrix, hsGIRect* bounds) override {
        hsPath moved(path);
        moved.Transform(&matrix);
        hsGRect r;
        moved.ComputeBounds(&r, true);
        *bounds = hsGRoundOut(r);
        int32_t m = Margin();
        *bounds =
            hsGIRect{bounds->left - m, bounds->top - m, bounds->right + m, bounds->bottom + m};
        return true;
    }
    bool Rasterize(const hsPath& path, const hsGMatrix& matrix, hsGRegion*, hsGMask* out) override {
        hsGIRect b;
        ComputeBounds(path, matrix, &b);
        if (!out->Set(b, uint16_t(b.Width()), hsGMask::kAlpha_MaskType, kNqMemSeverityFatal))
            return false;
        uint8_t* image = out->LockImage();
        std::memset(image, 0xC0, size_t(out->ImageSize()));
        out->UnlockImage();
        return true;
    }

  private:
    int32_t fMargin;
};

} // namespace

// A rasterizer on the glyphs makes their bounds and coverage: the box of the outline widened by
// its margin (2 px made for 16 px, so 3 px at 24 px), every pixel 0xC0. A scaled copy of the
// attribute re-creates the rasterizer for its size.
TEST_F(GlyphEffects, RasterizerMakesTheGlyphMask) {
    hsGAttribute* plain = outlined(24, 0);
    hsGGlyphCache* strike = plain->GetGlyphCache(nullptr);
    uint16_t code = 'O';
    hsGGlyph g;
    strike->GetGlyphs(1, &code, &g);
    strike->Release();
    hsGAttribute* boxed = outlined(24, 0);
    BoxRasterizer* box = new BoxRasterizer(2, F(16));
    boxed->SetRasterizer(box);
    Ink ink = glyph_ink(boxed, code);
    // The outline's bounds round out to the plain glyph's bounds or one pixel beyond them.
    EXPECT_NEAR(ink.width, g.fWidth + 6, 1);
    EXPECT_NEAR(ink.height, g.fHeight + 6, 1);
    EXPECT_EQ(ink.centre, 0xC0);
    EXPECT_EQ(ink.sum, int64_t(ink.width) * ink.height * 0xC0);

    hsGAttribute* copy = boxed->NewScaledCopy(F(32));
    auto* box32 = static_cast<BoxRasterizer*>(copy->GetRasterizer());
    ASSERT_NE(box32, nullptr);
    EXPECT_NE(box32, box);
    EXPECT_EQ(box32->MadeForSize(), F(32));
    EXPECT_EQ(box32->Margin(), 4);
    copy->Release();
    box->Release();
    boxed->Release();
    plain->Release();
}

// A 1-bit scaler with an outline width: the bounds grow by the stroke radius on every side,
// rows are packed most significant bit first, and the band leaves the square's inside empty.
TEST_F(GlyphEffects, OutlinedSquareIsPackedIntoBits) {
    hsGGlyphDescriptor* desc = square_descriptor(F(0.2)); // 2 px wide, radius 1
    hsGGlyphCache* strike = hsGGlyphCache::FindOrCreate(desc);
    hsGGlyphDescriptor::Free(desc);
    uint16_t code = 'A';
    hsGGlyph g;
    strike->GetGlyphs(1, &code, &g);
    EXPECT_EQ(g.fWidth, 12);
    EXPECT_EQ(g.fHeight, 12);
    EXPECT_EQ(g.fRowBytes, 2);
    EXPECT_EQ(g.fLeft, F(-1));
    EXPECT_EQ(g.fTop, F(-11));
    EXPECT_EQ(g.fAdvanceX, F(12));
    const uint8_t* image = strike->GetGlyphImage(code);
    ASSERT_NE(image, nullptr);
    for (int32_t y = 0; y < 12; y++) {
        uint32_t row = uint32_t(image[2 * y]) << 8 | image[2 * y + 1];
        uint32_t expect = (y < 2 || y >= 10) ? 0xFFF0 : 0xC030; // 12 bits, then 4 unused
        EXPECT_EQ(row, expect) << "row " << y;
    }
    strike->UnlockImage();
    // The outline of the glyph is the band (the stroker's unit normals round to 1/65536).
    const hsPath* band = strike->GetGlyphPath(g);
    ASSERT_NE(band, nullptr);
    hsGRect r;
    band->ComputeBounds(&r, true);
    EXPECT_NEAR(r.left, F(-1), 2);
    EXPECT_NEAR(r.top, F(-11), 2);
    EXPECT_NEAR(r.right, F(11), 2);
    EXPECT_NEAR(r.bottom, F(1), 2);
    strike->Release();
}

// The outline style strokes the glyph's contour: the band alone (the middle of a filled square
// stays empty), as wide as the peer's. The peer hints its outlines and we do not, which moves
// an edge by up to half a pixel: bounds agree within 1 px, the ink within 5% (a filled glyph,
// or a band of the full width on each side, is off by 40% or more).
TEST_F(GlyphEffects, OutlinedGlyphsMatchThePeersStroke) {
    const struct {
        uint16_t code;
        const char* utf8;
        int32_t size, radius;
    } cases[] = {{0x25A0, "\u25A0", 32, 2},
                 {'H', "H", 32, 2},
                 {'e', "e", 40, 3},
                 {'O', "O", 24, 1},
                 {'H', "H", 24, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " " + std::to_string(c.size) + "px r" +
                     std::to_string(c.radius));
        Ink peer = peer_ink(c.size, c.radius, c.utf8);
        ASSERT_GT(peer.width, 0);
        hsGAttribute* a = outlined(c.size, c.radius);
        Ink ours = glyph_ink(a, c.code);
        a->Release();
        EXPECT_NEAR(ours.width, peer.width, 1);
        EXPECT_NEAR(ours.height, peer.height, 1);
        EXPECT_NEAR(double(ours.sum), double(peer.sum), 0.05 * double(peer.sum));
        EXPECT_EQ(ours.centre == 0, peer.centre == 0) << ours.centre << " vs " << peer.centre;
    }
}

// A dash effect on the glyphs rewrites each outline before it is stroked: dashes as long as
// their gaps keep about half of the stroked band, and the outlines of the text are the dashes.
TEST_F(GlyphEffects, PathEffectDashesTheGlyphOutline) {
    hsGAttribute* plain = outlined(40, 2);
    Ink whole = glyph_ink(plain, 0x25A0);
    hsGAttribute* dashed = outlined(40, 2);
    hsGFixed intervals[2] = {F(4), F(4)};
    hsGDashPathEffect* dash = new hsGDashPathEffect(2, intervals, 0, false, F(40));
    dashed->SetPathEffect(dash);
    dash->Release();
    Ink parts = glyph_ink(dashed, 0x25A0);
    ASSERT_GT(whole.sum, 0);
    // Round joins and the caps at each dash end add back some of the gaps.
    EXPECT_GT(double(parts.sum), 0.40 * double(whole.sum));
    EXPECT_LT(double(parts.sum), 0.75 * double(whole.sum));
    EXPECT_NEAR(parts.width, whole.width, 1);

    hsPath a, b;
    uint16_t square = 0x25A0;
    plain->GetTextPath(2, &square, 0, 0, -1, &a);
    dashed->GetTextPath(2, &square, 0, 0, -1, &b);
    hsGRect ra, rb;
    a.ComputeBounds(&ra, true);
    b.ComputeBounds(&rb, true);
    EXPECT_NEAR(double(rb.right - rb.left) / 65536, double(ra.right - ra.left) / 65536, 1.0);
    EXPECT_FALSE(a == b);
    plain->Release();
    dashed->Release();
}

// A flattened dash whose pattern is refused throws out of the factory and keeps no memory:
// neither the effect's block nor the intervals read for a long pattern. A sound form read the
// same way gives back its intervals, its fit flag and the period.
TEST_F(GlyphEffects, ARefusedFlattenedDashLosesNoMemory) {
    auto flat = [](int32_t count, hsGFixed each, bool fit) {
        std::string f(9 + 4 * size_t(count), '\0');
        auto* p = reinterpret_cast<uint8_t*>(f.data());
        hsGEffectPut32(p, uint32_t(F(20)));
        hsGEffectPut32(p + 4, uint32_t(count));
        for (int32_t i = 0; i < count; i++)
            hsGEffectPut32(p + 8 + 4 * i, uint32_t(each));
        p[8 + 4 * count] = fit ? 1 : 0;
        return f;
    };
    auto create = [](const std::string& f) {
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(f.data());
        hsGEffect* made = hsGDashPathEffect::CreateProc(&cursor, F(40));
        EXPECT_EQ(cursor, reinterpret_cast<const uint8_t*>(f.data()) + f.size());
        return made;
    };
    const std::string refused[] = {flat(2, 0, false), flat(200, 0, true), flat(4, -F(3), false),
                                   flat(-2, F(1), false)};
    auto refuse_all = [&] {
        for (const std::string& f : refused)
            EXPECT_EQ(thrown_by([&] { create(f); }), 5000);
    };
    refuse_all(); // the first round fills the heap's caches
    NqHeapStats before, after;
    NqHeapGetStats(&before);
    for (int i = 0; i < 4; i++)
        refuse_all();
    NqHeapGetStats(&after);
    EXPECT_EQ(after.usedBlocks, before.usedBlocks);

    auto* sound = static_cast<hsGDashPathEffect*>(create(flat(200, F(2), true)));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Count(), 200);
    EXPECT_EQ(sound->Period(), 200 * F(2));
    EXPECT_EQ(sound->MadeForSize(), F(40));
    std::string back(size_t(sound->Flatten(nullptr)), '\0');
    sound->Flatten(reinterpret_cast<uint8_t*>(back.data()));
    EXPECT_EQ(back, flat(200, F(2), true));
    sound->Release();
}

// A copy for drawing text as outlines: the outline style becomes a stroke of outline x size,
// effects made for another size are re-created for the new one, effects made for it shared.
TEST_F(GlyphEffects, ScaledCopyStrokesTheOutlineAndRemakesEffects) {
    hsGAttribute* a = new hsGAttribute(hsGAttribute::kSmooth_Flag);
    a->SetTextSize(F(10));
    hsGTextStyle style;
    style.outlineWidth = F(0.125);
    style.skew = F(-0.25);
    a->SetTextStyle(&style);
    hsGGlowMaskFilter* glow = new hsGGlowMaskFilter(F(1), F(2), false, F(10));
    a->SetMaskFilter(glow);
    hsGFixed intervals[2] = {F(3), F(1)};
    hsGDashPathEffect* dash = new hsGDashPathEffect(2, intervals, 0, false, F(20));
    a->SetPathEffect(dash);

    hsGAttribute* c = a->NewScaledCopy(F(20));
    EXPECT_EQ(c->GetTextSize(), F(20));
    EXPECT_TRUE(c->GetFlags() & hsGAttribute::kStroke_Flag);
    EXPECT_EQ(c->GetStrokeWidth(), F(2.5));
    ASSERT_NE(c->GetTextStyle(), nullptr);
    EXPECT_EQ(c->GetTextStyle()->outlineWidth, 0);
    EXPECT_EQ(c->GetTextStyle()->skew, F(-0.25));
    // The original keeps its outline and size.
    EXPECT_EQ(a->GetTextStyle()->outlineWidth, F(0.125));
    EXPECT_EQ(a->GetTextSize(), F(10));
    EXPECT_FALSE(a->GetFlags() & hsGAttribute::kStroke_Flag);

    // The glow was made for 10 px: a new one for 20 px with twice its radii.
    auto* glow2 = static_cast<hsGGlowMaskFilter*>(c->GetMaskFilter());
    ASSERT_NE(glow2, nullptr);
    EXPECT_NE(glow2, glow);
    EXPECT_EQ(glow2->MadeForSize(), F(20));
    hsGMatrix identity;
    identity.Reset();
    glow->ComputeRadii(identity);
    glow2->ComputeRadii(identity);
    EXPECT_EQ(glow2->OuterRadius(), 2 * glow->OuterRadius());
    EXPECT_EQ(glow2->InnerRadius(), 2 * glow->InnerRadius());
    // The dash was made for 20 px already: shared.
    EXPECT_EQ(c->GetPathEffect(), dash);

    // Copying the copy at its own size shares both effects; without an outline the stroke
    // settings are the attribute's own.
    hsGAttribute* d = c->NewScaledCopy(F(20));
    EXPECT_EQ(d->GetMaskFilter(), glow2);
    EXPECT_EQ(d->GetPathEffect(), dash);
    EXPECT_EQ(d->GetStrokeWidth(), F(2.5));
    d->Release();
    c->Release();

    // An outline-free copy leaves the stroke flag and width alone.
    a->SetTextStyle(nullptr);
    hsGAttribute* e = a->NewScaledCopy(F(30));
    EXPECT_FALSE(e->GetFlags() & hsGAttribute::kStroke_Flag);
    EXPECT_EQ(e->GetStrokeWidth(), 0);
    EXPECT_EQ(static_cast<hsGDashPathEffect*>(e->GetPathEffect())->MadeForSize(), F(30));
    e->Release();
    glow->Release();
    dash->Release();
    a->Release();
}

// A mask filter over an outlined glyph filters the band, not the filled glyph: the glow widens
// the bounds on every side and the middle of the square stays empty.
TEST_F(GlyphEffects, MaskFilterBlursTheOutlinedBand) {
    hsGAttribute* band = outlined(32, 2);
    Ink plain = glyph_ink(band, 0x25A0);
    hsGGlowMaskFilter* glow = new hsGGlowMaskFilter(0, F(2), true, F(32));
    band->SetMaskFilter(glow);
    glow->Release();
    Ink glowing = glyph_ink(band, 0x25A0);
    band->Release();
    EXPECT_EQ(plain.centre, 0);
    EXPECT_EQ(glowing.centre, 0);
    EXPECT_GT(glowing.width, plain.width);
    EXPECT_EQ(glowing.width - plain.width, glowing.height - plain.height);
    EXPECT_GT(glowing.sum, plain.sum);
}
