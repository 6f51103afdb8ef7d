// The UI skin read back from documents and bitmaps that a Python script wrote with PIL, the
// variants it must refuse or mend, the current skin's sources, and frames drawn into pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_global_cache_list.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/nq_app_background.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/skin/NqUISkinBackground.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/view/view_fixture.h"
#include "tools/uidemo/ui_harness.h"

namespace {

std::string g_dir;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The values the script wrote the document with, by key.
std::map<std::string, std::vector<std::string>> expected() {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(slurp(g_dir + "/expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, w;
        words >> key;
        if (key == "framepart") {
            std::string index;
            words >> index;
            key += index;
        }
        while (words >> w)
            out[key].push_back(w);
    }
    return out;
}

int num(const std::vector<std::string>& v, size_t i) {
    return std::atoi(v.at(i).c_str());
}

class Skin : public ViewSuite {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/nq_skin_XXXXXX";
        g_dir = mkdtemp(tmpl);
        std::string cmd =
            std::string(NQ_PYTHON3) + " " + NQ_TEST_DIR + "/skin/skin_fixture.py " + g_dir;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + g_dir).c_str()); }
    void SetUp() override {
        ViewSuite::SetUp();
        put("blocks0.bmp", "/skins/blocks0.bmp");
        put("blocks1.bmp", "/skins/blocks1.bmp");
    }
    // The file layer's files live in the suite heap, which every test starts afresh.
    void TearDown() override {
        for (const char* p :
             {"/skins/blocks0.bmp", "/skins/blocks1.bmp", "/skins/skin.xml", "/skins/bgimage.bmp"})
            NqFsDelete(p);
        ViewSuite::TearDown();
    }
    // Copies a file the script wrote into the suite's file layer.
    void put(const std::string& name, const char* path) {
        std::string bytes = slurp(g_dir + "/" + name);
        NqFsDelete(path);
        int32_t fd = NqFsOpen(path, kNqFsCreate | kNqFsWriteOnly);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(NqFsWrite(fd, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
        NqFsClose(fd);
    }
    void putText(const char* path, const char* text) {
        NqFsDelete(path);
        int32_t fd = NqFsOpen(path, kNqFsCreate | kNqFsWriteOnly);
        ASSERT_GE(fd, 0);
        NqFsWrite(fd, text, int32_t(strlen(text)));
        NqFsClose(fd);
    }
    NqUISkin* load(const std::string& name) {
        put(name, "/skins/skin.xml");
        NqUISkin* skin = NqUISkin::Load("/skins/skin.xml", nullptr);
        NqFsDelete("/skins/skin.xml");
        return skin;
    }
};

TEST_F(Skin, TheScriptsDocumentReadsBack) {
    auto want = expected();
    NqUISkin* skin = load("ok.xml");
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(skin->getName(), want["name"][0].c_str());
    EXPECT_EQ(skin->bitmapCount(), 2);
    for (int32_t i = 0; i < 8; i++) {
        const auto& f = want["framepart" + std::to_string(i)];
        int32_t w, h;
        skin->getPartSize(NqUISkin::kDialogFrame_Part + i, &w, &h);
        EXPECT_EQ(w, num(f, 0) << 16) << i;
        EXPECT_EQ(h, num(f, 1) << 16) << i;
        const NqUISkin::Part& p = skin->part(NqUISkin::kDialogFrame_Part + i);
        EXPECT_EQ(p.fBitmap, 1);
        for (int32_t s = 0; s < 5; s++) {
            EXPECT_EQ(p.fOrigin[s][0], num(f, 2)) << i << " state " << s;
            EXPECT_EQ(p.fOrigin[s][1], num(f, 3)) << i << " state " << s;
        }
    }
    const auto& bg = want["dialogbg"];
    EXPECT_EQ(skin->dialog().fBGColor,
              0xFF000000u | num(bg, 0) << 16 | num(bg, 1) << 8 | num(bg, 2));
    const auto& hl = want["highlight"];
    EXPECT_EQ(skin->getColor(NqUISkin::kHighlight_Color),
              0xFF000000u | num(hl, 0) << 16 | num(hl, 1) << 8 | num(hl, 2));
    EXPECT_EQ(skin->getColor(NqUISkin::kDimmer_Color), 0x66000000u); // the default stays
    NqRect inset, outset;
    skin->getDialogInsets(&inset, &outset);
    EXPECT_EQ(inset.left, num(want["inset"], 0) << 16);
    EXPECT_EQ(inset.bottom, -(num(want["inset"], 1) << 16));
    EXPECT_EQ(outset.top, num(want["outset"], 1) << 16);
    EXPECT_EQ(outset.right, -(num(want["outset"], 2) << 16));
    EXPECT_EQ(skin->font(NqUISkin::kNormal_FontType).fSize, num(want["normalfont"], 0));
    EXPECT_EQ(skin->font(NqUISkin::kNormal_FontType).fColor, 0xFF102030u);
    // "small" is not in the document: it draws with the normal size.
    EXPECT_EQ(skin->font(NqUISkin::kSmall_FontType).fSize, num(want["normalfont"], 0));
    EXPECT_EQ(skin->font(NqUISkin::kLarge_FontType).fSize, num(want["largefont"], 0));
    EXPECT_EQ(skin->progress().fAnimationDelay, num(want["delay"], 0));
    EXPECT_EQ(skin->title().fTextOffset[0], 4 << 16);
    EXPECT_EQ(skin->title().fTextOffset[1], 0);
    EXPECT_FALSE(skin->hasBitmapScrollBar());
    skin->Release();
}

TEST_F(Skin, EveryRequiredElementIsNeededAndBadValuesAreRefused) {
    auto want = expected();
    ASSERT_EQ(want["required"].size(), 16u);
    for (const std::string& element : want["required"])
        EXPECT_EQ(load("without-" + element + ".xml"), nullptr) << element;
    for (const char* bad : {"outset3.xml", "nonormal.xml", "dialog-noE.xml", "badbitmap.xml"})
        EXPECT_EQ(load(bad), nullptr) << bad;
    NqUISkin* noS = load("dialog-noS.xml");
    ASSERT_NE(noS, nullptr);
    for (int32_t i = 0; i < 8; i++) {
        const NqUISkin::Part& p = noS->part(NqUISkin::kDialogFrame_Part + i);
        EXPECT_EQ(p.fOrigin[4][0], p.fOrigin[2][0]);
        EXPECT_EQ(p.fOrigin[4][1], p.fOrigin[2][1]);
    }
    noS->Release();
    NqUISkin* delay = load("delay-5.xml");
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->progress().fAnimationDelay, 100);
    delay->Release();
    new_asserts(); // the refused variants report their assertions
}

