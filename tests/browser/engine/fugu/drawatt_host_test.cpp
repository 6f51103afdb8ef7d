// Drawing attributes: the length parser with its units and the rounded division, the font-size
// scale, weights, styles and decorations, the wrap mode carried between paragraphs, border
// styles, background positions, percentages, the spacing fit of a narrow line, and the cached
// measurements of a sample letter (measured through a counting font double).
#include <gtest/gtest.h>

#include <string>

#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "tests/browser/suite_fixture.h"

namespace {

int32_t g_measured = 0;

// Every character 6 pixels, ascent 9, descent 3; bold one pixel wider.
void counting_font(const char*, int32_t length, const TextAttr* style, int16_t* width, int16_t* ascent,
                   int16_t* descent) {
    g_measured++;
    if (width) *width = int16_t(length * (6 + ((style->font & kAttrBold) ? 1 : 0)));
    if (ascent) *ascent = 9;
    if (descent) *descent = 3;
}

class DrawAtt : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        DispTextSetMeasure(counting_font);
        LayoutResetState();
    }
    void TearDown() override {
        DispTextSetMeasure(nullptr);
        LayoutResetState();
        Suite::TearDown();
    }
    int16_t base() { return FontFamilySize(TVDrawGetDefaultFont(nullptr)[0].name, 0); }
};

TEST_F(DrawAtt, LengthsInPixels) {
    const DrawAttContext parent12{nullptr, 12};
    const struct {
        const char* text;
        int16_t reference;
        int32_t type;
        int16_t want;
        int32_t percent, valid;
    } cases[] = {
        {"1.5em", 0, kLengthPlain, 18, 0, 1},   // 12 + r(600)
        {"2.25cm", 0, kLengthPlain, 64, 0, 1},  // 56 + r(768)
        {"10pt", 0, kLengthPlain, 10, 0, 1},
        {"50%", 200, kLengthPlain, 100, 1, 1},
        {"33%", 10, kLengthPlain, 4, 1, 1},     // the rounded division, not 3
        {"0.3pt", 0, kLengthPlain, 1, 0, 1},    // a non-zero length is at least 1
        {"0.4px", 0, kLengthPlain, 0, 0, 1},    // pixels drop the fraction and the minimum
        {"1in", 0, kLengthPlain, 72, 0, 1},     // points are pixels: 72 to the inch
        {"2pc", 0, kLengthPlain, 24, 0, 1},
        {"10mm", 0, kLengthPlain, 28, 0, 1},    // 20 + r(830)
        {"2ex", 0, kLengthPlain, 12, 0, 1},
        {"+7", 0, kLengthPlain, 7, 0, 1},
        {"-7", 0, kLengthPlain, 99, 0, 0},      // no digits at the start: the default
        {"px", 0, kLengthPlain, 99, 0, 0},
        {".5em", 0, kLengthPlain, 6, 0, 1},     // no integer part, a fraction
        {"1.5", 10, kLengthLineHeight, 15, 0, 1},
        {"1.5", 10, kLengthPlain, 1, 0, 1},
        {"12.75", 0, kLengthInteger, 12, 0, 1},
        {"thin", 0, kLengthBorder, 1, 0, 1},
        {"THICK", 0, kLengthBorder, 3, 0, 1},
        {"4", 0, kLengthBorder, 4, 0, 1},
        {"150%", 0, kLengthFontSize, 18, 1, 1}, // of the parent size
        {"smaller", 0, kLengthFontSize, 11, 0, 1},
        {"larger", 0, kLengthFontSize, 13, 0, 1},
        {"+1", 0, kLengthFontElement, 13, 0, 1},
        {"-2", 0, kLengthFontElement, 10, 0, 1},
        {"12345678901234px", 0, kLengthPlain, 32767, 0, 1},
    };
    for (const auto& c : cases) {
        int32_t percent = 0, valid = 7;
        int16_t got = DrawAttParseLength(c.text, c.reference, &parent12, c.type, &percent, 99, &valid);
        EXPECT_EQ(got, c.want) << c.text << " type " << c.type;
        EXPECT_EQ(percent, c.percent) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
    EXPECT_EQ(DrawAttRound100(600), 6);
}

TEST_F(DrawAtt, FontSizeScale) {
    const DrawAttContext c{nullptr, 15};
    EXPECT_EQ(DrawAttParseLength("7", 0, &c, kLengthFontElement, nullptr, 0, nullptr), base() + 4);
    EXPECT_EQ(DrawAttParseLength("3", 0, &c, kLengthFontElement, nullptr, 0, nullptr), base());
    EXPECT_EQ(DrawAttParseLength("+1", 0, &c, kLengthFontElement, nullptr, 0, nullptr), 16);
    EXPECT_EQ(DrawAttParseLength("larger", 0, &c, kLengthFontSize, nullptr, 0, nullptr), 16);
    EXPECT_EQ(DrawAttParseLength("xx-small", 0, &c, kLengthFontSize, nullptr, 0, nullptr), base() - 3);
    EXPECT_EQ(DrawAttParseLength("xx-large", 0, &c, kLengthFontSize, nullptr, 0, nullptr), base() + 3);
    EXPECT_EQ(DrawAttParseLength("0", 0, &c, kLengthFontSize, nullptr, 0, nullptr), 15); // the parent's
    EXPECT_EQ(FontFamilySize("MONOSPACE", 2), TVDrawGetDefaultFont(nullptr)[1].baseSize + 2);
    uint32_t asserts = new_asserts();
    EXPECT_EQ(FontFamilySize("no such family", 2), 10);
    EXPECT_EQ(FontFamilySize(nullptr, 2), 10);
    EXPECT_EQ(new_asserts() - asserts, 2u);
    const FontFamily* f = DrawAttFontFamily("Fantasy, 'monospace', serif");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "monospace");
    EXPECT_EQ(DrawAttFontFamily("fantasy"), nullptr);
}

