// The device fonts on the simulated handset: faces read from "/jre/lib/fonts/" of a formatted
// flash volume through the graphics library's font streams, FreeType on the kernel heap under the
// kernel's lock words, glyphs compared with what Python's freetype binding renders from the same
// faces (expect_glyphs.py), and a face missing from the flash.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ruda/arm/crash/panic.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_fonts.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/print/print.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/support/archive_files.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {

struct Case {
    int32_t slot, style, size;
    std::string locale;
    uint16_t code;
    std::string want;
};

// The expected lines of the faces this test puts on the flash.
std::vector<Case> cases() {
    std::ifstream in(DEVFONT_EXPECTED);
    std::vector<Case> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        Case c;
        int32_t code;
        s >> kind >> c.slot >> c.style >> c.size >> c.locale >> code;
        c.code = uint16_t(code);
        std::getline(s, c.want);
        c.want.erase(0, 1);
        if (kind == "glyph" && c.locale == "en_US" && (c.slot == 1 || c.slot == 9) &&
            (c.size == 9 || c.size == 16))
            out.push_back(c);
    }
    return out;
}

std::string render(DevFont* font, uint16_t code) {
    DevGlyph g{};
    g.charCode = code;
    if (!DevFontGetGlyph(font, &g)) return "<no glyph>";
    std::vector<uint8_t> bits(size_t(g.rows) * g.rowBytes);
    if (!bits.empty() && !DevFontTakeGlyphBitmap(font, &g, bits.data())) return "<not cached>";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bits) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::ostringstream out;
    out << g.glyphCode << ' ' << g.width << ' ' << g.rows << ' ' << (g.left >> 16) << ' '
        << -(g.negTop >> 16) << ' ' << (g.advanceX >> 10) << ' ' << (hex.empty() ? "-" : hex);
    return out.str();
}

} // namespace

TEST(DevFontsOnFlash, GlyphsFromTheFlashFacesMatchFreeType) {
    using archive_files::read_file;
    auto bytes = [](const char* path) {
        archive_files::Bytes b = read_file(path);
        return std::string(b.begin(), b.end());
    };
    const std::string sans = bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::string mono = bytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    const std::vector<Case> all = cases();
    ASSERT_GT(all.size(), 50u);
    ScratchImage img;
    RunResult r = run_kernel([&] {
        kt::boot(true);
        cache_ops_init();
        panic_swi_register();
        rtc_access_init();
        attach(img.path);
        format_volume(0);
        KCHECK(ffs_mkdir(0, "/jre") == 0);
        KCHECK(ffs_mkdir(0, "/jre/lib") == 0);
        KCHECK(ffs_mkdir(0, "/jre/lib/fonts") == 0);
        KCHECK(put(0, "/jre/lib/fonts/LucidaSansRegular.ttf", sans) == 0);
        KCHECK(put(0, "/jre/lib/fonts/LucidaTypewriterRegular.ttf", mono) == 0);
        DevLocaleSetText("en_US");
        int32_t failures = 0;
        for (const Case& c : all) {
            DevFontSpec s{};
            s.faceSlot = c.slot;
            s.m00 = s.m11 = c.size << 16;
            s.styleFlags = uint16_t(c.style);
            DevFont* font = DevFontCreate(&s, nullptr);
            KCHECK(font != nullptr);
            std::string got = render(font, c.code);
            if (got != c.want) {
                if (failures++ < 5) {
                    kprintf("slot %d size %d code %u\n", c.slot, c.size, unsigned(c.code));
                    kprintf("got %s\n", got.c_str());
                    kprintf("want %s\n", c.want.c_str());
                }
            }
            DevFontRelease(font);
        }
        KCHECK(failures == 0);
        KCHECK(DevFontCount() == 0 && DevFaceOpenCount() == 0);
        // A slot whose face is not on the flash makes no font.
        DevFontSpec serif{};
        serif.faceSlot = 5;
        serif.m00 = serif.m11 = 12 << 16;
        KCHECK(DevFontCreate(&serif, nullptr) == nullptr);
        KCHECK(DevFaceOpenCount() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(
        r.output.find("FT_Open_Face failed (1) opening /jre/lib/fonts/LucidaBrightRegular.ttf"),
        std::string::npos)
        << r.output;
}
