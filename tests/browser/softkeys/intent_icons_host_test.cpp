// The soft keys' intent icons in the system resources: one picture for each of the intents
// 1-24, the same pixels as PIL reads from the files the build laid in; none for 0 and 25.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "tests/browser/view/view_fixture.h"

namespace {

using IntentIcons = ViewSuite;

// PIL's reading of each icon file: "INTENT W H" then one "RRGGBB" word per pixel, row by row.
std::string pil_icons() {
    char path[] = "/tmp/nq_icons_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    std::string cmd = std::string(NQ_PYTHON3) +
                      " -c \"import sys\nfrom PIL import Image\nfor i in range(1, 25):\n"
                      "    im = Image.open('" NQ_ICON_DIR "/intent_%d.bmp' % i).convert('RGB')\n"
                      "    w, h = im.size\n"
                      "    px = ' '.join('%02X%02X%02X' % im.getpixel((x, y)) for y in range(h) "
                      "for x in range(w))\n"
                      "    print(i, w, h, px)\n\" > " +
                      path;
    std::string out;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        out = s.str();
    }
    std::remove(path);
    return out;
}

TEST_F(IntentIcons, EachStandardIntentHasItsPicture) {
    std::string reference = pil_icons();
    ASSERT_FALSE(reference.empty());
    std::istringstream lines(reference);
    int32_t seen = 0;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        int32_t intent, w, h;
        words >> intent >> w >> h;
        SCOPED_TRACE(intent);
        NqImage* icon = NqSKHandler::GetIntentIcon(uint8_t(intent));
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(nq_image_width(icon), w);
        ASSERT_EQ(nq_image_height(icon), h);
        int32_t wrong = 0, ink = 0;
        for (int32_t i = 0; i < w * h; i++) {
            std::string hex;
            words >> hex;
            uint32_t rgb = uint32_t(std::stoul(hex, nullptr, 16));
            // The decoder's pixels: A << 24 | B << 16 | G << 8 | R, opaque.
            uint32_t p = nq_image_pixels(icon)[i];
            uint32_t got = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
            if (got != rgb || p >> 24 != 0xFF) wrong++;
            if (rgb == 0) ink++;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(ink, 0); // a pictogram, not a blank square
        icon->Release();
        seen++;
    }
    EXPECT_EQ(seen, 24);
    EXPECT_EQ(NqSKHandler::GetIntentIcon(0), nullptr);
    EXPECT_EQ(NqSKHandler::GetIntentIcon(25), nullptr);
}

// The overflow, back and OK keys show three different pictures.
TEST_F(IntentIcons, OverflowBackAndOKDiffer) {
    NqImage* menu = NqSKHandler::GetIntentIcon(16);
    NqImage* back = NqSKHandler::GetIntentIcon(1);
    NqImage* ok = NqSKHandler::GetIntentIcon(18);
    ASSERT_TRUE(menu && back && ok);
    int32_t n = nq_image_width(menu) * nq_image_height(menu);
    auto differ = [n](const NqImage* a, const NqImage* b) {
        int32_t d = 0;
        for (int32_t i = 0; i < n; i++)
            d += nq_image_pixels(a)[i] != nq_image_pixels(b)[i];
        return d;
    };
    EXPECT_GT(differ(menu, back), 0);
    EXPECT_GT(differ(menu, ok), 0);
    EXPECT_GT(differ(back, ok), 0);
    for (NqImage* i : {menu, back, ok})
        i->Release();
}

} // namespace
