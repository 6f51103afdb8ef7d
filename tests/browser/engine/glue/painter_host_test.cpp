// The page painter and the drawing glue on an offscreen 565 surface of the suite canvas, on
// uidemo's host loop (the built-in skin): the widget colours of flags, the box flags in their
// order of tests, fills, raw "CF" pictures and what is refused of them, text runs with line
// feeds and soft hyphens, the special widgets' sizes, the engine's font table for the text-size
// setting, a draw without a canvas, the built-in icon numbers and a wrapped text run painted
// line by line.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist_animate.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/glue/tv_page_view.h"
#include "browser/engine/glue/tv_painter.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/engine/test_pictures.h"
#include "tests/browser/view/view_fixture.h"

namespace {

uint16_t c565(uint32_t rgb) {
    return uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb & 0xFF) >> 3));
}

constexpr uint16_t kGrey = 0x8410; // the surface before drawing

struct Surface {
    static constexpr int32_t W = 64, H = 48;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(W * H), kGrey);
    hsGBitmap bitmap;
    NqCanvas canvas;
    Surface() {
        bitmap.SetConfigAndSize(hsGBitmap::kConfig565, W, H);
        bitmap.SetPixels(pixels.data());
        canvas.setBitmap(&bitmap);
    }
    ~Surface() { bitmap.SetPixels(nullptr); }
    uint16_t at(int32_t x, int32_t y) const { return pixels[size_t(y * W + x)]; }
    int32_t count(uint16_t c) const {
        int32_t n = 0;
        for (uint16_t p : pixels) n += p == c;
        return n;
    }
};

class Painter : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        TVThemeReset();
        painter_.setCanvas(&surface_.canvas);
        TVDrawSetPageView(nullptr, &painter_);
    }
    void TearDown() override {
        TVDrawSetPageView(nullptr, nullptr);
        TVDrawForgetFonts();
        NqUISkin::Shutdown();
        ViewSuite::TearDown();
    }
    Surface surface_;
    TVPainter painter_;

  public:
    struct Probe {
        int32_t x, y;
        uint32_t rgb; // ~0u: the surface untouched
    };
    // One background or span drawable of `kind` on a surface of its own, set up by `setUp`,
    // painted by the page painter and read back at the probes.
    template <typename SetUp>
    void paint_box(uint32_t kind, const char* what, const std::vector<Probe>& probes, SetUp setUp) {
        Surface s;
        painter_.setCanvas(&s.canvas);
        DrawList* list = DrawListNew(Surface::W, Surface::H);
        ASSERT_NE(list, nullptr);
        auto* state = new LayoutState{};
        state->drawList = ptr_word(list);
        uint32_t h = DrawableNew(state, kind, 0);
        ASSERT_NE(h, 0u);
        ASSERT_GE(DrawListAppend(list, h), 0);
        Drawable* d = DrawListLockItem(list, 0);
        ASSERT_NE(d, nullptr);
        ElementBox* box = DrawableBox(d);
        ASSERT_NE(box, nullptr);
        setUp(d, box);
        DrawListUnlockItem(list, 0);
        TVDrawListPainter()->item(list, 0, 0, 0);
        for (const Probe& p : probes)
            EXPECT_EQ(s.at(p.x, p.y), p.rgb == ~0u ? kGrey : c565(p.rgb)) << what << " at " << p.x << "," << p.y;
        DrawListFree(list);
        delete state;
        EXPECT_EQ(ICImageContextCount(), 0) << what;
        painter_.setCanvas(&surface_.canvas);
    }
    // A 4 x 4 picture, blue in its top left pixel and red elsewhere (each tile's origin shows),
    // as the box's picture with its decoded instance.
    static void attach_marked_tile(ElementBox* box) {
        static const std::string tile = test_pictures::png_rgb(4, 4, [](uint32_t x, uint32_t y) {
            return x == 0 && y == 0 ? 0x0000FFu : 0xFF0000u;
        });
        NqMID* m = GlueMemNewFromBytes(tile.data(), int32_t(tile.size()));
        box->image = m ? ptr_word(m) : 0;
        box->context = box->image ? ICImageCreate(box->image, -1, -1, "image/png") : 0;
    }
};

TEST_F(Painter, WidgetColoursOfFlags) {
    struct Case {
        uint32_t flags, rgb;
    } cases[] = {
        {0, 0xFFFFFF},           // theme 9
        {0x40 | 0x2, 0x84C3F7},  // theme 7
        {0x40 | 0x2 | 0x1, 0x84C3F7}, // 0x2 wins over 0x1 under 0x40
        {0x40 | 0x1, 0xB5FFFF},  // theme 6
        {0x40, 0xFFFFFF},        // theme 5
        {0x1, 0x84C3F7},         // the focus colour
        {0x8000, 0xDEE3E7},      // theme 15
        {0x80, 0xFFFFFF},        // theme 11
        {0x800, 0xFFFFFF},       // theme 17
        {0x8, 0xC6C3C6},         // everything else
    };
    TVThemeSetColor(17, 0x123456);
    for (const Case& c : cases) {
        uint32_t want = c.flags == 0x800 ? 0x123456 : c.rgb;
        EXPECT_EQ(TVWidgetColorForFlags(c.flags), want) << std::hex << c.flags;
    }
    EXPECT_EQ(TVThemeColor(18), 0u); // outside the table: reported, no colour
    EXPECT_EQ(new_asserts(), 1u);
}

