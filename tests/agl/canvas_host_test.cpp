// The toolkit's canvas over a 565 bitmap of its own: paint layers, bitmap and text anchors,
// ellipsis, gradients, erasing, polylines and the pixel lock across an exception.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqTextLineBreak.h"
#include "tests/browser/suite_fixture.h"

namespace {

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536.0);
}

NqRect R(double l, double t, double r, double b) {
    return NqRect{F(l), F(t), F(r), F(b)};
}

uint16_t rgb565(uint32_t argb) {
    return uint16_t(((argb >> 19) & 0x1F) << 11 | ((argb >> 10) & 0x3F) << 5 |
                    ((argb >> 3) & 0x1F));
}

class NqCanvasTest : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        target = new NqBitmap;
        target->setConfig(NqBitmap::kRGB16Config, 64, 48);
        ASSERT_TRUE(target->allocPixels(kNqMemSeverityFatal));
        canvas = new NqCanvas(target);
        canvas->drawARGB(255, 255, 255, 255);
    }
    void TearDown() override {
        delete canvas;
        delete target;
        Suite::TearDown();
    }
    uint16_t at(int x, int y) {
        auto* p = static_cast<uint16_t*>(target->lockPixels());
        uint16_t v = p[y * (target->rowBytes() / 2) + x];
        target->unlockPixels();
        return v;
    }
    // The bounds of the pixels that are not white.
    hsGIRect ink() {
        hsGIRect b = {64, 48, 0, 0};
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
                if (at(x, y) != 0xFFFF) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1);
                    b.bottom = std::max(b.bottom, y + 1);
                }
        return b;
    }
    int inked() {
        int n = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
                n += at(x, y) != 0xFFFF;
        return n;
    }
    NqBitmap* target = nullptr;
    NqCanvas* canvas = nullptr;
};

TEST_F(NqCanvasTest, PaintLayersDrawShadowFirstAndKeepTheSaveCount) {
    NqPaint grey, black, layered;
    grey.setColor(0xFF808080);
    black.setColor(0xFF000000);
    layered.addLayer(grey, F(1), F(1));
    layered.addLayer(black, 0, 0);
    layered.setColor(0xFFFF0000); // its own colour is not drawn when it has layers
    int32_t before = canvas->getSaveCount();
    canvas->drawRect(R(2, 2, 6, 6), layered);
    EXPECT_EQ(canvas->getSaveCount(), before);
    EXPECT_EQ(at(2, 2), 0x0000);
    EXPECT_EQ(at(5, 5), 0x0000) << "the second layer covers the first";
    EXPECT_EQ(at(6, 6), rgb565(0xFF808080)) << "the shadow layer at (1, 1)";
    EXPECT_EQ(at(6, 2), 0xFFFF);
    EXPECT_EQ(at(1, 1), 0xFFFF);
    // Without layers the paint itself is drawn once.
    NqPaint red;
    red.setColor(0xFFFF0000);
    canvas->drawOval(R(20, 20, 30, 30), red);
    EXPECT_EQ(at(25, 25), 0xF800);
    EXPECT_EQ(at(20, 20), 0xFFFF);
}

TEST_F(NqCanvasTest, BitmapAnchors) {
    std::vector<uint16_t> pixels(10 * 20, 0x001F);
    NqBitmap b;
    b.setConfig(NqBitmap::kRGB16Config, 10, 20, 20);
    b.setPixels(pixels.data());
    struct {
        uint32_t anchor;
        double x, y;
        hsGIRect expect;
    } const cases[] = {
        {NqCanvas::kRightAnchor | NqCanvas::kBottomAnchor, 30, 40, {20, 20, 30, 40}},
        {NqCanvas::kHCenterAnchor | NqCanvas::kVCenterAnchor, 25, 20, {20, 10, 30, 30}},
        {NqCanvas::kLeftAnchor | NqCanvas::kTopAnchor, 3, 4, {3, 4, 13, 24}},
        // 3 and the baseline are not anchors of bitmaps: the point stays the top-left corner.
        {3 | NqCanvas::kBaselineAnchor, 3, 4, {3, 4, 13, 24}},
    };
    for (const auto& c : cases) {
        canvas->drawARGB(255, 255, 255, 255);
        canvas->drawBitmap(b, F(c.x), F(c.y), nullptr, c.anchor);
        hsGIRect got = ink();
        EXPECT_EQ(got.left, c.expect.left) << c.anchor;
        EXPECT_EQ(got.top, c.expect.top) << c.anchor;
        EXPECT_EQ(got.right, c.expect.right) << c.anchor;
        EXPECT_EQ(got.bottom, c.expect.bottom) << c.anchor;
        EXPECT_EQ(at(c.expect.left, c.expect.top), 0x001F);
    }
}