TEST_F(DrawAtt, WeightsStylesAndDecorations) {
    TextAttr s{};
    EXPECT_TRUE(DrawAttFontWeight("bold", &s));
    EXPECT_TRUE(DrawAttFontWeight("lighter", &s));
    EXPECT_EQ(s.font & kAttrBold, 0u);
    EXPECT_TRUE(DrawAttFontWeight("700", &s));
    EXPECT_FALSE(DrawAttFontWeight("450", &s)); // changes nothing
    EXPECT_FALSE(DrawAttFontWeight("inherit", &s));
    EXPECT_NE(s.font & kAttrBold, 0u);
    EXPECT_TRUE(DrawAttFontStyle("oblique", &s));
    EXPECT_EQ(s.flags & kStyleOblique, kStyleOblique);
    EXPECT_TRUE(DrawAttFontStyle("italic", &s));
    EXPECT_EQ(s.flags & kStyleOblique, 0u);
    EXPECT_NE(s.font & kAttrItalic, 0u);
    EXPECT_FALSE(DrawAttFontStyle("slanted", &s));
    int32_t blink = 0;
    EXPECT_TRUE(DrawAttTextDecoration("underline overline,blink", &s, &blink));
    EXPECT_NE(s.font & kAttrUnderline, 0u);
    EXPECT_EQ(s.flags & (kStyleOverline | kStyleLineThrough), kStyleOverline);
    EXPECT_EQ(blink, 1);
    EXPECT_TRUE(DrawAttTextDecoration("line-through", &s, &blink));
    EXPECT_TRUE(DrawAttTextDecoration("none", &s, &blink));
    EXPECT_EQ(s.font & kAttrUnderline, 0u);
    EXPECT_EQ(s.flags & (kStyleOverline | kStyleLineThrough), 0u);
    EXPECT_EQ(blink, 0);
    EXPECT_NE(s.font & kAttrBold, 0u); // untouched by the decorations
}

TEST_F(DrawAtt, WrapModeIsCarriedToTheNextParagraph) {
    uint8_t remembered = 0;
    uint32_t noWrap = 0;
    DrawAttWhiteSpace("nowrap", nullptr, true, &remembered, &noWrap);
    EXPECT_EQ(noWrap, 1u);
    noWrap = 0; // the next p starts from its parent's mode
    DrawAttWhiteSpace(nullptr, nullptr, true, &remembered, &noWrap);
    EXPECT_EQ(noWrap, 1u);
    DrawAttWhiteSpace(nullptr, "normal", true, &remembered, &noWrap); // white-space overrides
    EXPECT_EQ(noWrap, 0u);
    DrawAttWhiteSpace("wrap", nullptr, true, &remembered, &noWrap);
    noWrap = 1;
    DrawAttWhiteSpace(nullptr, nullptr, true, &remembered, &noWrap);
    EXPECT_EQ(noWrap, 0u);
    noWrap = 0;
    DrawAttWhiteSpace(nullptr, nullptr, false, &remembered, &noWrap); // not a p: nothing carried
    EXPECT_EQ(noWrap, 0u);
}