// A 20 x 10 box at (10, 10): what is inside, on its bottom row and one pixel outside.
TEST_F(Painter, BoxFlagsInTheirOrder) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t inside, bottom, outside; // 0xRRGGBB, or ~0u: untouched
    } cases[] = {
        {"nothing for 0x2000", 0x2000, ~0u, ~0u, ~0u},
        {"0x2000 before 0x8", 0x2000 | 0x8, ~0u, ~0u, ~0u},
        {"0x400 paints outside", 0x400, 0xC0C0C0, 0xC0C0C0, 0x000000},
        {"0x400 before 0x4000", 0x400 | 0x4000, 0xC0C0C0, 0xC0C0C0, 0x000000},
        {"0x4000 with 0x2 white", 0x4000 | 0x2, 0xFFFFFF, 0xFFFFFF, ~0u},
        {"0x8 the given colour", 0x8 | 0x10000, 0xFF0000, 0xFF0000, ~0u},
        {"0x8 theme 14", 0x8, 0x202020, 0x202020, ~0u},
        {"underline", 0x800000 | 0x1, 0x0000FF, 0x000000, ~0u},
        {"plain theme 9", 0, 0xFFFFFF, 0xFFFFFF, ~0u},
        {"0x800 theme 17", 0x800, 0xFFFFFF, 0xFFFFFF, ~0u},
        {"0x1 the focus colour", 0x1, 0x84C3F7, 0x84C3F7, ~0u},
        {"outlined 0x4", 0x4, 0xFFFFFF, 0x000000, ~0u},
    };
    for (const Case& c : cases) {
        Surface s;
        painter_.setCanvas(&s.canvas);
        painter_.drawBox(10, 10, 20, 10, c.flags, 0xFF0000);
        auto want = [](uint32_t rgb) { return rgb == ~0u ? kGrey : c565(rgb); };
        EXPECT_EQ(s.at(20, 14), want(c.inside)) << c.what;
        EXPECT_EQ(s.at(20, 19), want(c.bottom)) << c.what;
        EXPECT_EQ(s.at(9, 9), want(c.outside)) << c.what;
        EXPECT_EQ(s.at(31, 21), kGrey) << c.what; // never two pixels out
    }
}

TEST_F(Painter, FillsTakeTheAlphaAsTransparency) {
    painter_.fillRect(0x00FF0000, 0, 0, 8, 8); // T = 0: opaque red
    EXPECT_EQ(surface_.at(4, 4), c565(0xFF0000));
    painter_.fillRect(0xFF00FF00, 10, 0, 8, 8); // T = 255: nothing
    EXPECT_EQ(surface_.at(14, 4), kGrey);
    painter_.fillRectOpaque(0x0000FF, 20, 0, 8, 8);
    EXPECT_EQ(surface_.at(24, 4), c565(0x0000FF));
    // Clipped: only inside the clip grown by one pixel.
    painter_.clipRect(40, 10, 10, 10);
    painter_.fillRect(0x00FFFFFF, 30, 0, 34, 48);
    painter_.restore();
    EXPECT_EQ(surface_.at(45, 15), c565(0xFFFFFF));
    EXPECT_EQ(surface_.at(45, 30), kGrey);
    // Restored: the whole surface again; a restore without a clip changes nothing.
    painter_.restore();
    painter_.fillRect(0x00FFFFFF, 44, 30, 4, 4);
    EXPECT_EQ(surface_.at(45, 31), c565(0xFFFFFF));
}

// "CF", 2 bytes, row bytes, width, height (big-endian), 6 bytes, then the 565 pixels.
std::vector<uint8_t> raw(int32_t rowBytes, int32_t w, int32_t h, int32_t rows, uint16_t pixel) {
    std::vector<uint8_t> d(16, 0);
    d[0] = 'C', d[1] = 'F';
    d[4] = uint8_t(rowBytes >> 8), d[5] = uint8_t(rowBytes);
    d[6] = uint8_t(w >> 8), d[7] = uint8_t(w);
    d[8] = uint8_t(h >> 8), d[9] = uint8_t(h);
    for (int32_t i = 0; i < rows * rowBytes / 2; i++) {
        d.push_back(uint8_t(pixel)); // host order: little-endian 565
        d.push_back(uint8_t(pixel >> 8));
    }
    return d;
}

TEST_F(Painter, RawPicturesAndWhatIsRefused) {
    const uint16_t red = c565(0xFF0000);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool drawn;
    } cases[] = {
        {"whole", raw(8, 4, 3, 3, red), true},
        {"row bytes above the width", raw(10, 4, 3, 3, red), true},
        {"row bytes under twice the width", raw(6, 4, 3, 3, red), false},
        {"fewer rows than the height", raw(8, 4, 3, 2, red), false},
        {"no header", std::vector<uint8_t>(10, 'C'), false},
        {"not CF", [] { auto d = raw(8, 4, 3, 3, 0xFFFF); d[1] = 'G'; return d; }(), false},
        {"no width", raw(8, 0, 3, 3, red), false},
    };
    for (const Case& c : cases) {
        Surface s;
        painter_.setCanvas(&s.canvas);
        // Exactly the bytes: anything read past them shows under the address sanitizer.
        std::vector<uint8_t> exact(c.data);
        int32_t before = TVPainter::RefusedRawCount();
        EXPECT_EQ(painter_.drawRawImage(10, 10, 40, 40, 0, 0, exact.data(), int32_t(exact.size())),
                  c.drawn)
            << c.what;
        EXPECT_EQ(TVPainter::RefusedRawCount() - before, c.drawn ? 0 : 1) << c.what;
        EXPECT_EQ(s.count(red), c.drawn ? 12 : 0) << c.what;
    }
    // Drawn at (x - srcX, y - srcY) inside the rectangle only.
    auto d = raw(8, 4, 3, 3, red);
    painter_.setCanvas(&surface_.canvas);
    EXPECT_TRUE(painter_.drawRawImage(10, 10, 2, 2, 1, 1, d.data(), int32_t(d.size())));
    EXPECT_EQ(surface_.count(red), 4);
    EXPECT_EQ(surface_.at(9, 9), kGrey);
    EXPECT_EQ(surface_.at(10, 10), red);
    // Through the glue: a handle of the bytes; a handle too short is refused the same way.
    NqMID* m = GlueMemNewFromBytes(d.data(), int32_t(d.size()) - 1);
    EXPECT_FALSE(TVDrawRawImage(0, 0, 8, 8, 0, 0, ptr_word(m)));
    GlueMemRelease(m);
    EXPECT_FALSE(TVDrawRawImage(0, 0, 8, 8, 0, 0, 0));
    new_asserts();
}

