// Glyph lookup, glyph strikes and text contexts over the font list's FreeType faces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/graphics/hsGFontList_V7.h"
#include "tests/agl/private_glyphs.h"
#include "tests/browser/suite_fixture.h"

namespace {

class AglText : public Suite {};

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536.0);
}

hsGMatrix identity() {
    hsGMatrix m;
    m.Reset();
    return m;
}

// A scaler that counts its metrics calls and throws for code 0x21.
struct CountingScaler : hsGScalerContext {
    explicit CountingScaler(const hsGGlyphDescriptor* d) : hsGScalerContext(d) {}
    void GenerateMetrics(hsGGlyph* g) override {
        calls++;
        if (g->fCode == 0x21) NqThrow("S32", 77);
        g->fWidth = 3;
        g->fHeight = 4;
        g->fAdvanceX = F(g->fCode);
    }
    int calls = 0;
};

hsGGlyphDescriptor* text_descriptor(hsGFixed size) {
    hsGTextRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.fTextSize = size;
    hsGMatrix m = identity();
    std::memcpy(rec.fMatrix, m.fMat, sizeof rec.fMatrix);
    uint32_t lengths[1] = {sizeof rec};
    hsGGlyphDescriptor* d = hsGGlyphDescriptor::AllocFor(1, lengths);
    uint32_t* w = reinterpret_cast<uint32_t*>(d);
    d->fCount = 1;
    w[3] = hsGTag("TRec");
    w[4] = sizeof rec;
    std::memcpy(&w[5], &rec, sizeof rec);
    d->fLength = hsGGlyphDescriptor::ComputeSize(1, lengths);
    hsGGlyphDescriptor::ComputeCheck(d);
    return d;
}

} // namespace

// The font list's scalers by face id: ids the device has (1 to 12) each their face, and a
// descriptor whose id is 0 or above 12 falls back to the default face (id 1) instead of drawing
// nothing; at 12.0 with the identity matrix a capital's advance and height are those of 12 px.
TEST_F(AglText, FaceIdsOutsideTheDevicesRangeFallBackToTheDefaultFace) {
    struct Measured {
        bool made;
        hsGFixed advance;
        uint16_t height;
    };
    auto measure = [](int32_t id) {
        hsGGlyphDescriptor* d = text_descriptor(F(12.0));
        auto* rec = const_cast<hsGTextRec*>(static_cast<const hsGTextRec*>(
            hsGGlyphDescriptor::Find(d, hsGTag("TRec"), nullptr, nullptr)));
        rec->fFontId = id;
        hsGGlyphDescriptor::ComputeCheck(d);
        hsGScalerContext* s = hsGFontList_V7::CreateScalerContext(d);
        Measured m = {s != nullptr, 0, 0};
        if (s) {
            hsGGlyph g;
            std::memset(&g, 0, sizeof g);
            g.fCode = 'H';
            s->GenerateMetrics(&g);
            m.advance = g.fAdvanceX;
            m.height = g.fHeight;
            delete s;
        }
        hsGGlyphDescriptor::Free(d);
        return m;
    };
    const Measured sans = measure(1), serif = measure(5);
    ASSERT_TRUE(sans.made);
    ASSERT_TRUE(serif.made);
    EXPECT_NE(sans.advance, serif.advance) << "another face measures otherwise";
    EXPECT_GT(sans.advance, F(6.0));
    EXPECT_LT(sans.advance, F(12.0));
    EXPECT_GE(sans.height, 8);
    EXPECT_LE(sans.height, 12);
    for (int32_t id : {0, 13, -1}) {
        const Measured m = measure(id);
        EXPECT_TRUE(m.made) << id;
        EXPECT_EQ(m.advance, sans.advance) << id;
        EXPECT_EQ(m.height, sans.height) << id;
    }
}