TEST_F(NqCanvasTest, TextAnchorsAndNullText) {
    NqPaint p;
    p.setTextSize(F(12));
    hsGFixed ascent, descent;
    hsGFixed w = p.measureText("Hi", 2, &ascent, &descent);
    canvas->drawText("Hi", 2, F(10), F(20), p);
    hsGIRect base = ink();
    ASSERT_LT(base.left, base.right);
    EXPECT_LE(base.bottom, 21) << "the baseline anchor draws above y";
    auto moved = [&](uint32_t anchor, double x, double y) {
        canvas->drawARGB(255, 255, 255, 255);
        canvas->drawText("Hi", 2, F(x), F(y), p, anchor);
        return ink();
    };
    // Right: the text ends at x; top: the ascent lies below y.
    hsGIRect r = moved(NqCanvas::kRightAnchor | NqCanvas::kTopAnchor, 10 + w / 65536.0,
                       20 + ascent / 65536.0);
    EXPECT_EQ(r.left, base.left);
    EXPECT_EQ(r.top, base.top);
    hsGIRect c = moved(NqCanvas::kHCenterAnchor | NqCanvas::kBottomAnchor, 10 + w / 131072.0,
                       20 + descent / 65536.0);
    EXPECT_EQ(c.left, base.left);
    EXPECT_EQ(c.top, base.top);
    // A null text draws nothing whatever length it claims, and says so once.
    canvas->drawARGB(255, 255, 255, 255);
    new_asserts();
    canvas->drawText(nullptr, 5, F(10), F(20), p);
    EXPECT_EQ(new_asserts(), 1u);
    canvas->drawText(static_cast<const char*>(nullptr), F(10), F(20), p);
    canvas->drawText("Hi", 0, F(10), F(20), p);
    EXPECT_EQ(inked(), 0);
}

TEST_F(NqCanvasTest, StrikeThroughAndOverlineUseTheDrawingPaintsColour) {
    NqPaint layer;
    layer.setColor(0xFF0000FF);
    layer.setTextSize(F(16));
    layer.setFontStyle(NqPaint::kStrikeThrough_FontStyle);
    NqPaint p;
    p.setColor(0xFFFF0000);
    p.addLayer(layer, 0, 0);
    canvas->drawText("____", 4, F(4), F(30), p);
    // The line is red, the text blue; it lies a third of the ascent above the baseline.
    hsGFixed ascent;
    layer.measureText("_", 1, &ascent, nullptr);
    int y = (F(30) + ascent / 3) >> 16;
    EXPECT_EQ(at(8, y), 0xF800);
}