TEST_F(Painter, TextRunsLineFeedsAndSoftHyphens) {
    TextAttr attr{};
    attr.font = 7;
    int16_t w = -1, a = 0, d = 0;
    TVDrawMeasureText("\xC2\xAD\xC2\xAD", 4, &attr, &w, &a, &d);
    EXPECT_EQ(w, 0); // only soft hyphens: nothing wide
    EXPECT_GT(a, 0);
    int16_t ab = 0, cd = 0, all = 0;
    TVDrawMeasureText("ab", 2, &attr, &ab, nullptr, nullptr);
    TVDrawMeasureText("cd", 2, &attr, &cd, nullptr, nullptr);
    TVDrawMeasureText("ab\xC2\xAD" "cd\xC2\xAD", 8, &attr, &all, nullptr, nullptr);
    EXPECT_EQ(all, ab + cd);
    EXPECT_GT(ab, 0);
    // Nothing drawn for a text of soft hyphens; "a\nb" drawn as "a b".
    TVDrawText("\xC2\xAD\xC2\xAD", 4, &attr, 2, 2, 0);
    EXPECT_EQ(surface_.count(kGrey), Surface::W * Surface::H);
    Surface spaced, fed;
    painter_.setCanvas(&spaced.canvas);
    TVDrawText("a b", 3, &attr, 2, 2, 0);
    painter_.setCanvas(&fed.canvas);
    TVDrawText("a\nb", 3, &attr, 2, 2, 0);
    EXPECT_EQ(spaced.pixels, fed.pixels);
    EXPECT_LT(fed.count(kGrey), Surface::W * Surface::H); // something was drawn
    // A run longer than 16 bytes goes through a block of its own.
    Surface longSpaced, longFed;
    painter_.setCanvas(&longSpaced.canvas);
    TVDrawText("abc def ghi jkl mn", 18, &attr, 0, 20, 0);
    painter_.setCanvas(&longFed.canvas);
    TVDrawText("abc\ndef\nghi\njkl\nmn", 18, &attr, 0, 20, 0);
    EXPECT_EQ(longSpaced.pixels, longFed.pixels);
}

TEST_F(Painter, SpecialSizes) {
    struct Case {
        int32_t type;
        int16_t w, h;
    } cases[] = {{0, 5, 5}, {1, 5, 5}, {11, 5, 5}, {12, 12, 12}, {18, 11, 11}, {22, 16, 16},
                 {23, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        int16_t w = -1, h = -1, z = -1;
        TVDrawSpecialSize(c.type, &w, &h, &z);
        EXPECT_EQ(w, c.w) << c.type;
        EXPECT_EQ(h, c.h) << c.type;
        EXPECT_EQ(z, 0) << c.type;
    }
    // Check boxes and radio buttons take the skin's parts.
    int16_t w = 0, h = 0;
    TVDrawSpecialSize(kSpecialCheckboxOn, &w, &h, nullptr);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // An up arrow is drawn in black, in blue with 0x200; type 0 draws nothing.
    painter_.drawSpecial(1, 0, 10, 10);
    painter_.drawSpecial(1, 0x200, 30, 10);
    painter_.drawSpecial(0, 0, 50, 10);
    EXPECT_GT(surface_.count(c565(0x000000)), 0);
    EXPECT_GT(surface_.count(c565(0x0000FF)), 0);
    for (int32_t y = 8; y < 20; y++)
        for (int32_t x = 48; x < 60; x++) EXPECT_EQ(surface_.at(x, y), kGrey);
}

TEST_F(Painter, WithoutACanvasNothingIsDrawnButTheViewIsMarked) {
    Rec view("page");
    view.setSize(60 << 16, 40 << 16);
    TVPainter alone(&view);
    TVDrawSetPageView(&view, &alone);
    int32_t before = TVPainter::NoCanvasCount();
    TVDrawBox(1, 1, 10, 10, 0x8, 0);
    TVDrawInvalidateRect(0, 0, 4, 4);
    EXPECT_EQ(TVPainter::NoCanvasCount() - before, 2);
    EXPECT_EQ(surface_.count(kGrey), Surface::W * Surface::H);
    // The view's size reaches the engine, rounded up.
    view.setSize((60 << 16) + 1, 40 << 16);
    int16_t w = 0, h = 0;
    TVDrawGetViewSize(&w, &h);
    EXPECT_EQ(w, 61);
    EXPECT_EQ(h, 40);
}

TEST_F(Painter, FontTableFollowsTheTextSizeSetting) {
    NqConfigAdminStart();
    Rec view("page");
    TVDrawSetPageView(&view, &painter_);
    NqUISkin* skin = NqUISkin::GetCurrent();
    ASSERT_NE(skin, nullptr);
    struct Case {
        const char* value;
        int32_t style;
    } cases[] = {{nullptr, 0}, {"small", 1}, {"large", 2}, {"vsmall", 6}, {"huge", 0}};
    // The built-in skin's small and large sizes differ from the normal one (its very small
    // style keeps the normal size), so those settings show in the table.
    EXPECT_NE(skin->font(1).fSize, skin->font(0).fSize);
    EXPECT_NE(skin->font(2).fSize, skin->font(0).fSize);
    for (const Case& c : cases) {
        if (c.value) NqConfigSetString("ui:font.text-size", c.value);
        TVDrawForgetFonts();
        int32_t n = 0;
        const TVFontFamily* f = TVDrawGetDefaultFont(&n);
        ASSERT_GE(n, 2);
        EXPECT_STREQ(f[0].name, "default-font");
        EXPECT_STREQ(f[1].name, "monospace");
        EXPECT_EQ(f[0].baseSize, skin->font(c.style).fSize) << (c.value ? c.value : "-");
        EXPECT_EQ(f[1].baseSize, skin->font(c.style).fSize) << (c.value ? c.value : "-");
    }
    // The named families the device has: serif and sans-serif, not cursive or fantasy.
    int32_t n = 0;
    const TVFontFamily* f = TVDrawGetDefaultFont(&n);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(f[2].name, "serif");
    EXPECT_STREQ(f[3].name, "sans-serif");
    NqUISkin::Release(skin);
    TVDrawSetPageView(nullptr, nullptr);
    NqConfigAdminStop();
}

// Measures kept while a layout runs answer what measuring gives, for each text and style, and
// follow a change of the text size inside the layout.
TEST_F(Painter, MeasuresKeptInALayoutAreTheMeasuresOfTheText) {
    NqConfigAdminStart();
    Rec view("page");
    TVDrawSetPageView(&view, &painter_);
    const char* texts[] = {"0",
                           "7",
                           "abc",
                           "Wide words",
                           "x\xC2\xADy",
                           "twenty bytes long ok",
                           "twenty-one bytes long",
                           ""};
    const uint32_t fonts[] = {7, 7 | kAttrBold, 7 | kAttrMono, 4, 2 | kAttrItalic};
    struct Measure {
        int16_t w, a, d;
        bool operator==(const Measure& o) const { return w == o.w && a == o.a && d == o.d; }
    };
    auto measure = [](const char* t, uint32_t font) {
        TextAttr attr{};
        attr.font = font;
        Measure m{};
        TVDrawMeasureText(t, int32_t(strlen(t)), &attr, &m.w, &m.a, &m.d);
        return m;
    };
    std::vector<Measure> expected;
    for (const char* t : texts)
        for (uint32_t f : fonts)
            expected.push_back(measure(t, f));
    TVDrawMeasureCacheBegin();
    for (int round = 0; round < 2; round++) {
        size_t i = 0;
        for (const char* t : texts)
            for (uint32_t f : fonts) {
                EXPECT_TRUE(measure(t, f) == expected[i]) << t << " " << f << " round " << round;
                i++;
            }
    }
    // A different text size inside the layout: the widths of the larger font.
    Measure normal = measure("Wide words", 7);
    NqConfigSetString("ui:font.text-size", "large");
    TVDrawForgetFonts();
    Measure large = measure("Wide words", 7);
    TVDrawMeasureCacheEnd();
    EXPECT_FALSE(large == normal);
    EXPECT_TRUE(measure("Wide words", 7) == large);
    NqConfigSetString("ui:font.text-size", "normal");
    TVDrawForgetFonts();
    EXPECT_TRUE(measure("Wide words", 7) == normal);
    TVDrawSetPageView(nullptr, nullptr);
    NqConfigAdminStop();
}

TEST_F(Painter, IconNumbers) {
    struct Case {
        const char* name;
        int32_t number;
    } cases[] = {
        {"pict:///core/arrow/down", 43},
        {"pict://pict.example.org/core/button/0", 536},
        {"pict://core/button/0", 536}, // two slashes: the host is skipped when it is there
        {"pict:/core/arrow/down", 0},
        {"pict:////core/arrow/down", 0}, // the fourth slash starts the path
        {"pict:///core/arrow/downs", 0},
        {"pict:///core/info/speechinfo", 561},
        {"pict:///klvn/check", 109},
        {"check", 109},
        {"exclamation1", 1},
        {"blankquarter", 175},
        {"pclogo", 500},
        {"zero", 536},
        {":)", 520},
        {"12", 12},
        {"175", 175},
        {"176", 0},
        {"499", 0},
        {"561", 561},
        {"562", 0},
        {"99999999999", 0},
        {"nothing", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TVIconIdFromName(c.name), c.number) << c.name;
    for (int32_t n : {0, 176, 499, 562, 0x8000 | 12, -1}) EXPECT_EQ(TVIconCheckNumber(n), 0) << n;
    for (int32_t n : {1, 175, 500, 561}) EXPECT_EQ(TVIconCheckNumber(n), n) << n;
}

using test_pictures::png;

// Pictures the decoders refuse give no image context (the layout then shows the element's
// placeholder); a whole one gives a context of its size, drawn into its rectangle.
TEST_F(Painter, PicturesDecodeWholeOrNotAtAll) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* type;
        int16_t w, h; // the size read without a context (0 x 0: none)
        bool decodes;
    } cases[] = {
        {"whole", png(20, 10), "image/png", 20, 10, true},
        {"whole, the type from its bytes", png(20, 10), "application/octet-stream", 20, 10, true},
        {"cut in its data", png(20, 10, 30), "image/png", 20, 10, false},
        {"only the header", png(20, 10).substr(0, 33), "image/png", 0, 0, false},
        {"wider than a decoder takes", png(4097, 1), "image/png", 0, 0, false},
        {"no width", png(0, 10), "image/png", 0, 0, false},
        {"no picture", std::string(64, 'x'), "image/png", 0, 0, false},
        {"empty", "", "image/png", 0, 0, false},
    };
    for (const Case& c : cases) {
        NqMID* m = GlueMemNewFromBytes(c.bytes.data(), int32_t(c.bytes.size()));
        uint32_t picture = m ? ptr_word(m) : 0;
        int16_t w = -1, h = -1;
        ICImageGetSize(0, picture, &w, &h, c.type);
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        uint32_t image = ICImageCreate(picture, -1, -1, c.type);
        EXPECT_EQ(image != 0, c.decodes) << c.what;
        if (image) {
            ICImageGetSize(image, 0, &w, &h, c.type);
            EXPECT_EQ(w, 20) << c.what;
            EXPECT_EQ(h, 10) << c.what;
            EXPECT_EQ(ICImageDraw(image, 4, 4, 20, 10), 0) << c.what;
            EXPECT_EQ(surface_.at(10, 8), 0x8410) << c.what; // the PNG's grey
            EXPECT_EQ(surface_.at(30, 8), kGrey) << c.what;
        }
        EXPECT_EQ(ICImageContextCount(), image ? 1 : 0) << c.what;
        ICImageRelease(image);
        EXPECT_EQ(ICImageContextCount(), 0) << c.what;
        if (m) GlueMemRelease(m);
    }
}