TEST_F(DrawAtt, BorderStylesAndBackgroundPositions) {
    const struct {
        const char* value;
        bool known;
        int32_t hidden, style;
    } borders[] = {{"groove", true, 0, 1}, {"none", true, 1, 9}, {"dotted", true, 0, 2},
                   {"dashed", true, 0, 3}, {"wavy", false, 9, 9}};
    for (const auto& b : borders) {
        int32_t hidden = 9, style = 9;
        EXPECT_EQ(DrawAttBorderStyle(b.value, &hidden, &style), b.known) << b.value;
        EXPECT_EQ(hidden, b.hidden) << b.value;
        EXPECT_EQ(style, b.style) << b.value;
    }
    const DrawAttContext c{nullptr, 12};
    const struct {
        const char* value;
        int16_t x, y;
        uint32_t flags;
    } positions[] = {
        {"right", 100, 50, 0x60},        {"center center", 50, 50, 0x60}, {"left top", 0, 0, 0x60},
        {"bottom right", 100, 100, 0x60}, {"center bottom", 50, 100, 0x60},
        {"10px 20%", 10, 20, 0x40},       {"10px", 10, 50, 0x40},          {"30% 5px", 30, 5, 0x20},
        {"-4px 3px", -4, 3, 0},           {"left 10px", 0, 0, 0},          // mixed words: not valid
    };
    for (const auto& p : positions) {
        uint32_t flags = 0;
        uint32_t v = DrawAttBackgroundPosition(p.value, &c, &flags);
        EXPECT_EQ(int16_t(v & 0xFFFF), p.x) << p.value;
        EXPECT_EQ(int16_t(v >> 16), p.y) << p.value;
        EXPECT_EQ(flags, p.flags) << p.value;
    }
    EXPECT_EQ(DrawAttParsePercent("40%"), 40);
    EXPECT_EQ(DrawAttParsePercent("140%"), 0);
    EXPECT_EQ(DrawAttParsePercent("-5%"), 0);
    EXPECT_EQ(DrawAttParsePercent("40"), 0);
    EXPECT_EQ(DrawAttPercentOffset(50, 21, 100), 50 - 10);
    EXPECT_EQ(DrawAttPaletteColor(1), 0xC0C0C0u);
    EXPECT_EQ(DrawAttPaletteColor(9), 0xFF9B00u);
}

TEST_F(DrawAtt, NarrowLineKeepsEveryEdgeAtOnePixel) {
    BoxSpacing b{};
    b.marginLeft = b.marginRight = 3;
    b.borderLeft = b.borderRight = 1;
    b.paddingLeft = b.paddingRight = 2;
    b.marginTop = 4;
    int16_t content = 20;
    DrawAttFitBoxSpacing(0, 5, 100, &b, &content, 0, 0, 0, nullptr);
    for (int16_t e : {b.marginLeft, b.marginRight, b.borderLeft, b.borderRight, b.paddingLeft, b.paddingRight})
        EXPECT_EQ(e, 1);
    EXPECT_EQ(b.marginTop, 1);
    EXPECT_EQ(b.paddingTop, 0); // zero stays zero
    EXPECT_EQ(content, 0);
    // A wide line scales by one ratio: the right margin takes the rest.
    BoxSpacing w{};
    w.marginLeft = w.marginRight = 10;
    w.paddingLeft = w.paddingRight = 10;
    w.borderTop = 40;
    content = 60;
    DrawAttFitBoxSpacing(0, 50, 30, &w, &content, 0, 0, 0, nullptr);
    EXPECT_EQ(w.marginLeft + w.paddingLeft + content + w.paddingRight + w.marginRight, 50);
    EXPECT_EQ(w.marginLeft, 5);
    EXPECT_EQ(content, 30);
    EXPECT_EQ(w.borderTop, 20);
    // A box that fits is left alone.
    BoxSpacing f{};
    f.marginLeft = 4;
    content = 10;
    DrawAttFitBoxSpacing(0, 50, 30, &f, &content, 0, 0, 0, nullptr);
    EXPECT_EQ(f.marginLeft, 4);
    EXPECT_EQ(content, 10);
}