TEST_F(NqCanvasTest, TextEllipsis) {
    NqPaint p;
    p.setTextSize(F(10));
    hsGFixed whole = p.measureText("abc", 3);
    EXPECT_FALSE(canvas->drawTextEllipsis("abc", 3, F(2), F(20), whole + F(1), p));
    hsGIRect fit = ink();
    canvas->drawARGB(255, 255, 255, 255);
    canvas->drawText("abc", 3, F(2), F(20), p);
    hsGIRect plain = ink();
    EXPECT_EQ(fit.left, plain.left);
    EXPECT_EQ(fit.right, plain.right);

    const char* longText = "abcdefghijklmnopqrstuvwxyz";
    hsGFixed width = F(40);
    canvas->drawARGB(255, 255, 255, 255);
    EXPECT_TRUE(canvas->drawTextEllipsis(longText, 26, F(2), F(20), width, p));
    hsGIRect cut = ink();
    EXPECT_LE(cut.right, 2 + 40 + 1);
    hsGFixed offset, total;
    int32_t kept = NqTextFitEllipsis(longText, 26, p, width, &offset, &total);
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, 26);
    // The same pixels as the kept bytes followed by the dots at the offset.
    std::vector<uint16_t> drawn(64 * 48);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            drawn[size_t(y * 64 + x)] = at(x, y);
    canvas->drawARGB(255, 255, 255, 255);
    canvas->drawText(longText, kept, F(2), F(20), p);
    canvas->drawText("...", 3, F(2) + offset, F(20), p);
    int differ = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            differ += drawn[size_t(y * 64 + x)] != at(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(NqCanvasTest, GradientEraseAndPolyline) {
    canvas->drawLinearGradient(R(0, 0, 64, 8), 2, 0xFF000000, 0xFFFFFFFF);
    EXPECT_LT(at(1, 4) & 0x1F, 2);
    EXPECT_GT(at(62, 4) & 0x1F, 29);
    EXPECT_LT(at(20, 4) & 0x1F, at(40, 4) & 0x1F);

    // erase(1) keeps to the clip; erase(0) clears everything.
    canvas->save();
    canvas->clipRect(R(10, 10, 20, 20));
    canvas->erase(1);
    EXPECT_EQ(at(15, 15), 0);
    EXPECT_EQ(at(25, 25), 0xFFFF);
    EXPECT_EQ(at(9, 15), 0xFFFF);
    canvas->erase(0);
    EXPECT_EQ(at(25, 25), 0);
    canvas->restore();

    canvas->drawARGB(255, 255, 255, 255);
    NqPaint black;
    hsGPoint tri[3] = {{F(10), F(10)}, {F(40), F(10)}, {F(10), F(40)}};
    canvas->drawPolyline(tri, 0, true, black);
    EXPECT_EQ(inked(), 0);
    canvas->drawPolyline(tri, 3, true, black);
    EXPECT_EQ(at(15, 15), 0x0000) << "closed and filled";
    EXPECT_EQ(at(35, 35), 0xFFFF);
}

TEST_F(NqCanvasTest, AnExceptionLeavesThePixelsUnlockedAndTheSaveDepth) {
    NqPaint bad, layered;
    hsGFixed zero[2] = {0, 0};
    ASSERT_TRUE(bad.setDash(zero, 2, 0)); // the dash effect refuses a period of 0
    layered.addLayer(bad, F(1), F(1));
    int32_t before = canvas->getSaveCount();
    EXPECT_EQ(thrown_by([&] { canvas->drawRect(R(0, 0, 10, 10), layered); }), 5000);
    EXPECT_EQ(NqMidGetLocks(target->pixelHandle()), 0);
    EXPECT_EQ(canvas->getSaveCount(), before);
    // The canvas still draws.
    NqPaint black;
    canvas->drawRect(R(0, 0, 4, 4), black);
    EXPECT_EQ(at(1, 1), 0);
}

// A refused dash pattern throws before its effect takes memory: each drawing with it, through
// the paint and through the canvas's own dashed rectangles, leaves the suite heap's used blocks
// as they were.
TEST_F(NqCanvasTest, ARefusedDashLosesNoMemory) {
    NqPaint bad, plain;
    hsGFixed zero[2] = {0, 0};
    ASSERT_TRUE(bad.setDash(zero, 2, 0));
    auto draw_both = [&] {
        EXPECT_EQ(thrown_by([&] { canvas->drawRect(R(0, 0, 10, 10), bad); }), 5000);
        EXPECT_EQ(thrown_by([&] { canvas->drawDashedRect(R(0, 0, 20, 20), zero, 2, plain); }),
                  5000);
    };
    draw_both(); // the first round fills the heap's caches
    NqHeapStats before, after;
    NqHeapGetStats(&before);
    for (int i = 0; i < 4; i++)
        draw_both();
    NqHeapGetStats(&after);
    EXPECT_EQ(after.usedBlocks, before.usedBlocks);
}

TEST_F(NqCanvasTest, SoftShadowSpreadsTheGlyphs) {
    NqPaint plain;
    plain.setTextSize(F(16));
    canvas->drawText("I", 1, F(20), F(30), plain);
    hsGIRect hard = ink();
    int hardInk = inked();
    NqPaint soft(plain);
    soft.setShadow(true);
    canvas->drawARGB(255, 255, 255, 255);
    canvas->drawText("I", 1, F(20), F(30), soft);
    hsGIRect spread = ink();
    // The glow spreads every side by its radius and keeps the glyph on top.
    EXPECT_LT(spread.left, hard.left);
    EXPECT_GT(spread.right, hard.right);
    EXPECT_LT(spread.top, hard.top);
    EXPECT_GT(spread.bottom, hard.bottom);
    EXPECT_GT(inked(), hardInk);
    EXPECT_EQ(at((hard.left + hard.right) / 2, (hard.top + hard.bottom) / 2), 0x0000);
}

// The region left out of the drawing, set again and again: each fill inside it paints the
// pixels a fresh canvas with only that clip and exclusion paints. Two of the exclusions have
// the same bounds but not the same pixels; some are set twice in a row, some between a
// state's clip and its restore.
TEST_F(NqCanvasTest, EachExclusionLeavesOutItsOwnPixels) {
    hsGRegion a(hsGIRect{10, 10, 30, 30}), b, c(hsGIRect{0, 0, 64, 8}), empty, area, all;
    b.Difference(a, hsGIRect{20, 20, 30, 30}); // a's bounds, a corner short
    area.SetRect(hsGIRect{4, 4, 60, 44});
    // Covers the area, in two bands.
    all.SetRect(hsGIRect{0, 0, 64, 20});
    all.Union(all, hsGIRect{2, 20, 62, 48});
    struct Step {
        const char* what;
        const hsGRegion* exclusion;
        bool clipped; // the outside clip set
        bool inState; // drawn in a state with a clip rectangle of its own
    } const steps[] = {
        {"none", nullptr, false, false},       {"a", &a, false, false},
        {"a again", &a, false, false},         {"b, a's bounds", &b, false, false},
        {"b again", &b, false, true},          {"a in a state", &a, false, true},
        {"none", nullptr, false, false},       {"none again", nullptr, false, false},
        {"empty", &empty, false, false},       {"b clipped", &b, true, false},
        {"b clipped again", &b, true, true},   {"c clipped", &c, true, false},
        {"none clipped", nullptr, true, true}, {"none clipped again", nullptr, true, false},
        {"a clipped", &a, true, false},        {"a unclipped", &a, false, false},
        {"all clipped", &all, true, false},    {"all clipped again", &all, true, true},
        {"a clipped after all", &a, true, false}, {"all clipped", &all, true, false},
        {"all unclipped", &all, false, true},  {"b clipped after all", &b, true, true},
    };
    auto bytes = [](NqBitmap* t) {
        auto* p = static_cast<const uint8_t*>(t->lockPixels());
        std::vector<uint8_t> v(p, p + size_t(t->rowBytes()) * 48);
        t->unlockPixels();
        return v;
    };
    auto fill = [](NqCanvas* cv, const Step& s, int i) {
        NqAutoCanvasRestore restore(cv);
        if (s.inState) cv->clipRect(R(2, 6, 50, 40));
        cv->drawRect(R(0, 0, 64, 48), 0xFF000000 | uint32_t(i * 0x0F0B07));
    };
    int i = 0;
    for (const Step& s : steps) {
        // Cleared behind the canvas's back: its own clear would keep to the last step's clip.
        memset(target->lockPixels(), 0xFF, size_t(target->rowBytes()) * 48);
        target->unlockPixels();
        // Every other step sets both at once.
        if (i % 2) {
            canvas->setClipRgns(s.clipped ? &area : nullptr, s.exclusion);
        } else {
            canvas->setClipRgn(s.clipped ? &area : nullptr);
            canvas->setExclusionRgn(s.exclusion);
        }
        fill(canvas, s, i);
        NqBitmap alone;
        alone.setConfig(NqBitmap::kRGB16Config, 64, 48);
        ASSERT_TRUE(alone.allocPixels(kNqMemSeverityFatal));
        NqCanvas fresh(&alone);
        fresh.drawARGB(255, 255, 255, 255);
        if (s.clipped) fresh.setClipRgn(&area);
        fresh.setExclusionRgn(s.exclusion);
        fill(&fresh, s, i);
        EXPECT_TRUE(bytes(target) == bytes(&alone)) << i << " " << s.what;
        i++;
    }
    canvas->setExclusionRgn(nullptr);
    canvas->setClipRgn(nullptr);
}

} // namespace