// A failure inside the canvas (here the heap refusing the text's attribute, which throws) is
// dropped by the glue's try frame: the engine's call returns, the next one draws.
TEST_F(Painter, AThrowWhileDrawingStaysInTheGlue) {
    TextAttr attr{};
    attr.font = 7;
    int32_t dropped = TVDrawDroppedCount();
    NqHeapFailAfterAllocations(0);
    TVDrawText("abc", 3, &attr, 2, 2, 0);
    NqHeapFailAfterAllocations(-1);
    EXPECT_EQ(TVDrawDroppedCount() - dropped, 1);
    TVDrawText("abc", 3, &attr, 2, 2, 0);
    EXPECT_LT(surface_.count(kGrey), Surface::W * Surface::H);
    EXPECT_EQ(TVDrawDroppedCount() - dropped, 1);
    new_asserts();
}

// The page view on the host loop: the card drawer draws through the glue with the view's
// canvas; outside a draw the glue only marks the view, and the next frame draws it.
struct Card {
    int32_t draws = 0;
    uint32_t flags = 0x8 | 0x10000;
};
void draw_card(void* context, int32_t, int32_t, int32_t, int32_t) {
    auto* card = static_cast<Card*>(context);
    card->draws++;
    TVDrawBox(5, 5, 20, 10, card->flags, 0xFF0000);
}