TEST_F(AglText, LookupIndexHashAndFailedMetrics) {
    hsGGlyphDescriptor* d = text_descriptor(F(12));
    CountingScaler* s = new CountingScaler(d);
    {
        hsG16BitLookup look;
        look.fScalerContext = s;
        EXPECT_EQ(look.FindGlyph(0x41)->fAdvanceX, F(0x41));
        look.FindGlyph(0x20);
        look.FindGlyph(0x41);
        EXPECT_EQ(look.Count(), 2);
        EXPECT_EQ(s->calls, 2);        // the third lookup came from the hash
        EXPECT_EQ(look.IndexAt(0), 1); // 0x20 (created second) sorts first
        EXPECT_EQ(look.IndexAt(1), 0);
        // 0x41 and 0x81 share slot 1: alternating finds the right records through the search.
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(look.FindGlyph(0x81)->fCode, 0x81);
            EXPECT_EQ(look.FindGlyph(0x41)->fCode, 0x41);
        }
        EXPECT_EQ(look.Count(), 3);
        EXPECT_EQ(s->calls, 3);
        // Metrics that throw give an empty record.
        const hsGGlyph* bad = look.FindGlyph(0x21);
        EXPECT_EQ(bad->fWidth, 0);
        EXPECT_EQ(bad->fAdvanceX, 0);
        EXPECT_EQ(bad->fImage, -1);
        // Emoticons: flags 2, no image, a text size wide.
        PrivateGlyphs emoticons;
        ASSERT_TRUE(emoticons.registered());
        const hsGGlyph* emo = look.FindGlyph(0xE001);
        EXPECT_EQ(emo->fFlags, hsGGlyph::kAttachment_Flag);
        EXPECT_EQ(emo->fWidth, 0);
        EXPECT_EQ(emo->fAdvanceX, F(12));
        EXPECT_EQ(look.GetMemorySize(), 5 * 34 + 140);
        const int32_t sorted[] = {0x20, 0x21, 0x41, 0x81, 0xE001};
        hsGGlyph g;
        for (int i = 0; i < 5; i++) {
            look.GetGlyph(uint16_t(sorted[i]), &g);
            EXPECT_EQ(g.fCode, sorted[i]);
        }
    }
    delete s;
    hsGGlyphDescriptor::Free(d);
    // No 'TRec': the scaler cannot be made.
    uint32_t none[1] = {0};
    hsGGlyphDescriptor* empty = hsGGlyphDescriptor::AllocFor(0, none);
    empty->fLength = hsGGlyphDescriptor::kHeaderSize;
    empty->fCount = 0;
    EXPECT_EQ(thrown_by([&] { delete new CountingScaler(empty); }), 5000);
    EXPECT_EQ(thrown_by([&] { hsGGlyphCache::FindOrCreate(empty)->Release(); }), 5000); // no 'Sclr'
    hsGGlyphDescriptor::Free(empty);
}