// Texts drawn one after another on one canvas (which lends each text's colour blitter to the
// next and keeps its strike) give the pixels of each text drawn alone on a fresh canvas:
// opaque, translucent and black colours, sizes and styles (other strikes), a glyph shadow,
// 565 and 32-bit targets, a change of target in between, and rectangles between the texts.
TEST_F(NqCanvasTest, TextsInARowDrawThePixelsOfEachTextDrawnAlone) {
    struct Case {
        const char* text;
        uint32_t colour;
        bool shadow;
        uint8_t config;
        int32_t size;
        uint8_t style;
    } const cases[] = {
        {"50%", 0xFF000000, false, NqBitmap::kRGB16Config, 12, 0},
        {"51%", 0xFFFF0000, false, NqBitmap::kRGB16Config, 12, 0},
        {"51%", 0xFFFF0000, false, NqBitmap::kRGB16Config, 10, 0},
        {"51%", 0xFFFF0000, false, NqBitmap::kRGB16Config, 10, NqPaint::kBold_FontStyle},
        {"Ab", 0x800000FF, false, NqBitmap::kRGB16Config, 12, 0},
        {"Ab", 0xFF00FF00, false, NqBitmap::kRGB16Config, 14, 0},
        {"Ab", 0xFF00FF00, true, NqBitmap::kRGB16Config, 14, 0},
        {"x y", 0xFF123456, false, NqBitmap::kARGB32Config, 12, NqPaint::kItalic_FontStyle},
        {"x y", 0x40FFFFFF, false, NqBitmap::kARGB32Config, 12, 0},
        {"x y", 0xFF000000, false, NqBitmap::kRGB16Config, 12, 0},
        {"100%", 0x20000000, false, NqBitmap::kRGB16Config, 9, 0},
        {"100%", 0xFFFFFF00, false, NqBitmap::kRGB16Config, 12, 0},
    };
    auto fill = [](NqBitmap* b, uint8_t config) {
        b->setConfig(config, 40, 24);
        ASSERT_TRUE(b->allocPixels(kNqMemSeverityFatal));
    };
    auto bytes = [](NqBitmap* b) {
        auto* p = static_cast<const uint8_t*>(b->lockPixels());
        std::vector<uint8_t> v(p, p + size_t(b->rowBytes()) * 24);
        b->unlockPixels();
        return v;
    };
    auto draw = [](NqCanvas* c, const Case& k, int i) {
        c->drawARGB(255, 200, 220, 240);
        NqPaint p;
        p.setColor(k.colour);
        p.setTextSize(F(k.size));
        p.setFontStyle(k.style);
        if (k.shadow) p.setFlags(p.getFlags() | NqPaint::kShadow_Flag);
        c->drawText(k.text, int32_t(strlen(k.text)), F(3 + i % 3), F(16), p);
        c->drawRect(R(30, 2, 36, 8), 0xFF808080); // the canvas's own attribute in between
    };
    NqBitmap b565, b32;
    fill(&b565, NqBitmap::kRGB16Config);
    fill(&b32, NqBitmap::kARGB32Config);
    NqCanvas kept(&b565);
    uint8_t current = NqBitmap::kRGB16Config;
    int i = 0;
    for (const Case& k : cases) {
        if (k.config != current) {
            kept.setBitmap(k.config == NqBitmap::kRGB16Config ? &b565 : &b32);
            current = k.config;
        }
        NqBitmap* keptTarget = k.config == NqBitmap::kRGB16Config ? &b565 : &b32;
        draw(&kept, k, i);
        NqBitmap alone;
        fill(&alone, k.config);
        NqCanvas fresh(&alone);
        draw(&fresh, k, i);
        EXPECT_TRUE(bytes(keptTarget) == bytes(&alone)) << i << " " << k.text;
        i++;
    }
}