TEST_F(Skin, FourWayIndicatorPiecesMustLieInsideTheirBitmap) {
    NqHandsetInfo* h = const_cast<NqHandsetInfo*>(nq_handset_Get());
    uint8_t style = h->scrollIndicatorStyle;
    h->scrollIndicatorStyle = 2; // softkeys-4: the 4-way pieces are read
    NqUISkin* ok = load("fourway.xml");
    ASSERT_NE(ok, nullptr);
    const NqUISkin::Part& s = ok->part(NqUISkin::kFourWayN_Part + 1);
    EXPECT_EQ(s.fOrigin[0][0], 2);
    EXPECT_EQ(s.fWidth, 2);
    ok->Release();
    EXPECT_EQ(load("fourway-negative.xml"), nullptr);
    EXPECT_EQ(load("fourway-empty.xml"), nullptr);
    EXPECT_EQ(load("ok.xml"), nullptr); // no pieces at all
    h->scrollIndicatorStyle = style;
    new_asserts();
}

TEST_F(Skin, ACurrskinFileOfWhiteSpaceLeavesTheBuiltInSkin) {
    NqUISkin::Shutdown();
    NqFsDelete("/sys/currskin.txt");
    putText("/sys/currskin.txt", " \t\n ");
    NqUISkin* skin = NqUISkin::GetCurrent();
    EXPECT_STREQ(skin->getName(), "builtin");
    EXPECT_STREQ(skin->getPath(), "");
    EXPECT_EQ(skin->bitmapCount(), 1);
    skin->Release();
    // A name in the file is read relative to its folder.
    put("ok.xml", "/sys/fixture.xml");
    put("blocks0.bmp", "/sys/blocks0.bmp");
    put("blocks1.bmp", "/sys/blocks1.bmp");
    putText("/sys/currskin.txt", "  fixture.xml\n");
    NqUISkin::Shutdown();
    skin = NqUISkin::GetCurrent();
    EXPECT_STREQ(skin->getName(), "fixture");
    EXPECT_STREQ(skin->getPath(), "/sys/fixture.xml");
    skin->Release();
    NqUISkin::Shutdown();
    for (const char* p :
         {"/sys/currskin.txt", "/sys/fixture.xml", "/sys/blocks0.bmp", "/sys/blocks1.bmp"})
        NqFsDelete(p);
    EXPECT_EQ(new_asserts(), 0u);
}