TEST_F(Painter, PageViewDrawsTheCardWithItsCanvas) {
    TVDrawSetPageView(nullptr, nullptr);
    launch();
    NqApplication::setTitleVisible(app_, false);
    auto* view = new TVPageView;
    Card card;
    view->setCardDrawer(draw_card, &card);
    view->setSize(100 << 16, 80 << 16);
    app_->addChild(view, -1);
    view->Release();
    uidemo::harness_run(10);
    ASSERT_GT(card.draws, 0);
    const uint16_t* px = uidemo::harness_pixels();
    int32_t ox = (view->getX() >> 16), oy = (view->getY() >> 16);
    EXPECT_EQ(px[(oy + 8) * 176 + ox + 10], c565(0xFF0000));
    EXPECT_EQ(TVDrawPageView(), view);
    // Outside the draw: nothing drawn, the rectangle marked; the next frame draws the card.
    int32_t before = card.draws, missed = TVPainter::NoCanvasCount();
    card.flags = 0x8; // theme 14 now
    TVDrawBox(5, 5, 20, 10, 0x8, 0);
    EXPECT_EQ(TVPainter::NoCanvasCount() - missed, 1);
    EXPECT_EQ(px[(oy + 8) * 176 + ox + 10], c565(0xFF0000));
    uidemo::harness_run(10);
    EXPECT_GT(card.draws, before);
    EXPECT_EQ(px[(oy + 8) * 176 + ox + 10], c565(0x202020));
    // A scroll state that scrolls keeps a strip at the right edge white.
    TVDrawScrollChanged(300, 0, 80);
    int16_t t = 0, p = 0, v = 0;
    view->scrollState(&t, &p, &v);
    EXPECT_EQ(t, 300);
    EXPECT_EQ(v, 80);
    EXPECT_EQ(view->contentWidth(), 96);
    // A page's draw list hands its height, offset and the rest below the view to the indicator
    // through the glue's painter: the view's scroll bars get the visible part.
    {
        DrawList* page = DrawListNew(100, 80);
        page->pageHeight = 300;
        page->scrollY = 40;
        DrawListSetPainter(TVDrawListPainter());
        DrawListPaintScrollBar(page, 0);
        view->scrollState(&t, &p, &v);
        EXPECT_EQ(t, 300);
        EXPECT_EQ(p, 40);
        EXPECT_EQ(v, 80);
        page->scrollY = 0;
        DrawListPaintScrollBar(page, 0);
        view->scrollState(&t, &p, &v);
        EXPECT_EQ(p, 0);
        DrawListSetPainter(nullptr);
        DrawListFree(page);
    }
    view->invalidate(0, 0, 100, 80);
    uidemo::harness_run(10);
    EXPECT_EQ(px[(oy + 40) * 176 + ox + 97], c565(0xFFFFFF));
    // The view's size reaches the engine.
    int16_t w = 0, h = 0;
    TVDrawGetViewSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    app_->removeChild(view);
    EXPECT_EQ(TVDrawPageView(), nullptr); // gone with the view
}

// The engine's splash request covers the page view with the splash picture and hides the
// soft-key bar; the card is not drawn under it. The next request takes it away again, and
// "browser:splashdisable" keeps the page as it is.
TEST_F(Painter, TheSplashCoversThePageUntilItIsToggledAgain) {
    TVDrawSetPageView(nullptr, nullptr);
    NqConfigAdminStart();
    launch();
    NqApplication::setTitleVisible(app_, false);
    auto* view = new TVPageView;
    Card card;
    view->setCardDrawer(draw_card, &card);
    view->setSize(100 << 16, 80 << 16);
    app_->addChild(view, -1);
    view->Release();
    uidemo::harness_run(10);
    const uint16_t* px = uidemo::harness_pixels();
    int32_t ox = (view->getX() >> 16), oy = (view->getY() >> 16);
    ASSERT_EQ(px[(oy + 8) * 176 + ox + 10], c565(0xFF0000)); // the card's box
    ASSERT_TRUE(app_->isSoftKeyBarVisible());

    TVShowSplash(0, nullptr);
    ASSERT_TRUE(view->splashShown());
    EXPECT_FALSE(app_->isSoftKeyBarVisible());
    int32_t before = card.draws;
    uidemo::harness_run(10);
    EXPECT_EQ(card.draws, before);  // nothing of the card drawn under the splash
    view->onDraw(&surface_.canvas); // not even when the view itself is asked to draw
    EXPECT_EQ(card.draws, before);
    // The splash picture stretched over the view: its blue field at the top, where the card's
    // box was, and in the bottom corner; its white band across the middle.
    EXPECT_EQ(px[(oy + 8) * 176 + ox + 10], c565(0x204080));
    EXPECT_EQ(px[(oy + 78) * 176 + ox + 98], c565(0x204080));
    EXPECT_EQ(px[(oy + 40) * 176 + ox + 50], c565(0xFFFFFF));

    TVShowSplash(0, nullptr);
    EXPECT_FALSE(view->splashShown());
    EXPECT_TRUE(app_->isSoftKeyBarVisible());
    uidemo::harness_run(10);
    EXPECT_GT(card.draws, before);
    EXPECT_EQ(px[(oy + 8) * 176 + ox + 10], c565(0xFF0000));

    NqConfigSetString("browser:splashdisable", "1");
    ASSERT_EQ(BrowserConfigGetBool("browser:splashdisable"), 1);
    TVShowSplash(0, nullptr);
    EXPECT_FALSE(view->splashShown());
    EXPECT_TRUE(app_->isSoftKeyBarVisible());
    app_->removeChild(view);
    TVShowSplash(0, nullptr); // no page view: nothing happens
    NqConfigAdminStop();
}

struct Picture {
    uint32_t image = 0;
    int32_t draws = 0;
};
void draw_picture(void* context, int32_t, int32_t, int32_t, int32_t) {
    auto* p = static_cast<Picture*>(context);
    p->draws++;
    ICImageDraw(p->image, 10, 10, 8, 8);
}

