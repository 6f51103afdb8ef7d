// The toolkit's paint: its attribute, refused values, copies, dash blocks, layers, fonts and the
// measurer, checked against the engine's own strikes.
#include <gtest/gtest.h>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/graphics/NqPaint.h"
#include "ruda/klvn/devlayer/dev_fonts.h"
#include "tests/browser/suite_fixture.h"

namespace {

class NqPaintTest : public Suite {};

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536.0);
}

// The attribute a paint converts to, released at the end of the scope.
struct Converted {
    explicit Converted(const NqPaint& p) : attr(new hsGAttribute(0)) { p.toAttribute(attr); }
    ~Converted() { attr->Release(); }
    hsGAttribute* attr;
};

TEST_F(NqPaintTest, NewPaintConvertsToTheDefaultAttribute) {
    NqPaint p;
    Converted c(p);
    EXPECT_EQ(c.attr->GetFlags(), 0x1001u);
    EXPECT_EQ(c.attr->GetColor().a, 0xFFFF);
    EXPECT_EQ(c.attr->GetColor().r, 0);
    EXPECT_EQ(c.attr->GetTextSize(), F(12));
    EXPECT_EQ(c.attr->GetTextStyle(), nullptr);
    EXPECT_EQ(c.attr->GetXferMode(), nullptr);
    EXPECT_EQ(c.attr->GetTextLayout(), nullptr);
    EXPECT_EQ(c.attr->GetFontTag(), -1);
    // The default font is the sans face the device fonts name without a style.
    EXPECT_EQ(uintptr_t(c.attr->GetFont()), uintptr_t(DevFontFind(nullptr, 0, nullptr)));

    // Colour other than opaque black, stroke, filter, kept glyph colour, shadow, dash, alignment.
    p.setARGB(0x80, 0xFF, 0, 0);
    p.setFlags(NqPaint::kStroke_Flag | NqPaint::kFilterBitmap_Flag | NqPaint::kShadow_Flag |
               NqPaint::kKeepGlyphColor_Flag | 0xF0);
    EXPECT_EQ(p.getFlags(), 0xF);
    hsGFixed iv[2] = {F(2), F(1)};
    ASSERT_TRUE(p.setDash(iv, 2, 0));
    ASSERT_TRUE(p.setTextAlign(NqPaint::kCenterAlign));
    p.setWordSpacing(F(2));
    Converted d(p);
    EXPECT_EQ(d.attr->GetFlags(), 0x2007u);
    EXPECT_EQ(d.attr->GetColor().a, 0x8080);
    EXPECT_EQ(d.attr->GetColor().r, 0xFFFF);
    EXPECT_NE(d.attr->GetMaskFilter(), nullptr);
    EXPECT_NE(d.attr->GetPathEffect(), nullptr);
    ASSERT_NE(d.attr->GetTextLayout(), nullptr);
    EXPECT_EQ(d.attr->GetTextLayout()->alignment, 0x8000);
    EXPECT_EQ(d.attr->GetTextLayout()->wordSpacing, F(2));

    // An opacity scales the colour's alpha.
    NqPaint faded;
    faded.setOpacity(128);
    Converted e(faded);
    EXPECT_EQ(e.attr->GetColor().a, 128 * 257);
}

TEST_F(NqPaintTest, RefusedValuesKeepTheOldOnes) {
    NqPaint p;
    ASSERT_TRUE(p.setCap(2));
    ASSERT_TRUE(p.setJoin(1));
    ASSERT_TRUE(p.setTextAlign(2));
    ASSERT_TRUE(p.setFontStyle(5));
    ASSERT_TRUE(p.setTextSize(F(14)));
    ASSERT_TRUE(p.setStrokeWidth(F(1.5)));
    new_asserts();
    struct {
        const char* what;
        bool (*set)(NqPaint&);
    } const refused[] = {
        {"cap 3", [](NqPaint& q) { return q.setCap(3); }},
        {"join 7", [](NqPaint& q) { return q.setJoin(7); }},
        {"align 3", [](NqPaint& q) { return q.setTextAlign(3); }},
        {"style 64", [](NqPaint& q) { return q.setFontStyle(64); }},
        {"size 0", [](NqPaint& q) { return q.setTextSize(0); }},
        {"size -1", [](NqPaint& q) { return q.setTextSize(F(-1)); }},
        {"stroke -1", [](NqPaint& q) { return q.setStrokeWidth(F(-1)); }},
        {"dash without intervals", [](NqPaint& q) { return q.setDash(nullptr, 2, 0); }},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r.set(p)) << r.what;
        EXPECT_EQ(new_asserts(), 1u) << r.what;
    }
    EXPECT_EQ(p.getCap(), 2);
    EXPECT_EQ(p.getJoin(), 1);
    EXPECT_EQ(p.getTextAlign(), 2);
    EXPECT_EQ(p.getFontStyle(), 5);
    EXPECT_EQ(p.getTextSize(), F(14));
    EXPECT_EQ(p.getStrokeWidth(), F(1.5));
    EXPECT_EQ(p.getDash(nullptr, nullptr), 0);
    Converted c(p);
    EXPECT_EQ(c.attr->GetStrokeCap(), 2);
    EXPECT_EQ(c.attr->GetStrokeJoin(), 1);
    EXPECT_EQ(c.attr->GetTextSize(), F(14));
}