TEST_F(AglText, StrikesIdleListAndReclaim) {
    hsGAttribute* a = new hsGAttribute(0);
    // The same attribute twice finds the same strike, which waits idle in between.
    hsGTextContext* c1 = a->NewTextContext(identity());
    hsGGlyphCache* first = c1->Strike();
    EXPECT_EQ(first->RefCount(), 2);
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 0);
    c1->Release();
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 1);
    hsGTextContext* c2 = a->NewTextContext(identity());
    EXPECT_EQ(c2->Strike(), first);
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 0);
    // A space has no image and no outline; a letter has both.
    hsGGlyph space, letter;
    c2->GetGlyph(' ', &space);
    c2->GetGlyph('a', &letter);
    EXPECT_EQ(space.fWidth, 0);
    EXPECT_EQ(first->GetGlyphImage(' '), nullptr);
    EXPECT_EQ(first->GetGlyphPath(space), nullptr);
    uint8_t* image = first->GetGlyphImage('a');
    ASSERT_NE(image, nullptr);
    first->UnlockImage();
    EXPECT_EQ(first->GetGlyphImage('a'), image); // rendered once
    first->UnlockImage();
    EXPECT_NE(first->GetGlyphPath(letter), nullptr);
    c2->Release();
    // 129 idle strikes: releasing the 129th destroys the 128 waiting first.
    for (int i = 0; i < 129; i++) {
        a->SetTextSize(F(5 + i));
        a->NewTextContext(identity())->Release();
    }
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 1);
    // Reclaims: severity 1 frees nothing, 2 every idle strike.
    for (int i = 0; i < 3; i++) {
        a->SetTextSize(F(20 + i));
        a->NewTextContext(identity())->Release();
    }
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 4);
    EXPECT_EQ(hsGGlyphCache::Reclaim(1000, 1), 0);
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 4);
    EXPECT_GE(hsGGlyphCache::Reclaim(1000, 2), 4 * (140 + 200));
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 0);
    // A strike in use survives a purge and the shutdown, and goes with its last release.
    hsGTextContext* kept = a->NewTextContext(identity());
    EXPECT_EQ(hsGGlyphCache::PurgeIdle(), 0);
    hsGGlyphCache::Shutdown();
    EXPECT_EQ(kept->SetText(1, "a"), 1);
    EXPECT_NE(kept->GetGlyphs(), nullptr);
    kept->Release();
    EXPECT_EQ(hsGGlyphCache::IdleCount(), 0);
    a->Release();
}

