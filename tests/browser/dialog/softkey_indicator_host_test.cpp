// The soft-key bar's four-way indicator: a skin whose pieces are solid blocks of their own
// colours (a second bitmap beside the built-in skin's picture), the layer's scroll directions
// and the centre and menu keys' functions, read back from the frame buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/widgets/NqSoftKeyView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

struct Block {
    const char* state;
    int32_t x, y, w, h;
    uint8_t r, g, b;
};
// N, S, E, W, centre, background, menu; the background is drawn first, the others over it.
const Block kPieces[7] = {
    {"N", 0, 0, 6, 3, 255, 0, 0},         {"S", 8, 0, 6, 3, 0, 255, 0},
    {"E", 16, 0, 3, 6, 0, 0, 255},        {"W", 20, 0, 3, 6, 255, 255, 0},
    {"center", 24, 0, 4, 4, 255, 0, 255}, {"bg", 32, 0, 16, 14, 128, 128, 128},
    {"menu", 48, 0, 8, 8, 0, 255, 255},
};

uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// A 24-bit bottom-up picture, every pixel from the function.
template <typename F> std::string bmp(int32_t w, int32_t h, F colour) {
    int32_t stride = (w * 3 + 3) & ~3;
    uint32_t size = uint32_t(54 + stride * h);
    std::string out(size, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            out[at + size_t(i)] = char(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    out[26] = 1;
    out[28] = 24;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint8_t rgb[3];
            colour(x, y, rgb);
            size_t at = size_t(54 + (h - 1 - y) * stride + x * 3);
            out[at] = char(rgb[2]);
            out[at + 1] = char(rgb[1]);
            out[at + 2] = char(rgb[0]);
        }
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The built-in skin with the seven four-way pieces in bitmap 1.
NqUISkin* four_way_skin() {
    std::string dir = std::string(NQ_TEST_DIR) + "/../../browser/framework/view/skin/res/";
    std::string doc = slurp(dir + "builtin_skin.xml");
    std::string pieces;
    for (const Block& p : kPieces)
        pieces += std::string("<piece state=\"") + p.state + "\" bitmap=\"1\" bounds=\"" +
                  std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.w) +
                  "," + std::to_string(p.h) + "\"/>";
    size_t at = doc.find("<scrollindicator/>");
    if (at == std::string::npos) return nullptr;
    doc.replace(at, strlen("<scrollindicator/>"),
                "<scrollindicator><scrollindicator-4way>" + pieces +
                    "</scrollindicator-4way></scrollindicator>");
    std::string picture = slurp(dir + "builtin_skin.bmp");
    std::string blocks = bmp(64, 16, [](int32_t x, int32_t y, uint8_t* rgb) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        for (const Block& p : kPieces)
            if (x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h) {
                rgb[0] = p.r;
                rgb[1] = p.g;
                rgb[2] = p.b;
            }
    });
    NqImage* images[2] = {NqImage::CreateFromBytes(picture.data(), int32_t(picture.size())),
                          NqImage::CreateFromBytes(blocks.data(), int32_t(blocks.size()))};
    NqUISkin* skin = nullptr;
    if (images[0] && images[1]) {
        NqRODom dom(doc.data(), int32_t(doc.size()), nullptr, true);
        if (dom.valid()) skin = NqUISkin::Parse(&dom, images, 2, nullptr);
    }
    for (NqImage* i : images)
        if (i) i->Release();
    return skin;
}

// A focused view that says where it can scroll.
class Scroller : public Rec {
  public:
    Scroller() : Rec("s") {}
    bool getScrollIndicator(uint32_t* bits) override {
        *bits = fBits;
        return true;
    }
    uint32_t fBits = 0;
};