// A picture drawn on the page view stays on its first frame until it is started; then the
// second frame of a GIF shows after the first frame's delay on the loop's clock.
TEST_F(Painter, AnimatedPicturesPlayOnThePageView) {
    TVDrawSetPageView(nullptr, nullptr);
    launch();
    NqApplication::setTitleVisible(app_, false);
    std::string bytes = test_pictures::gif(8, 8, 2, 30); // 300 ms a frame
    NqMID* m = GlueMemNewFromBytes(bytes.data(), int32_t(bytes.size()));
    Picture pic;
    pic.image = ICImageCreate(ptr_word(m), -1, -1, "image/gif");
    ASSERT_NE(pic.image, 0u);
    auto* view = new TVPageView;
    view->setCardDrawer(draw_picture, &pic);
    view->setSize(100 << 16, 80 << 16);
    app_->addChild(view, -1);
    view->Release();
    uidemo::harness_run(10);
    const uint16_t* px = uidemo::harness_pixels();
    int32_t ox = view->getX() >> 16, oy = view->getY() >> 16;
    auto at = [&] { return px[(oy + 14) * 176 + ox + 14]; };
    EXPECT_EQ(at(), c565(0xFF0000)) << "the first frame";
    // Drawn but not started: the first frame stands past its delay.
    uidemo::harness_run(400);
    EXPECT_EQ(at(), c565(0xFF0000)) << "plays before it is started";
    ICImageResume(pic.image);
    uidemo::harness_run(200);
    EXPECT_EQ(at(), c565(0xFF0000)) << "still the first frame before its delay";
    uidemo::harness_run(200);
    EXPECT_EQ(at(), c565(0x0000FF)) << "the second frame after the delay";
    // Paused, the picture stays on its frame.
    ICImagePause(pic.image);
    uidemo::harness_run(700);
    uint16_t paused = at();
    uidemo::harness_run(700);
    EXPECT_EQ(at(), paused);
    app_->removeChild(view);
    ICImageRelease(pic.image);
    GlueMemRelease(m);
    EXPECT_EQ(ICImageContextCount(), 0);
}

// A page's draw list runs its pictures' animations: its layout's end (the resume) starts them,
// a suspension (another card over the page) pauses every picture on its frame and a resume
// plays them again; the list's running flag and the picture's started bit follow. The same for
// an object box whose content is shown as a picture (the object code starts and stops it).
class PagePictures : public Painter {
  protected:
    void suspend_and_resume(uint32_t kind) {
    TVDrawSetPageView(nullptr, nullptr);
    launch();
    NqApplication::setTitleVisible(app_, false);
    std::string bytes = test_pictures::gif(8, 8, 2, 30); // 300 ms a frame
    NqMID* m = GlueMemNewFromBytes(bytes.data(), int32_t(bytes.size()));
    Picture pic;
    pic.image = ICImageCreate(ptr_word(m), -1, -1, "image/gif");
    ASSERT_NE(pic.image, 0u);
    DrawList* page = DrawListNew(100, 80);
    ASSERT_NE(page, nullptr);
    uint32_t img = DrawableNew(nullptr, kind, 0);
    ASSERT_NE(img, 0u);
    auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(img)));
    d->x = d->y = 10;
    d->width = d->height = 8;
    GetImageData_(d)->context = pic.image;
    if (ObjectPart* op = GetObjectData(d)) op->showAsImage = 1;
    int32_t index = DrawListAppend(page, img);
    ASSERT_GE(index, 0);
    // A list item whose marker is a picture (list-style-image) plays and pauses with the page.
    uint32_t marker = ICImageCreate(ptr_word(m), -1, -1, "image/gif");
    ASSERT_NE(marker, 0u);
    uint32_t itemHandle = DrawableNew(nullptr, kKindItem, 0);
    ASSERT_NE(itemHandle, 0u);
    auto* item = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(itemHandle)));
    item->y = 40;
    item->width = item->height = 8;
    GetMarkerData(item)->context = marker;
    int32_t itemIndex = DrawListAppend(page, itemHandle);
    ASSERT_GE(itemIndex, 0);
    auto* view = new TVPageView;
    view->setCardDrawer(draw_picture, &pic);
    view->setSize(100 << 16, 80 << 16);
    app_->addChild(view, -1);
    view->Release();
    uidemo::harness_run(10);
    const uint16_t* px = uidemo::harness_pixels();
    int32_t ox = view->getX() >> 16, oy = view->getY() >> 16;
    auto at = [&] { return px[(oy + 14) * 176 + ox + 14]; };
    uidemo::harness_run(400);
    EXPECT_EQ(at(), c565(0xFF0000)) << "drawn before its list runs its animations: still";
    auto started = [&](int32_t at = -1) {
        if (at < 0) at = index;
        Drawable* d = DrawListLockItem(page, at);
        bool on = d && (d->flags & kDrawAnimationStarted);
        DrawListUnlockItem(page, at);
        return on;
    };
    DrawListResume(page); // the layout's end
    EXPECT_TRUE(page->flags & kDrawListAnimating);
    EXPECT_TRUE(started());
    EXPECT_TRUE(started(itemIndex)) << "the marker picture";
    uidemo::harness_run(400);
    EXPECT_EQ(at(), c565(0x0000FF)) << "the second frame plays";
    DrawListSuspend(page);
    EXPECT_FALSE(page->flags & kDrawListAnimating);
    EXPECT_FALSE(started());
    EXPECT_FALSE(started(itemIndex));
    for (int32_t i = 0; i < 3; i++) { // a frame's delay and more: the frame stays
        uidemo::harness_run(350);
        EXPECT_EQ(at(), c565(0x0000FF)) << "suspended, step " << i;
    }
    DrawListAnimateImage(page, index); // a late step of the list's timer starts nothing
    uidemo::harness_run(350);
    EXPECT_EQ(at(), c565(0x0000FF)) << "a step of a suspended list";
    DrawListResume(page);
    EXPECT_TRUE(started());
    uidemo::harness_run(350);
    EXPECT_EQ(at(), c565(0xFF0000)) << "resumed, the first frame again";
    app_->removeChild(view);
    GetImageData_(d)->context = 0; // the pictures are the test's
    GetMarkerData(item)->context = 0;
    DrawListFree(page);
    ICImageRelease(marker);
    ICImageRelease(pic.image);
    GlueMemRelease(m);
    EXPECT_EQ(ICImageContextCount(), 0);
    }
};

TEST_F(PagePictures, ASuspendedPagesPicturesPauseAndPlayAgainOnResume) {
    suspend_and_resume(kKindImg);
}

TEST_F(PagePictures, AnObjectShownAsAPicturePausesWithItsPage) {
    suspend_and_resume(kKindObject);
}

} // namespace