TEST_F(DrawAtt, SampleLetterMeasurementsAreCached) {
    TextAttr plain{}, bold{};
    bold.font = kAttrBold;
    int16_t w, h, a;
    g_measured = 0;
    DrawAttCapMetrics(&plain, &w, &h, &a);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(a, 9);
    DrawAttCapMetrics(&plain, &w, &h, &a);
    EXPECT_EQ(g_measured, 1);
    DrawAttCapMetrics(&bold, &w, nullptr, nullptr);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(g_measured, 2);
    DrawAttDescentMetrics(&bold, &w, nullptr, nullptr); // a cache of its own
    DrawAttCapMetrics2(&bold, &w, nullptr, nullptr);
    EXPECT_EQ(g_measured, 4);
    LayoutResetState();
    DrawAttCapMetrics(&bold, &w, nullptr, nullptr);
    EXPECT_EQ(g_measured, 5);
}

// The default style of a kind: an input's text and the labels of image-like boxes keep their
// spaces when broken.
TEST_F(DrawAtt, DefaultStylesByKind) {
    const struct {
        uint32_t kind;
        uint32_t flags;
    } cases[] = {{kKindText, 0}, {kKindInput, kStyleInput}, {kKindButton, kStyleBoxText},
                 {kKindReset, kStyleBoxText}, {kKindSubmit, kStyleBoxText}, {kKindButtonBox, kStyleBoxText},
                 {kKindImg, 0}};
    for (const auto& c : cases) {
        TextAttr a;
        DrawAttrInit(c.kind, 2, &a);
        EXPECT_EQ(a.flags, c.flags) << c.kind;
        EXPECT_EQ(DispTextStyleFlags(&a) & kStyleKeepSpace, c.flags) << c.kind;
    }
}

} // namespace

namespace {

// Colours: hash, rgb( and named forms (the full name table, any case, surrounding blanks),
// "transparent" as no colour that was found, anything else the default.
TEST(DrawAttColors, FormsTransparentAndDefaults) {
    const struct {
        const char* value;
        int32_t result, found;
        uint32_t color;      // DrawAttColor's out (from 0xABCDEF)
        int32_t orDefault;   // DrawAttColorOrDefault's answer
        uint32_t withDefault; // its out with default 0x123456
    } cases[] = {
        {"#f00", 1, 1, 0xFF0000, 1, 0xFF0000},
        {" #00ff7f ", 1, 1, 0x00FF7F, 1, 0x00FF7F},
        {"rgb(0,128,255)", 1, 1, 0x0080FF, 1, 0x0080FF},
        {"Orange", 1, 1, 0xFFA500, 1, 0xFFA500},
        {"navy", 1, 1, 0x000080, 1, 0x000080},
        {"transparent", 0, 1, 0xABCDEF, 0, 0x123456},
        {" TRANSPARENT", 0, 1, 0xABCDEF, 0, 0x123456},
        {"nosuchcolour", 0, 1, 0xABCDEF, 1, 0x123456},
        {"#12345", 0, 1, 0xABCDEF, 1, 0x123456},
        {"", 0, 1, 0xABCDEF, 1, 0x123456},
        {nullptr, 0, 0, 0xABCDEF, 1, 0x123456},
    };
    for (const auto& c : cases) {
        const char* name = c.value ? c.value : "(none)";
        int32_t found = 7;
        uint32_t out = 0xABCDEF;
        EXPECT_EQ(DrawAttColor(c.value, &found, &out), c.result) << name;
        EXPECT_EQ(found, c.found) << name;
        EXPECT_EQ(out, c.color) << name;
        uint32_t d = 0;
        EXPECT_EQ(DrawAttColorOrDefault(c.value, 0x123456, &d), c.orDefault) << name;
        EXPECT_EQ(d, c.withDefault) << name;
    }
}

} // namespace