TEST_F(NqPaintTest, CopiesDashBlocksAndLayers) {
    NqPaint p;
    hsGFixed a[2] = {F(3), F(1)}, b[2] = {F(5), F(2)};
    ASSERT_TRUE(p.setDash(a, 2, F(1)));
    const hsGFixed* first = nullptr;
    p.getDash(&first, nullptr);
    ASSERT_TRUE(p.setDash(b, 2, F(0.5)));
    const hsGFixed* second = nullptr;
    hsGFixed phase = 0;
    EXPECT_EQ(p.getDash(&second, &phase), 2);
    EXPECT_EQ(second, first) << "the same count reuses the block";
    EXPECT_EQ(second[0], F(5));
    EXPECT_EQ(phase, F(0.5));
    hsGFixed three[3] = {F(1), F(1), F(1)};
    ASSERT_TRUE(p.setDash(three, 3, 0));
    EXPECT_EQ(p.getDash(nullptr, nullptr), 3);
    ASSERT_TRUE(p.setDash(nullptr, 0, 0));
    EXPECT_EQ(p.getDash(&second, nullptr), 0);
    EXPECT_EQ(second, nullptr);

    // Opacity: assignment keeps the destination's, copy construction takes the source's.
    NqPaint half;
    half.setOpacity(128);
    half.setColor(0xFF123456);
    half.setDash(a, 2, 0);
    half.addLayer(NqPaint(), F(1), F(1));
    NqPaint assigned;
    assigned = half;
    EXPECT_EQ(assigned.getOpacity(), 255);
    EXPECT_EQ(assigned.getColor(), 0xFF123456u);
    EXPECT_EQ(assigned.getLayerCount(), 0);
    NqPaint copied(half);
    EXPECT_EQ(copied.getOpacity(), 128);
    EXPECT_EQ(copied.getLayerCount(), 0) << "copies have no layers";
    const hsGFixed* mine = nullptr;
    const hsGFixed* theirs = nullptr;
    copied.getDash(&mine, nullptr);
    half.getDash(&theirs, nullptr);
    EXPECT_NE(mine, theirs) << "the dash is copied into a new block";
    EXPECT_EQ(mine[0], theirs[0]);

    // Layers are copies with offsets; an index past the count gives null.
    NqPaint shadow;
    shadow.setColor(0xFF808080);
    NqPaint layered;
    layered.addLayer(shadow, F(1), F(2));
    shadow.setColor(0xFF000000);
    layered.addLayer(shadow, 0, 0);
    ASSERT_EQ(layered.getLayerCount(), 2);
    hsGPoint off;
    EXPECT_EQ(layered.getLayer(0, &off)->getColor(), 0xFF808080u);
    EXPECT_EQ(off.x, F(1));
    EXPECT_EQ(off.y, F(2));
    EXPECT_EQ(layered.getLayer(1, &off)->getColor(), 0xFF000000u);
    new_asserts();
    EXPECT_EQ(layered.getLayer(2, &off), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    layered.clearLayers();
    EXPECT_EQ(layered.getLayerCount(), 0);
}

TEST_F(NqPaintTest, FontsStylesAndDefaultSizes) {
    // The device fonts have real bold and italic faces: nothing is left to synthesize but the
    // decorations, and the font is the bold italic fixed-width face.
    uint32_t remaining = 99;
    NqFontID f =
        NqPaint::FindFont(nullptr,
                          NqPaint::kBold_FontStyle | NqPaint::kItalic_FontStyle |
                              NqPaint::kFixedWidth_FontStyle | NqPaint::kStrikeThrough_FontStyle,
                          &remaining);
    EXPECT_EQ(f, NqFontID(9 + 2 + 1));
    EXPECT_EQ(remaining, uint32_t(NqPaint::kStrikeThrough_FontStyle));
    EXPECT_EQ(NqPaint::FindFont("Times", NqPaint::kBold_FontStyle, &remaining), NqFontID(5 + 2));
    EXPECT_EQ(remaining, 0u);

    NqPaint bold;
    bold.setFontStyle(NqPaint::kBold_FontStyle);
    {
        Converted c(bold);
        EXPECT_EQ(c.attr->GetTextStyle(), nullptr) << "the bold face covers bold";
        EXPECT_EQ(uintptr_t(c.attr->GetFont()), uintptr_t(1 + 2));
    }
    // A named font is used as it is, and its bold is synthesized.
    bold.setFont(1);
    {
        Converted c(bold);
        ASSERT_NE(c.attr->GetTextStyle(), nullptr);
        EXPECT_EQ(c.attr->GetTextStyle()->weight, 0x15555);
    }
    NqPaint underline;
    underline.setFontStyle(NqPaint::kUnderline_FontStyle | NqPaint::kItalic_FontStyle);
    underline.setFont(1);
    {
        Converted c(underline);
        ASSERT_NE(c.attr->GetTextStyle(), nullptr);
        EXPECT_EQ(c.attr->GetTextStyle()->underlineThickness, 0x1000);
        EXPECT_EQ(c.attr->GetTextStyle()->underlinePosition, 0x1000);
        EXPECT_EQ(c.attr->GetTextStyle()->skew, -0x4000);
    }

    struct {
        NqFontID font;
        hsGFixed size, expect;
    } const sizes[] = {{5, 0, F(10)}, {0x10000, 0, F(12)}, {5, F(14), F(14)}, {0, 0, F(10)}};
    for (const auto& s : sizes)
        EXPECT_EQ(NqPaint::DefaultTextSize(s.font, s.size), s.expect) << s.font;
}

TEST_F(NqPaintTest, MeasuringAgreesWithTheStrike) {
    NqPaint p;
    p.setTextSize(F(16));
    hsGFixed ascent = 0, descent = 0;
    hsGFixed w = p.measureText("Wave", 4, &ascent, &descent);
    EXPECT_LT(ascent, 0);
    EXPECT_GT(descent, 0);
    EXPECT_EQ(p.getFontMetrics(nullptr, nullptr), descent - ascent);
    hsGFixed widths[4];
    ASSERT_EQ(p.getTextWidths("Wave", 4, widths), 4);
    NqTextMeasurer m(p);
    hsGFixed sum = 0;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(widths[i], m.measureUnichar(uint8_t("Wave"[i]))) << i;
        sum += widths[i];
    }
    EXPECT_EQ(w, sum);
    EXPECT_EQ(p.measureText("Wave"), w);
    EXPECT_EQ(p.measureText(nullptr, 5), 0);

    // Spacing: the word spacing for the space, the letter spacing for every other character.
    NqPaint spaced(p);
    spaced.setWordSpacing(F(2));
    spaced.setLetterSpacing(F(1));
    NqTextMeasurer s(spaced);
    EXPECT_EQ(s.measureUnichar(32), m.measureUnichar(32) + F(2));
    EXPECT_EQ(s.measureUnichar('a'), m.measureUnichar('a') + F(1));
    EXPECT_EQ(spaced.measureText("a a", 3), p.measureText("a a", 3) + F(2) + 2 * F(1));
}

} // namespace