// A paragraph wider than the line, laid out as a text run and painted by the page painter:
// every line of it is on the surface, each where layout placed it, pixel for pixel as the
// drawing glue renders the line's words there (FreeType through the glue), and nothing else.
TEST_F(Painter, WrappedRunPaintsEveryLine) {
    constexpr int32_t kW = 96, kH = 96;
    struct Big {
        std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kW * kH), kGrey);
        hsGBitmap bitmap;
        NqCanvas canvas;
        Big() {
            bitmap.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
            bitmap.SetPixels(pixels.data());
            canvas.setBitmap(&bitmap);
        }
        ~Big() { bitmap.SetPixels(nullptr); }
        bool inked_rows(int32_t y0, int32_t y1) const {
            for (int32_t y = y0; y < y1 && y < kH; y++)
                for (int32_t x = 0; x < kW; x++)
                    if (pixels[size_t(y * kW + x)] != kGrey) return true;
            return false;
        }
    };
    DrawList* list = DrawListNew(kW, kH);
    ASSERT_NE(list, nullptr);
    auto* state = new LayoutState{};
    state->drawList = ptr_word(list);
    state->rightEdge = kW;
    state->textAttr.font = 7;
    state->lineHeight = DrawAttrLineHeight(&state->textAttr, 0);
    LineInfoReset(state, state->lineHeight);
    ASSERT_EQ(TextRunAdd(list, state, "The quick brown fox jumps over the lazy dog again", 0), 0);
    Drawable* d = DrawListLockItem(list, 0);
    ASSERT_NE(d, nullptr);
    const int32_t n = TextRunLineCount(d);
    ASSERT_GE(n, 3);
    Big painted, reference;
    painter_.setCanvas(&painted.canvas);
    TVDrawListPainter()->item(list, 0, 0, 0);
    painter_.setCanvas(&reference.canvas);
    std::vector<int32_t> tops;
    for (int32_t i = 0; i < n; i++) {
        char line[128];
        int32_t x = 0, y = 0;
        int32_t len = TextRunLineAt(d, i, &x, &y, line, int32_t(sizeof line));
        ASSERT_GT(len, 0) << i;
        TVDrawText(line, len, &d->attr, x, y, 0);
        tops.push_back(y);
    }
    DrawListUnlockItem(list, 0);
    EXPECT_EQ(painted.pixels, reference.pixels);
    // Each line's rows hold ink; the rows between and below the lines none.
    const int16_t lh = state->lineHeight;
    for (int32_t i = 0; i < n; i++) {
        EXPECT_TRUE(painted.inked_rows(tops[size_t(i)], tops[size_t(i)] + lh)) << i;
        if (i) {
            EXPECT_GE(tops[size_t(i)], tops[size_t(i) - 1] + lh) << i;
        }
    }
    EXPECT_FALSE(painted.inked_rows(tops.back() + lh + 2, kH));
    DrawListFree(list);
    delete state;
    painter_.setCanvas(&surface_.canvas);
}

// Element boxes painted by the page painter: a background drawable's colour over its box, its
// picture by repeat mode and position (a 4 x 4 picture, blue in its top left pixel and red
// elsewhere, so each tile's origin shows), clipped to the box, then its borders.
TEST_F(Painter, ElementBoxesPaintColourPictureAndBorders) {
    constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kBlack = 0x000000;
    // The box: 40 x 24 at (8, 8).
    struct Case {
        const char* what;
        bool colour, picture, borders;
        uint32_t repeat;
        int32_t px, py;
        uint8_t percent; // 0x20 x, 0x40 y
        std::vector<Probe> probes;
    } cases[] = {
        {"colour and borders", true, false, true, 0, 0, 0, 0,
         {{20, 20, kGreen}, {20, 8, kBlack}, {20, 9, kBlack}, {20, 10, kGreen}, {20, 31, kBlue},
          {20, 30, kGreen}, {8, 20, kRed}, {9, 20, kGreen}, {47, 20, kBlack}, {7, 20, ~0u},
          {48, 20, ~0u}, {20, 32, ~0u}}},
        {"tiles both ways from the box's corner", false, true, false, 0, 0, 0, 0,
         {{8, 8, kBlue}, {12, 8, kBlue}, {44, 28, kBlue}, {9, 8, kRed}, {47, 31, kRed},
          {48, 8, ~0u}, {8, 32, ~0u}}},
        {"one row through the middle at y 50 %", false, true, false, 1, 0, 50, 0x40,
         {{8, 18, kBlue}, {12, 18, kBlue}, {44, 18, kBlue}, {8, 21, kRed}, {8, 17, ~0u},
          {8, 22, ~0u}, {48, 18, ~0u}}},
        {"one column at x 6", false, true, false, 2, 6, 0, 0,
         {{14, 8, kBlue}, {14, 28, kBlue}, {17, 31, kRed}, {13, 8, ~0u}, {18, 8, ~0u}}},
        {"once at (5, 3)", false, true, false, 4, 5, 3, 0,
         {{13, 11, kBlue}, {16, 14, kRed}, {17, 11, ~0u}, {13, 15, ~0u}, {12, 11, ~0u}}},
        {"tiles moved up and left by a negative position", false, true, false, 0, -1, -1, 0,
         {{8, 8, kRed}, {11, 11, kBlue}, {43, 27, kBlue}, {7, 7, ~0u}}},
        {"stretched over the box", false, true, false, 3, 7, 7, 0,
         {{8, 8, kBlue}, {16, 12, kBlue}, {30, 20, kRed}, {47, 31, kRed}, {48, 31, ~0u}}},
        {"the picture over the colour, the borders over both", true, true, true, 4, 0, 0, 0,
         // The left band is painted after the top one; the tile ends at 11.
         {{8, 8, kRed}, {9, 9, kBlack}, {10, 10, kRed}, {11, 11, kRed}, {12, 12, kGreen},
          {20, 20, kGreen}}},
    };
    for (const Case& c : cases)
        paint_box(kKindBackground, c.what, c.probes, [&](Drawable* d, ElementBox* box) {
            d->x = 8, d->y = 8, d->width = 40, d->height = 24;
            if (c.colour) box->background = kGreen, box->colourFlags |= 1;
            if (c.borders) {
                const int16_t widths[4] = {2, 1, 1, 1}; // top, bottom, left, right
                const uint32_t colours[4] = {kBlack, kBlue, kRed, kBlack};
                for (int32_t i = 0; i < 4; i++) box->borderWidth[i] = widths[i], box->borderColor[i] = colours[i];
            }
            if (c.picture) {
                attach_marked_tile(box);
                EXPECT_NE(box->context, 0u) << c.what;
                box->repeat = c.repeat;
                box->position = uint32_t(uint16_t(int16_t(c.py))) << 16 | uint16_t(int16_t(c.px));
                box->flags |= c.percent;
            }
        });
}