// A binary PPM picture as 565 pixels (empty unless it is w by h).
std::vector<uint16_t> ppm565(const std::string& path, int32_t w, int32_t h) {
    std::istringstream in(slurp(path));
    std::string magic;
    int32_t pw = 0, ph = 0, max = 0;
    in >> magic >> pw >> ph >> max;
    in.get();
    std::vector<uint16_t> out;
    if (magic != "P6" || pw != w || ph != h || max != 255) return out;
    for (int32_t i = 0; i < w * h; i++) {
        int r = in.get(), g = in.get(), b = in.get();
        if (b < 0) return {};
        out.push_back(uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
    }
    return out;
}

// A screen-sized 565 buffer filled with one colour.
struct Screen {
    static constexpr int32_t W = uidemo::kScreenWidth, H = uidemo::kScreenHeight;
    std::vector<uint16_t> pixels;
    hsGBitmap bitmap;
    NqCanvas canvas;
    explicit Screen(uint16_t fill) : pixels(size_t(W * H), fill) {
        bitmap.SetConfigAndSize(hsGBitmap::kConfig565, W, H);
        bitmap.SetPixels(pixels.data());
        canvas.setBitmap(&bitmap);
    }
    ~Screen() { bitmap.SetPixels(nullptr); }
    uint16_t at(int32_t x, int32_t y) const { return pixels[size_t(y * W + x)]; }
};

// A 565 drawing surface that reads back as 8-bit channels.
struct Surface {
    static constexpr int32_t W = 64, H = 48;
    uint16_t pixels[W * H];
    hsGBitmap bitmap;
    NqCanvas canvas;
    Surface() {
        for (uint16_t& p : pixels)
            p = 0xFFFF;
        bitmap.SetConfigAndSize(hsGBitmap::kConfig565, W, H);
        bitmap.SetPixels(pixels);
        canvas.setBitmap(&bitmap);
    }
    ~Surface() { bitmap.SetPixels(nullptr); }
    uint16_t at(int32_t x, int32_t y) const { return pixels[y * W + x]; }
    static uint16_t rgb(int r, int g, int b) {
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
};

TEST_F(Skin, DrawFramePutsCornersEdgesAndFillWhereTheyBelong) {
    auto want = expected();
    NqUISkin* skin = load("ok.xml");
    ASSERT_NE(skin, nullptr);
    uint16_t colour[8];
    int32_t w[8], h[8];
    for (int32_t i = 0; i < 8; i++) {
        const auto& f = want["framepart" + std::to_string(i)];
        w[i] = num(f, 0);
        h[i] = num(f, 1);
        colour[i] = Surface::rgb(num(f, 4), num(f, 5), num(f, 6));
    }
    const auto& bg = want["dialogbg"];
    uint16_t fill = Surface::rgb(num(bg, 0), num(bg, 1), num(bg, 2));
    enum { TL, T, TR, R, BR, B, BL, L };
    {
        Surface s;
        int32_t l = 10, t = 8, r = 50, b = 40;
        skin->drawDialogFrame(&s.canvas, fx(l, t, r, b), 5);
        // Each part's middle pixel, and a fill pixel.
        struct Probe {
            int32_t x, y;
            uint16_t want;
        } probes[] = {
            {l + w[TL] / 2, t + h[TL] / 2, colour[TL]},
            {(l + r) / 2, t + h[T] / 2, colour[T]},
            {r - w[TR] / 2 - 1, t + h[TR] / 2, colour[TR]},
            {r - w[R] / 2 - 1, (t + b) / 2, colour[R]},
            {r - w[BR] / 2 - 1, b - h[BR] / 2 - 1, colour[BR]},
            {(l + r) / 2, b - h[B] / 2 - 1, colour[B]},
            {l + w[BL] / 2, b - h[BL] / 2 - 1, colour[BL]},
            {l + w[L] / 2, (t + b) / 2, colour[L]},
            {(l + r) / 2, (t + b) / 2, fill},
            {l - 1, t - 1, 0xFFFF},
            {r, b, 0xFFFF},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(s.at(p.x, p.y), p.want) << p.x << "," << p.y;
    }
    {
        // Shorter than the two left corners (5 + 7): each loses one row, and no left edge.
        Surface s;
        int32_t l = 10, t = 8, r = 50, b = 18;
        skin->drawDialogFrame(&s.canvas, fx(l, t, r, b), 5);
        int32_t cut = (h[TL] + h[BL] - (b - t)) / 2;
        for (int32_t y = t; y < b; y++) {
            uint16_t c = s.at(l + 1, y);
            EXPECT_NE(c, colour[L]) << "left edge at row " << y;
            EXPECT_EQ(c, y < t + h[TL] - cut ? colour[TL] : colour[BL]) << "row " << y;
        }
        // The right corners fit: the right edge is between them.
        EXPECT_EQ(s.at(r - 1, t + h[TR]), colour[R]);
    }
    skin->Release();
}

// A background that is a picture is held by an image handler bound to the view, looping and
// started; it draws the picture scaled into the rectangle and is not opaque. A colour stack
// needs no handler and is opaque when every band is; a picture that cannot be read leaves
// nothing prepared and the rectangle white.
// A skin picture's rectangle drawn as a picture of its own, translated and scaled onto the
// destination: what every part is, whatever the skin does to draw it faster.
void draw_as_picture(NqCanvas* canvas, const NqImage* image, const NqRect& src,
                     const NqRect& dst) {
    hsGBitmap b;
    b.SetConfigAndSize(hsGBitmap::kConfigARGB32, src.width(), src.height());
    b.SetRowBytes(nq_image_width(image) * 4);
    b.SetPixels(nq_image_pixels(image) + intptr_t(src.top) * nq_image_width(image) + src.left);
    canvas->save();
    canvas->translate(dst.left, dst.top);
    hsGMatrix scale;
    scale.SetScale(int32_t((int64_t(dst.width()) << 16) / (src.width() << 16)),
                   int32_t((int64_t(dst.height()) << 16) / (src.height() << 16)), 0, 0);
    canvas->concat(scale);
    canvas->drawBitmap(b, 0, 0, 255);
    canvas->restore();
    b.SetPixels(nullptr);
}

// The built-in skin made current afresh, and its picture as an image.
void builtin_skin_and_picture(NqUISkin** skin, NqImage** image) {
    NqUISkin::Shutdown();
    NqFsDelete("/sys/currskin.txt");
    *skin = NqUISkin::GetCurrent();
    ASSERT_STREQ((*skin)->getName(), "builtin");
    std::string bytes = slurp(std::string(NQ_TEST_DIR) +
                              "/../../browser/framework/view/skin/res/builtin_skin.bmp");
    *image = NqImage::CreateFromBytes(bytes.data(), int32_t(bytes.size()));
    ASSERT_NE(*image, nullptr);
}

// The built-in skin's parts (one colour each: the bar's caps and middles) and its whole picture,
// at their size and stretched, on whole and part pixels, moved, scaled and clipped, and the
// bar's middles at every value of a range of 100: the skin's drawing gives the picture's pixels
// exactly.
TEST_F(Skin, PartsOfOneColourDrawThePixelsOfTheirPicture) {
    NqUISkin* skin = nullptr;
    NqImage* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(builtin_skin_and_picture(&skin, &image));
    struct Case {
        const char* name;
        int32_t sx, sy, sw, sh;   // source pixels
        NqRect dst;               // 16.16
        int32_t moveX, moveY;     // the canvas's translation, 16.16
        int32_t scale;            // the canvas's scale, 16.16
        bool clip;
    } cases[] = {
        {"full middle stretched", 39, 0, 6, 8, fx(4, 40, 164, 48), 0, 0, 1 << 16, false},
        {"empty middle stretched", 15, 4, 6, 8, fx(30, 40, 169, 48), 0, 0, 1 << 16, false},
        {"left cap at its size", 36, 0, 3, 8, fx(4, 40, 7, 48), 0, 0, 1 << 16, false},
        {"on half pixels", 39, 0, 6, 8, {(10 << 16) + 0x8000, 20 << 16, 90 << 16, 28 << 16},
         0, 0, 1 << 16, false},
        {"canvas moved", 39, 0, 6, 8, fx(4, 40, 164, 48), 3 << 16, 5 << 16, 1 << 16, false},
        {"canvas moved half a pixel", 15, 4, 6, 8, fx(4, 40, 164, 48), 0x8000, 0, 1 << 16,
         false},
        {"canvas scaled", 39, 0, 6, 8, fx(4, 40, 80, 48), 0, 0, 0x18000, false},
        {"clipped", 15, 4, 6, 8, fx(4, 40, 164, 48), 0, 0, 1 << 16, true},
        {"whole picture", 0, 0, 48, 32, fx(10, 60, 150, 130), 0, 0, 1 << 16, false},
        {"on a ninth of a pixel", 39, 0, 6, 8, {0x1C71C, 0x38E38, 0x6AAAAA, 0x80000}, 0x5555, 0,
         1 << 16, false},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The bar's full and empty middles at every value of a range of 100 over 168 pixels: the
    // fill ends between pixels.
    for (int32_t v = 0; v <= 100; v++) {
        int32_t fill = int32_t(int64_t(v) * (168 << 16) / 100);
        if (fill > (3 << 16)) all.push_back({"full to the value", 39, 0, 6, 8,
                                             {3 << 16, 0, fill, 8 << 16}, 4 << 16, 40 << 16,
                                             1 << 16, false});
        if (fill < (165 << 16)) all.push_back({"empty from the value", 15, 4, 6, 8,
                                               {fill, 0, 165 << 16, 8 << 16}, 4 << 16, 40 << 16,
                                               1 << 16, false});
    }
    for (const Case& c : all) {
        Screen skinDrawn(0x1234), picture(0x1234);
        NqRect src;
        src.set(c.sx, c.sy, c.sx + c.sw, c.sy + c.sh);
        for (NqCanvas* canvas : {&skinDrawn.canvas, &picture.canvas}) {
            canvas->translate(c.moveX, c.moveY);
            canvas->scale(c.scale, c.scale);
            if (c.clip) canvas->clipRect(fx(50, 42, 120, 90));
        }
        skin->drawBitmapRect(&skinDrawn.canvas, 0, src, c.dst);
        draw_as_picture(&picture.canvas, image, src, c.dst);
        EXPECT_EQ(skinDrawn.pixels, picture.pixels) << c.name;
        if (c.dst.width() >= 1 << 16) { // something was drawn
            EXPECT_NE(picture.pixels, Screen(0x1234).pixels) << c.name;
        }
    }
    image->Release();
    skin->Release();
    NqUISkin::Shutdown();
    EXPECT_EQ(new_asserts(), 0u);
}

// Every state of every part of the built-in skin, drawn as a part (its single colour found
// when the skin was read, or its picture) at its size, stretched, on part pixels and under a
// moved canvas, gives the pixels of its picture: parts of one colour and parts of several.
TEST_F(Skin, EveryPartStateDrawsThePixelsOfItsPicture) {
    NqUISkin* skin = nullptr;
    NqImage* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(builtin_skin_and_picture(&skin, &image));
    struct Place {
        int32_t x, y;       // 16.16
        int32_t wide, high; // the destination's size over the part's, in sixteenths
        int32_t moveX;      // the canvas's translation, 16.16
    } const places[] = {
        {5 << 16, 7 << 16, 16, 16, 0},
        {(20 << 16) + 0x8000, 9 << 16, 48, 16, 0},
        {3 << 16, 40 << 16, 16, 40, 0x4000},
        {60 << 16, 60 << 16, 24, 24, 3 << 16},
    };
    int32_t single = 0, several = 0;
    for (int32_t dp = 0; dp < NqUISkin::kDrawParts_Count; dp++) {
        const NqUISkin::Part& part = skin->part(dp);
        if (part.fWidth == 0 || part.fHeight == 0) continue;
        for (int32_t state = 0; state < part.fStates; state++) {
            if (part.fOrigin[state][0] < 0) continue;
            NqRect src;
            src.set(part.fOrigin[state][0], part.fOrigin[state][1],
                    part.fOrigin[state][0] + part.fWidth, part.fOrigin[state][1] + part.fHeight);
            if (src.right > nq_image_width(image) || src.bottom > nq_image_height(image)) continue;
            uint32_t first = nq_image_pixels(image)[src.top * nq_image_width(image) + src.left];
            bool one = (first >> 24) == 0xFF;
            for (int32_t y = src.top; one && y < src.bottom; y++)
                for (int32_t x = src.left; x < src.right; x++)
                    one = one && nq_image_pixels(image)[y * nq_image_width(image) + x] == first;
            (one ? single : several)++;
            for (const Place& at : places) {
                NqRect dst;
                dst.set(at.x, at.y, at.x + part.fWidth * at.wide * 4096,
                        at.y + part.fHeight * at.high * 4096);
                Screen asPart(0x1234), picture(0x1234);
                asPart.canvas.translate(at.moveX, 0);
                picture.canvas.translate(at.moveX, 0);
                skin->drawPart(&asPart.canvas, dst, dp, state);
                draw_as_picture(&picture.canvas, image, src, dst);
                EXPECT_EQ(asPart.pixels, picture.pixels)
                    << "part " << dp << " state " << state << " at " << (at.x >> 16);
            }
        }
    }
    EXPECT_GT(single, 0);
    EXPECT_GT(several, 0);
    image->Release();
    skin->Release();
    NqUISkin::Shutdown();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Skin, BackgroundsDrawTheirPictureOrTheirColourStack) {
    auto want = expected();
    put("bgimage.bmp", "/skins/bgimage.bmp");
    NqUISkin* skin = load("bgimage.xml");
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->hasBackgroundImage(NqUISkin::kApp_BGType));
    NqView* view = new NqView(NqView::kVisible_Flag);
    int32_t side = num(want["bgsize"], 0);
    uint16_t quad[4];
    for (int32_t i = 0; i < 4; i++)
        quad[i] = Surface::rgb(num(want["bgquad"], i * 3), num(want["bgquad"], i * 3 + 1),
                               num(want["bgquad"], i * 3 + 2));
    {
        NqUISkinBackground bg;
        bg.prepare(skin, NqUISkin::kApp_BGType, view);
        ASSERT_TRUE(bg.hasImage());
        EXPECT_FALSE(bg.isOpaque(skin, NqUISkin::kApp_BGType));
        // At its own size at (6, 4): every pixel of each quadrant, white around it.
        Surface s;
        int32_t l = 6, t = 4, half = side / 2;
        ASSERT_TRUE(
            bg.draw(skin, NqUISkin::kApp_BGType, &s.canvas, view, fx(l, t, l + side, t + side)));
        int32_t wrong = 0;
        for (int32_t y = 0; y < Surface::H; y++)
            for (int32_t x = 0; x < Surface::W; x++) {
                bool inside = x >= l && x < l + side && y >= t && y < t + side;
                uint16_t expect =
                    inside ? quad[((y - t) / half) * 2 + (x - l) / half] : uint16_t(0xFFFF);
                if (s.at(x, y) != expect && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " " << s.at(x, y) << " not "
                                  << expect;
            }
        EXPECT_EQ(wrong, 0);
    }
    {
        // Scaled into a rectangle three times as wide and five times as high: every pixel is
        // Pillow's nearest enlargement, nothing past the rectangle.
        NqUISkinBackground bg;
        bg.prepare(skin, NqUISkin::kApp_BGType, view);
        Surface s;
        const int32_t l = 10, t = 6, w = 24, h = 40;
        ASSERT_TRUE(bg.draw(skin, NqUISkin::kApp_BGType, &s.canvas, view, fx(l, t, l + w, t + h)));
        std::vector<uint16_t> want = ppm565(g_dir + "/bgimage-24x40.ppm", w, h);
        ASSERT_EQ(want.size(), size_t(w * h));
        int32_t wrong = 0;
        for (int32_t y = 0; y < Surface::H; y++)
            for (int32_t x = 0; x < Surface::W; x++) {
                bool inside = x >= l && x < l + w && y >= t && y < t + h;
                uint16_t expect = inside ? want[size_t((y - t) * w + x - l)] : uint16_t(0xFFFF);
                if (s.at(x, y) != expect && wrong++ < 5)
                    ADD_FAILURE() << "scaled pixel " << x << "," << y << " " << s.at(x, y)
                                  << " not " << expect;
            }
        EXPECT_EQ(wrong, 0);
    }
    {
        // Colour stacks: the translucent idle one is not opaque, the title's is.
        NqUISkinBackground idle, title;
        idle.prepare(skin, NqUISkin::kIdle_BGType, view);
        title.prepare(skin, NqUISkin::kTitle_BGType, view);
        EXPECT_FALSE(idle.hasImage());
        EXPECT_FALSE(idle.isOpaque(skin, NqUISkin::kIdle_BGType));
        EXPECT_TRUE(title.isOpaque(skin, NqUISkin::kTitle_BGType));
        Surface s;
        ASSERT_TRUE(title.draw(skin, NqUISkin::kTitle_BGType, &s.canvas, view, fx(0, 0, 4, 4)));
        EXPECT_EQ(s.at(2, 2), Surface::rgb(0x30, 0x60, 0xC8));
    }
    {
        // The picture gone: nothing is prepared and the rectangle is filled white.
        NqFsDelete("/skins/bgimage.bmp");
        NqUISkinBackground bg;
        bg.prepare(skin, NqUISkin::kApp_BGType, view);
        EXPECT_FALSE(bg.hasImage());
        Surface s;
        s.pixels[5 * Surface::W + 5] = 0;
        ASSERT_TRUE(bg.draw(skin, NqUISkin::kApp_BGType, &s.canvas, view, fx(0, 0, 10, 10)));
        EXPECT_EQ(s.at(5, 5), 0xFFFF);
    }
    view->Release();
    skin->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// Preparing twice is reported and keeps the first handler; release lets the picture go.
TEST_F(Skin, ABackgroundIsPreparedOnce) {
    put("bgimage.bmp", "/skins/bgimage.bmp");
    NqUISkin* skin = load("bgimage.xml");
    ASSERT_NE(skin, nullptr);
    NqUISkinBackground bg;
    bg.prepare(skin, NqUISkin::kApp_BGType, nullptr);
    ASSERT_TRUE(bg.hasImage());
    bg.prepare(skin, NqUISkin::kApp_BGType, nullptr);
    EXPECT_EQ(new_asserts(), 1u); // "fHandler == nil"
    EXPECT_TRUE(bg.hasImage());
    bg.release();
    EXPECT_FALSE(bg.hasImage());
    EXPECT_TRUE(bg.isOpaque(skin, NqUISkin::kMenu_BGType));
    skin->Release();
}

// A skin change prepares the container's background again: the picture of the new skin's
// application background, nothing once the skin has a colour stack there again.
TEST_F(Skin, AChangeOfSkinPreparesTheContainersBackgroundAgain) {
    put("bgimage.bmp", "/skins/bgimage.bmp");
    NqUISkin* skin = load("bgimage.xml");
    ASSERT_NE(skin, nullptr);
    launch();
    EXPECT_FALSE(ac_->background().hasImage());
    NqApplication::setSkin(app_, skin);
    EXPECT_TRUE(ac_->background().hasImage());
    NqApplication::setSkin(app_, nullptr);
    EXPECT_FALSE(ac_->background().hasImage());
    skin->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A container whose skin gives its application background as a picture is built without an
// assertion, stays opaque and fills the screen with Pillow's nearest enlargement of the
// picture, whatever was on the screen before.
TEST_F(Skin, AContainerOverAPictureBackgroundCoversTheScreenWithIt) {
    put("bgimage.bmp", "/skins/bgimage.bmp");
    NqUISkin* skin = load("bgimage.xml");
    ASSERT_NE(skin, nullptr);
    NqUISkin::SetCurrent(skin);
    launch();
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_TRUE(ac_->getPrivFlags() & NqView::kOpaque_PrivFlag);
    EXPECT_EQ(NqAppBackground::CachedPixels(skin->serial(), NqUISkin::kApp_BGType, Screen::W,
                                            Screen::H),
              nullptr); // a picture is drawn straight
    Screen s(0xF800);
    ac_->onDraw(&s.canvas);
    std::vector<uint16_t> want = ppm565(g_dir + "/bgimage-176x208.ppm", Screen::W, Screen::H);
    ASSERT_EQ(want.size(), s.pixels.size());
    int32_t wrong = 0;
    for (int32_t y = 0; y < Screen::H; y++)
        for (int32_t x = 0; x < Screen::W; x++)
            if (s.at(x, y) != want[size_t(y * Screen::W + x)] && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " " << s.at(x, y) << " not "
                              << want[size_t(y * Screen::W + x)];
    EXPECT_EQ(wrong, 0);
    skin->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A translucent application background is laid over white, not over what the screen held,
// and the container stays opaque without an assertion.
TEST_F(Skin, AContainerOverATranslucentBackgroundDrawsItOverWhite) {
    NqUISkin* skin = load("translucent.xml");
    ASSERT_NE(skin, nullptr);
    NqUISkin::SetCurrent(skin);
    launch();
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_TRUE(ac_->getPrivFlags() & NqView::kOpaque_PrivFlag);
    // The colour stack drawn over white by itself.
    Surface ref;
    const NqColorStack* stack = skin->getBackgroundColorStack(NqUISkin::kApp_BGType);
    ASSERT_NE(stack, nullptr);
    stack->draw(&ref.canvas, fx(0, 0, 4, 4));
    uint16_t grey = ref.at(2, 2);
    EXPECT_NE(grey, 0xFFFF);
    EXPECT_NE(grey, 0);
    Screen s(0xF800);
    ac_->onDraw(&s.canvas);
    for (auto [x, y] : {std::pair{0, 0}, {Screen::W / 2, Screen::H / 2}, {Screen::W - 1, Screen::H - 1}})
        EXPECT_EQ(s.at(x, y), grey) << x << "," << y;
    skin->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A cacheable background is drawn once into a 16-bit bitmap in the global cache list and
// copied from there (a mark put into the bitmap shows on the next drawing); a use moves the
// entry to the list's front, so a reclaim takes the background used least lately first, and a
// reclaim below the list's severity takes nothing. A new skin gets an entry of its own.
TEST_F(Skin, TheContainersBackgroundIsDrawnOnceAndCopiedFromTheCache) {
    NqUISkin* skin = load("ok.xml");
    ASSERT_NE(skin, nullptr);
    NqUISkin::SetCurrent(skin);
    launch();
    const int32_t kApp = NqUISkin::kApp_BGType, W = Screen::W, H = Screen::H;
    ASSERT_TRUE(skin->getBGFlags(kApp) & NqUISkin::kCacheable_BGFlag);
    {
        Screen s(0xF800);
        ac_->onDraw(&s.canvas);
        EXPECT_EQ(s.at(0, 0), 0xFFFF);
        EXPECT_EQ(s.at(W - 1, H - 1), 0xFFFF);
    }
    uint16_t* cached = NqAppBackground::CachedPixels(skin->serial(), kApp, W, H);
    ASSERT_NE(cached, nullptr);
    int32_t count = NqAppBackground::CachedCount();
    cached[5 * W + 7] = 0x1234;
    {
        Screen s(0xF800);
        ac_->onDraw(&s.canvas);
        EXPECT_EQ(s.at(7, 5), 0x1234); // copied, not drawn again
        EXPECT_EQ(s.at(8, 5), 0xFFFF);
        EXPECT_EQ(s.at(W - 1, H - 1), 0xFFFF);
    }
    EXPECT_EQ(NqAppBackground::CachedCount(), count);
    // A smaller rectangle is another entry; the screen-sized one used after it is the newer.
    {
        Surface s;
        ASSERT_TRUE(NqAppBackground::Draw(skin, kApp, ac_->background(), &s.canvas, ac_,
                                          fx(0, 0, 40, 30)));
        ASSERT_NE(NqAppBackground::CachedPixels(skin->serial(), kApp, 40, 30), nullptr);
        Screen big(0);
        ac_->onDraw(&big.canvas);
    }
    EXPECT_EQ(NqAppBackground::CachedCount(), count + 1);
    EXPECT_EQ(NqGlobalCacheList::Shared().reclaim(1, 0), 0);
    EXPECT_EQ(NqAppBackground::CachedCount(), count + 1);
    EXPECT_GE(NqGlobalCacheList::Shared().reclaim(1, 1), 40 * 30 * 2);
    EXPECT_EQ(NqAppBackground::CachedPixels(skin->serial(), kApp, 40, 30), nullptr);
    EXPECT_EQ(NqAppBackground::CachedPixels(skin->serial(), kApp, W, H), cached);
    // Another skin: its own background, drawn afresh.
    NqUISkin* other = load("translucent.xml");
    ASSERT_NE(other, nullptr);
    NqApplication::setSkin(app_, other);
    {
        Screen s(0xF800);
        ac_->onDraw(&s.canvas);
        EXPECT_NE(s.at(7, 5), 0x1234);
        EXPECT_NE(s.at(7, 5), 0xFFFF);
    }
    EXPECT_NE(NqAppBackground::CachedPixels(other->serial(), kApp, W, H), nullptr);
    other->Release();
    skin->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A cached bitmap whose pixels cannot be had leaves the background drawn straight: nothing is
// listed, every pixel is what the cached copy shows once memory is there again, and both are
// the skin's bands laid over white.
int32_t g_refusedAllocations = 0;
void* refuse_pixels(int32_t, int32_t) {
    g_refusedAllocations++;
    return nullptr;
}

TEST_F(Skin, AFailedCacheAllocationDrawsTheBackgroundStraight) {
    NqUISkin* skin = load("banded.xml");
    ASSERT_NE(skin, nullptr);
    const int32_t kApp = NqUISkin::kApp_BGType, W = Screen::W, H = Screen::H;
    ASSERT_TRUE(skin->getBGFlags(kApp) & NqUISkin::kCacheable_BGFlag);
    const NqColorStack* stack = skin->getBackgroundColorStack(kApp);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->count(), 3);
    Screen want(0xFFFF);
    stack->draw(&want.canvas, fx(0, 0, W, H));
    NqUISkin::SetCurrent(skin);
    g_refusedAllocations = 0;
    NqAppBackground::PixelAllocator old = NqAppBackground::SetPixelAllocator(refuse_pixels);
    int32_t count = NqAppBackground::CachedCount();
    launch();
    Screen straight(0xF800);
    ac_->onDraw(&straight.canvas);
    EXPECT_GE(g_refusedAllocations, 2); // the launch's drawing and this one each tried
    EXPECT_EQ(NqAppBackground::CachedCount(), count);
    EXPECT_EQ(NqAppBackground::CachedPixels(skin->serial(), kApp, W, H), nullptr);
    NqAppBackground::SetPixelAllocator(old);
    Screen cached(0xF800);
    ac_->onDraw(&cached.canvas);
    EXPECT_NE(NqAppBackground::CachedPixels(skin->serial(), kApp, W, H), nullptr);
    int32_t wrong = 0, different = 0;
    for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < W; x++) {
            if (straight.at(x, y) != want.at(x, y) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " " << straight.at(x, y) << " not "
                              << want.at(x, y);
            different += straight.at(x, y) != cached.at(x, y);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(different, 0);
    // The three bands, the middle one over white: red, a light green, blue.
    EXPECT_EQ(want.at(5, 2), 0xC108);
    EXPECT_NE(want.at(5, H / 2), want.at(5, 2));
    EXPECT_NE(want.at(5, H - 2), want.at(5, H / 2));
    skin->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A text field takes its margins from the "textedit" record of the skin it holds: skins read
// later, a refused one among them, change nothing for fields made in the same application, and
// a field made after the application changed skin takes the new skin's record.
TEST_F(Skin, TextFieldsTakeTheRecordOfTheSkinTheyHold) {
    auto with_margin = [&](const std::string& name, int32_t y) -> NqUISkin* {
        std::string doc = slurp(g_dir + "/" + name);
        size_t at = doc.find("<textedit/>");
        if (at == std::string::npos) return nullptr;
        doc.replace(at, strlen("<textedit/>"),
                    "<textedit margin=\"1," + std::to_string(y) + "\"/>");
        putText("/skins/skin.xml", doc.c_str());
        return NqUISkin::Load("/skins/skin.xml", nullptr);
    };
    launch();
    NqUISkin* six = with_margin("ok.xml", 6);
    ASSERT_NE(six, nullptr);
    NqApplication::setSkin(app_, six);
    auto offset = [] {
        auto* field = static_cast<NqTextEditView*>(NqWidget::Create(13, NqView::kVisible_Flag));
        int32_t off = -1;
        if (field) {
            field->getMetrics(&off, nullptr);
            off -= field->haloWidth() << 16;
            field->Release();
        }
        return off;
    };
    EXPECT_EQ(offset(), 6 << 16);
    NqUISkin* two = with_margin("ok.xml", 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(with_margin("without-dialog.xml", 9), nullptr);
    new_asserts();
    EXPECT_EQ(offset(), 6 << 16);
    NqApplication::setSkin(app_, two);
    EXPECT_EQ(offset(), 2 << 16);
    NqApplication::setSkin(app_, nullptr);
    six->Release();
    two->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