TEST_F(AglText, DecodersStopAtTheByteLength) {
    struct Case {
        const char* name;
        const char* bytes;
        int32_t length;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"ascii", "ab", 2, {'a', 'b'}},
        {"two and three bytes", "\xc3\xa9\xe2\x82\xac", 5, {0xE9, 0x20AC}},
        {"four bytes are one missing glyph", "a\xf0\x9f\x98\x80z", 6, {'a', 0xFFFD, 'z'}},
        {"a cut three-byte sequence ends the text", "a\xe2\x82", 3, {'a'}},
        {"a cut four-byte sequence ends the text", "\xf0\x9f\x98", 3, {}},
        {"a cut two-byte sequence ends the text", "xy\xc3", 3, {'x', 'y'}},
        {"a stray continuation byte starts three", "\x80\x80\x80q", 4, {0x0000, 'q'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly the bytes, so that AddressSanitizer sees any read past them.
        std::vector<uint8_t> in(c.bytes, c.bytes + c.length);
        uint16_t out[8] = {};
        int32_t n = hsGTextContext::DecodeUTF8(in.data(), c.length, out);
        ASSERT_EQ(n, int32_t(c.codes.size()));
        for (int32_t i = 0; i < n; i++)
            EXPECT_EQ(out[i], c.codes[size_t(i)]) << i;
    }
    std::vector<uint8_t> odd = {'a', 0, 'b'};
    uint16_t out[2];
    EXPECT_EQ(hsGTextContext::DecodeUTF16(odd.data(), 3, out), 1);
    EXPECT_EQ(out[0], 'a');
    // Widths of a cut text and of UTF-16 through a context: one width a whole character.
    hsGAttribute* a = new hsGAttribute(0);
    hsGTextContext* ctx = a->NewTextContext(identity());
    std::vector<uint8_t> cut = {'a', 0xE2, 0x82};
    hsGFixed widths[4] = {};
    EXPECT_EQ(ctx->GetWidths(3, cut.data(), nullptr, widths, 4), 1);
    hsGGlyph ga;
    ctx->GetGlyph('a', &ga);
    EXPECT_EQ(widths[0], ga.fAdvanceX);
    EXPECT_EQ(ctx->SetText(0, "a"), 0);
    EXPECT_EQ(ctx->GetPositions(nullptr, nullptr), nullptr);
    ctx->Release();
    a->SetTextEncoding(hsGAttribute::kUnicodeEncoding);
    ctx = a->NewTextContext(identity());
    EXPECT_EQ(ctx->GetWidths(3, odd.data(), nullptr, widths, 4), 1);
    EXPECT_EQ(widths[0], ga.fAdvanceX);
    ctx->Release();
    a->Release();
}

TEST_F(AglText, LayoutSpacingJustificationAndStyles) {
    const uint16_t chars[4] = {'a', 'b', ' ', ' '};
    hsGMatrix m = identity();
    // Justified to W with trailing spaces not counted: no space left, so (W - end of b) / 2 each.
    hsGPoint pos[4] = {{F(5), 0}, {F(11), 0}, {F(14), 0}, {F(17), 0}};
    hsGTextLayout just;
    just.flags = 1;
    just.alignment = -F(30);
    hsGTextContext::ApplyLayout(4, chars, pos, just, m);
    hsGFixed k = (F(30) - F(11)) / 2;
    EXPECT_EQ(pos[0].x, F(5) + k);
    EXPECT_EQ(pos[1].x, F(11) + 2 * k);
    EXPECT_EQ(pos[3].x, F(17) + 2 * k);
    // Letter and word spacing add up along the text, under the matrix.
    hsGPoint sp[4] = {{F(5), 0}, {F(11), 0}, {F(14), 0}, {F(17), 0}};
    hsGTextLayout spacing;
    spacing.letterSpacing = F(1);
    spacing.wordSpacing = F(3);
    m.SetScale(F(2), F(2), 0, 0);
    hsGTextContext::ApplyLayout(4, chars, sp, spacing, m);
    EXPECT_EQ(sp[0].x, F(7));
    EXPECT_EQ(sp[1].x, F(15));
    EXPECT_EQ(sp[2].x, F(24));
    EXPECT_EQ(sp[3].x, F(33));
    // Through a context: centred with no spacing is left alone; letter spacing widens each width.
    hsGAttribute* a = new hsGAttribute(0);
    hsGTextContext* ctx = a->NewTextContext(identity());
    hsGFixed plain[3], centred[3], spaced[3];
    ctx->GetWidths(3, "abc", nullptr, plain, 4);
    hsGTextLayout centre;
    centre.alignment = 0x8000;
    ctx->GetWidths(3, "abc", &centre, centred, 4);
    hsGTextLayout letters;
    letters.letterSpacing = F(2);
    ctx->GetWidths(3, "abc", &letters, spaced, 4);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(centred[i], plain[i]);
        EXPECT_EQ(spaced[i], plain[i] + F(2));
    }
    ctx->Release();
    // Style codes survive the round trip; the attribute keeps the style.
    for (uint32_t code = 0; code < 32; code++) {
        hsGTextStyle s;
        hsGTextStyle::FromFlags(code, &s);
        EXPECT_EQ(hsGTextStyle::ToFlags(s), code);
        a->SetTextStyleFlags(code);
        EXPECT_EQ(a->GetTextStyleFlags(), code);
    }
    a->Release();
}

TEST_F(AglText, UnderlineUnderASingularMatrixDrawsNothing) {
    std::vector<uint32_t> px(40 * 40, 0);
    hsGBitmap bm(hsGBitmap::kConfigARGB32);
    bm.SetConfigAndSize(hsGBitmap::kConfigARGB32, 40, 40);
    bm.SetPixels(px.data());
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&bm, false);
    hsGAttribute* a = new hsGAttribute(0);
    hsGTextStyle style;
    style.underlineThickness = style.underlinePosition = 0x4000;
    a->SetTextStyle(&style);
    hsGTextContext* ctx = a->NewTextContext(identity());
    ASSERT_TRUE(ctx->HasUnderline());
    RawDraw raw = {};
    hsGMatrix flat;
    flat.Reset();
    flat.fMat[hsGMatrix::kScaleY] = 0; // no inverse
    raw.fBitmap = &bm;
    raw.fMatrix = &flat;
    raw.fAttr = a;
    ctx->DrawUnderline(raw, F(5), F(20), F(20), 0);
    for (uint32_t p : px)
        ASSERT_EQ(p, 0u);
    ctx->Release();
    a->Release();
    d->Release();
}