class FourWay : public ViewSuite {
  protected:
    void use(uint8_t centerStyle) {
        saved_ = *nq_handset_Get();
        NqHandsetInfo h = saved_;
        h.scrollIndicatorStyle = 2;
        h.centerKeyIndicatorStyle = centerStyle;
        *const_cast<NqHandsetInfo*>(nq_handset_Get()) = h;
        NqSoftKeyView::ReloadSettings();
        NqUISkin* skin = four_way_skin(); // the pieces are read by the handset's styles
        ASSERT_NE(skin, nullptr);
        NqUISkin::SetCurrent(skin);
        skin->Release();
        launch();
        NqApplication::setTitleVisible(app_, false);
        scroller_ = new Scroller;
        scroller_->setSizePixels(40, 20);
        app_->adoptChild(scroller_, -1);
        app_->setFocus(scroller_, NqView::kDirectFocus);
        bar_ = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
        app_->adoptChildAt(bar_, 0, 100 << 16);
        bar_->setSize(176 << 16, bar_->getHeight());
        uidemo::harness_run(300);
    }
    void TearDown() override {
        if (bar_) bar_->removeFromParent();
        NqUISkin::SetCurrent(nullptr);
        *const_cast<NqHandsetInfo*>(nq_handset_Get()) = saved_;
        NqSoftKeyView::ReloadSettings();
        ViewSuite::TearDown();
    }
    // The bar drawn again with the directions and soft keys given.
    void show(uint32_t bits, NqSoftKeys* keys) {
        scroller_->fBits = bits;
        app_->markIndicatorStale();
        app_->setSoftKeys(keys);
        if (keys) keys->Release();
        uidemo::harness_run(300);
        bar_->invalidate();
        uidemo::harness_run(300);
    }
    uint16_t pixel(int32_t x, int32_t y) { return uidemo::harness_pixels()[y * 176 + x]; }
    // How many pixels of a piece's colour the bar shows between its labels.
    int32_t count(const Block& p) {
        int32_t from = (bar_->getLabelView(0)->getX() + bar_->getLabelView(0)->getWidth()) >> 16;
        int32_t to = bar_->getLabelView(1)->getX() >> 16;
        int32_t n = 0;
        for (int32_t y = 100; y < 100 + (bar_->getHeight() >> 16); y++)
            for (int32_t x = from; x < to; x++)
                n += pixel(x, y) == rgb565(p.r, p.g, p.b);
        return n;
    }
    NqHandsetInfo saved_;
    Scroller* scroller_ = nullptr;
    NqSoftKeyView* bar_ = nullptr;
};

NqSoftKeys* keys_with(bool ok, int32_t commands) {
    NqSoftKeys* keys = new NqSoftKeys;
    if (ok) keys->addIntentCommand(1, NqSoftKeys::kOK_Intent);
    static const char* const kLabels[] = {"A", "B", "C"};
    for (int32_t i = 0; i < commands; i++)
        keys->addCommand(uint32_t(10 + i), 0, 1, kLabels[i], nullptr, 0);
    return keys;
}