// An inline box that goes on over further rows: the rest of its first row from where it starts,
// the rows below it across the line, its last row up to where it ends; the top and left bands
// where it starts, the bottom and right ones where it ends; a picture tiled over those rows.
// On one row only its own box is painted.
TEST_F(Painter, AnInlineBoxOverSeveralRowsPaintsEachRow) {
    constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kBlack = 0x000000;
    // Rows between x 4 and 56: the first from (20, 8) to 16, the middle 16 to 24, the last
    // from 24 to 32 ending at x 30.
    const ElementBox::SpanRows rows{1, 0, 20, 8, 30, 32, 16, 24, 4, 56};
    struct Case {
        const char* what;
        bool continued, borders, picture;
        std::vector<Probe> probes;
    } cases[] = {
        {"colour over three rows", true, false, false,
         {{20, 10, kGreen}, {55, 10, kGreen}, {19, 10, ~0u}, {56, 10, ~0u}, {4, 20, kGreen},
          {55, 20, kGreen}, {3, 20, ~0u}, {4, 28, kGreen}, {29, 28, kGreen}, {30, 28, ~0u},
          {40, 28, ~0u}, {20, 32, ~0u}, {20, 7, ~0u}}},
        {"bands where it starts and where it ends", true, true, false,
         {{40, 8, kBlack}, {20, 12, kBlack}, {21, 12, kGreen}, {55, 12, kGreen},
          {4, 20, kGreen}, {10, 31, kBlack}, {29, 28, kBlack}, {28, 28, kGreen},
          {4, 17, kGreen}}},
        {"tiles over every row", true, false, true,
         {{4, 16, kBlue}, {8, 20, kBlue}, {5, 16, kRed}, {24, 8, kBlue}, {28, 28, kBlue},
          {19, 8, ~0u}, {32, 28, ~0u}}},
        {"on one row only its box", false, false, false,
         {{20, 10, kGreen}, {55, 10, kGreen}, {4, 20, ~0u}, {4, 28, ~0u}, {19, 10, ~0u}}},
    };
    for (const Case& c : cases)
        paint_box(kKindSpan, c.what, c.probes, [&](Drawable* d, ElementBox* box) {
            if (c.continued) {
                box->span = rows;
                d->x = 20, d->y = 8, d->width = 36, d->height = 24;
            } else {
                d->x = 20, d->y = 8, d->width = 36, d->height = 8;
            }
            box->background = kGreen, box->colourFlags |= 1;
            if (c.borders)
                for (int32_t i = 0; i < 4; i++) box->borderWidth[i] = 1, box->borderColor[i] = kBlack;
            if (c.picture) {
                box->colourFlags = 0;
                attach_marked_tile(box);
                EXPECT_NE(box->context, 0u) << c.what;
            }
        });
}

// The page painter's rules, check boxes and radio buttons: a rule is filled in its own colour
// over its thickness where the layout placed it; a check box and a radio
// button show the skin's shape for their state inside their box, checked and unchecked apart.
TEST_F(Painter, RulesAndControlsArePaintedByTheirKind) {
    constexpr uint32_t kRed = 0xFF0000;
    auto paint_one = [&](uint32_t kind, auto setUp) {
        auto s = std::make_unique<Surface>();
        painter_.setCanvas(&s->canvas);
        DrawList* list = DrawListNew(Surface::W, Surface::H);
        auto* state = new LayoutState{};
        state->drawList = ptr_word(list);
        uint32_t h = DrawableNew(state, kind, 0);
        EXPECT_GE(DrawListAppend(list, h), 0);
        Drawable* d = DrawListLockItem(list, 0);
        setUp(d);
        DrawListUnlockItem(list, 0);
        TVDrawListPainter()->item(list, 0, 0, 0);
        DrawListFree(list);
        delete state;
        painter_.setCanvas(&surface_.canvas);
        return s;
    };
    for (uint8_t placement : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(placement);
        auto s = paint_one(kKindHr, [&](Drawable* d) {
            d->x = 4, d->y = 10, d->width = 20, d->height = 4, d->spaceRight = 30;
            d->placement = placement;
            GetRuleData(d)->color = kRed;
        });
        const int32_t x0 = 4; // where the layout placed it, whatever its alignment
        for (int32_t y = 8; y < 16; y++)
            for (int32_t x = 0; x < Surface::W; x++) {
                const bool in = x >= x0 && x < x0 + 20 && y >= 10 && y < 14;
                ASSERT_EQ(s->at(x, y), in ? c565(kRed) : kGrey) << x << "," << y;
            }
    }
    // The controls: each state shows the glue's shape for it (check box off and on, radio button
    // off and on) at the box's place and nothing around the box; the unchecked shapes show.
    for (uint32_t kind : {uint32_t(kKindCheckbox), uint32_t(kKindRadio)}) {
        SCOPED_TRACE(kind);
        const bool box = kind == kKindCheckbox;
        for (uint8_t on : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(int(on));
            const int32_t type = box ? (on ? kSpecialCheckboxOn : kSpecialCheckboxOff)
                                     : (on ? kSpecialRadioOn : kSpecialRadioOff);
            int16_t w = 0, h = 0;
            TVDrawSpecialSize(type, &w, &h, nullptr);
            ASSERT_GT(w, 0);
            auto s = paint_one(kind, [&](Drawable* d) {
                d->x = 10, d->y = 10, d->width = w, d->height = h;
                d->on = on;
            });
            Surface want;
            painter_.setCanvas(&want.canvas);
            painter_.drawSpecial(type, 0, 10, 10);
            painter_.setCanvas(&surface_.canvas);
            EXPECT_EQ(s->pixels, want.pixels);
            int32_t inside = 0;
            for (int32_t y = 0; y < Surface::H; y++)
                for (int32_t x = 0; x < Surface::W; x++) {
                    const bool in = x >= 10 && x < 10 + w && y >= 10 && y < 10 + h;
                    if (!in) {
                        ASSERT_EQ(s->at(x, y), kGrey) << x << "," << y;
                    }
                    inside += in && s->at(x, y) != kGrey;
                }
            if (!on) {
                EXPECT_GT(inside, 0) << "the unchecked shape shows in the box";
            }
        }
    }
}