namespace {

TEST_F(NqPaintTest, AttributeTextServices) {
    hsGAttribute* a = new hsGAttribute(hsGAttribute::kSmooth_Flag);
    a->SetTextSize(F(12));
    // UTF-8: "a", "é" (2 bytes), "€" (3 bytes), then a cut 3-byte lead.
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xE2\x82";
    struct {
        int32_t count, bytes;
    } const clamps[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 6}, {9, 6}};
    EXPECT_EQ(a->CountChars(8, text), 3);
    for (const auto& c : clamps)
        EXPECT_EQ(a->ClampCharBytes(c.count, 8, text), c.bytes) << c.count;
    hsGFixed widths[3];
    ASSERT_EQ(a->GetCharWidths(8, text, widths), 3);
    EXPECT_EQ(a->GetCharWidths(8, text, nullptr), 3);
    EXPECT_EQ(widths[0], a->GetAdvance('a'));
    EXPECT_EQ(widths[0] + widths[1] + widths[2], a->MeasureText(8, text));
    // The outlines of a text end before the first glyph beyond the limit.
    hsPath all, some;
    a->GetTextPath(3, "lll", 0, F(12), -1, &all);
    a->GetTextPath(3, "lll", 0, F(12), a->GetAdvance('l') + 1, &some);
    hsGRect ba, bs;
    all.ComputeBounds(&ba, true);
    some.ComputeBounds(&bs, true);
    EXPECT_GT(ba.right, bs.right);
    EXPECT_LT(bs.right, 2 * a->GetAdvance('l'));
    EXPECT_LE(ba.bottom, F(12)) << "no band without an underline";
    hsGRect band;
    EXPECT_FALSE(a->GetUnderlineRect(F(10), &band));
    hsGTextStyle style;
    style.underlineThickness = style.underlinePosition = 0x1000;
    a->SetTextStyle(&style);
    ASSERT_TRUE(a->GetUnderlineRect(F(10), &band));
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.right, F(10));
    EXPECT_EQ(band.top, F(0.75));
    EXPECT_EQ(band.bottom, F(1.5));
    hsPath underlined;
    a->GetTextPath(3, "lll", 0, F(12), -1, &underlined);
    hsGRect bu;
    underlined.ComputeBounds(&bu, true);
    EXPECT_EQ(bu.bottom, F(13.5)) << "the underline band below the baseline";
    // UTF-16 counts units.
    a->SetTextEncoding(hsGAttribute::kUnicodeEncoding);
    EXPECT_EQ(a->CountChars(7, text), 3);
    EXPECT_EQ(a->ClampCharBytes(2, 7, text), 4);
    EXPECT_EQ(a->ClampCharBytes(9, 7, text), 7);
    a->Release();
}

} // namespace