// The pieces between the labels, by the layer's directions, the select key's entry (centre)
// and the menu key's overflow entries (menu), each where the layout puts it.
TEST_F(FourWay, PiecesShowTheDirectionsAndTheKeysFunctions) {
    ASSERT_NO_FATAL_FAILURE(use(3));
    // Background 16 wide, the menu piece 8 and one intra margin more: labels of
    // (176 - 4 - 4 - 16 - 10) / 2 = 71, the indicator right before the right one's margin.
    NqRect ind, menu;
    bar_->getIndicatorRect(&ind);
    bar_->getMenuIndicatorRect(&menu);
    EXPECT_EQ(bar_->getLabelView(1)->getX(), (176 - 2 - 71) << 16);
    EXPECT_EQ(ind.right, (176 - 2 - 71 - 2) << 16);
    EXPECT_EQ(ind.width(), 16 << 16);
    EXPECT_EQ(ind.top, 1 << 16); // 14 high in a bar of 16
    EXPECT_EQ(menu.right, ind.left - (2 << 16));
    EXPECT_EQ(menu.width(), 8 << 16);
    int32_t ix = ind.left >> 16, iy = 100 + (ind.top >> 16);
    // Each piece's middle pixel on screen.
    struct At {
        int32_t x, y;
    } at[7] = {
        {ix + 8, iy + 1},
        {ix + 8, iy + 12},
        {ix + 14, iy + 7},
        {ix + 1, iy + 7},
        {ix + 8, iy + 7},
        {ix + 8, iy + 4},
        {(menu.left >> 16) + 4, 100 + (menu.top >> 16) + 4},
    };
    struct Case {
        uint32_t bits;
        bool ok;
        int32_t commands;
        bool shown[7]; // N S E W centre background menu
    } cases[] = {
        {0, false, 0, {0, 0, 0, 0, 0, 1, 0}},
        {1 | 4, true, 0, {1, 0, 1, 0, 0, 1, 0}}, // select alone: no menu, so no centre (3)
        {2 | 8, true, 3, {0, 1, 0, 1, 1, 1, 1}},
        {15, false, 3, {1, 1, 1, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        show(c.bits, keys_with(c.ok, c.commands));
        for (int32_t i = 0; i < 7; i++) {
            const Block& p = kPieces[i];
            std::string what = std::string(p.state) + " bits " + std::to_string(c.bits) + " ok " +
                               std::to_string(c.ok) + " commands " + std::to_string(c.commands);
            if (c.shown[i]) {
                EXPECT_EQ(pixel(at[i].x, at[i].y), rgb565(p.r, p.g, p.b)) << what;
                // Whole, and once: the background shows around the pieces drawn over it.
                if (i != 5) {
                    EXPECT_EQ(count(p), p.w * p.h) << what;
                }
            } else {
                EXPECT_EQ(count(p), 0) << what;
            }
        }
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// With the item-icon style the select key's icon shows in the middle of the bar in place of
// the centre piece: its entry's own picture, else the icon of the entry's intent (OK, resource
// 1117); a key without an entry shows neither.
TEST_F(FourWay, TheSelectKeysIconTakesTheCentresPlace) {
    ASSERT_NO_FATAL_FAILURE(use(4));
    std::string icon = bmp(6, 6, [](int32_t, int32_t, uint8_t* rgb) {
        rgb[0] = 0;
        rgb[1] = 0;
        rgb[2] = 128;
    });
    NqImage* image = NqImage::CreateFromBytes(icon.data(), int32_t(icon.size()));
    ASSERT_NE(image, nullptr);
    NqImage* ok = NqSKHandler::GetIntentIcon(NqSoftKeys::kOK_Intent);
    ASSERT_NE(ok, nullptr);
    const Block navy = {"icon", 0, 0, 6, 6, 0, 0, 128};
    struct Case {
        NqImage* picture;
        uint8_t intent;
        NqImage* shown; // what the middle of the bar shows, nil for nothing
    } cases[] = {
        {image, NqSoftKeys::kOK_Intent, image},
        {nullptr, NqSoftKeys::kOK_Intent, ok},
        {nullptr, 0, nullptr}, // no intent key 244 stands for: no entry on the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        NqSoftKeys* keys = new NqSoftKeys;
        keys->addCommand(20, 0, 1, "Go", c.picture, c.intent);
        show(0, keys);
        EXPECT_EQ(count(navy), c.shown == image ? 36 : 0);
        if (c.shown) {
            // Centred in the bar (176 wide, 16 high at y 100), pixel for pixel.
            int32_t w = nq_image_width(c.shown), h = nq_image_height(c.shown), wrong = 0;
            int32_t x0 = (176 - w) / 2, y0 = 100 + (16 - h) / 2;
            for (int32_t y = 0; y < h; y++)
                for (int32_t x = 0; x < w; x++) {
                    uint32_t p = nq_image_pixels(c.shown)[y * w + x];
                    wrong += pixel(x0 + x, y0 + y) !=
                             rgb565(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16));
                }
            EXPECT_EQ(wrong, 0);
        }
        EXPECT_EQ(count(kPieces[4]), 0) << "no centre piece with an icon or without an entry";
        EXPECT_GT(count(kPieces[5]), 0) << "the background always shows";
    }
    ok->Release();
    image->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
