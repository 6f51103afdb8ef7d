// The device fonts on the host: glyph bitmaps, advances and bounds beside what Python's freetype
// binding renders from the same faces (expect_glyphs.py), font ids, shared fonts, the Chinese
// fall-back faces, and fonts refused for freed records, missing or unreadable faces and heights
// beyond the limit. The graphics library's glyph loader and icon mapping are the real ones; its
// flash font streams are replaced by streams over the test's font folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "native/com/veltra/grl/freetype/ft_shared.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_fonts.h"

// What the graphics library holds on the handset.
FT_Library ft_library;
FT_Memory ft_memory;
LockWord ft_lock;
namespace {
std::string g_font_dir = DEVFONT_DIR;
std::string g_log;

void close_file(FT_Stream stream) {
    std::fclose(static_cast<FILE*>(stream->descriptor.pointer));
    std::free(stream);
}

unsigned long read_file(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                        unsigned long count) {
    auto* f = static_cast<FILE*>(stream->descriptor.pointer);
    if (std::fseek(f, long(offset), SEEK_SET) != 0) return 0;
    return count ? std::fread(buffer, 1, count, f) : 0;
}

// "/jre/lib/fonts/NAME" from the test's folder.
FT_Stream open_path(const char* path) {
    const char prefix[] = "/jre/lib/fonts/";
    if (std::strncmp(path, prefix, sizeof prefix - 1) != 0) return nullptr;
    std::string file = g_font_dir + "/" + (path + sizeof prefix - 1);
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return nullptr;
    auto* s = static_cast<FT_Stream>(std::calloc(1, sizeof(FT_StreamRec)));
    std::fseek(f, 0, SEEK_END);
    s->size = (unsigned long)std::ftell(f);
    s->descriptor.pointer = f;
    s->read = read_file;
    s->close = close_file;
    return s;
}
} // namespace
FtStreamOpeners ft_stream_openers = {nullptr, open_path};
FT_Memory ft_memory_new() {
    return nullptr;
}
int kprintf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_log += text;
    return n;
}
int stdio_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vprintf(format, args);
    va_end(args);
    return n;
}

namespace {

class DevFonts : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(FT_Init_FreeType(&ft_library), 0); }
    void SetUp() override {
        g_font_dir = DEVFONT_DIR;
        g_log.clear();
        DevLocaleSetText("en_US");
    }
    void TearDown() override {
        EXPECT_EQ(DevFontCount(), 0);
        EXPECT_EQ(DevFaceOpenCount(), 0); // every face closed with its last font
    }
};

DevFontSpec spec_for(int32_t slot, int32_t pixels, uint16_t style = 0, int32_t width = -1) {
    DevFontSpec s{};
    s.faceSlot = slot;
    s.m00 = (width < 0 ? pixels : width) << 16;
    s.m11 = pixels << 16;
    s.styleFlags = style;
    return s;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out.empty() ? "-" : out;
}

// One glyph as the expected file writes it: shown code, width, rows, left, top, 26.6 advance,
// the rows' bytes.
std::string render(DevFont* font, uint16_t code) {
    DevGlyph g{};
    g.charCode = code;
    if (!DevFontGetGlyph(font, &g)) return "<no glyph>";
    std::vector<uint8_t> bits(size_t(g.rows) * g.rowBytes);
    bool cached = DevFontTakeGlyphBitmap(font, &g, bits.data());
    if (cached != !bits.empty()) return "<cache " + std::to_string(cached) + ">";
    std::ostringstream out;
    out << g.glyphCode << ' ' << g.width << ' ' << g.rows << ' ' << (g.left >> 16) << ' '
        << -(g.negTop >> 16) << ' ' << (g.advanceX >> 10) << ' ' << hex(bits);
    EXPECT_EQ(g.advanceY, 0);
    EXPECT_EQ(g.left & 0xFFFF, 0);
    return out.str();
}

std::vector<std::string> expected_lines(const char* kind) {
    std::ifstream in(DEVFONT_EXPECTED);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind, 0) == 0) lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(DevFonts, GlyphsMatchFreeTypeDrivenOnItsOwn) {
    std::vector<std::string> lines = expected_lines("glyph ");
    ASSERT_GT(lines.size(), 400u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string kind, locale;
        int32_t slot, style, size, code;
        in >> kind >> slot >> style >> size >> locale >> code;
        std::string want;
        std::getline(in, want);
        want.erase(0, 1);
        DevLocaleSetText(locale.c_str());
        DevFontSpec s = spec_for(slot, size, uint16_t(style));
        DevFont* font = DevFontCreate(&s, nullptr);
        ASSERT_NE(font, nullptr) << line;
        EXPECT_EQ(render(font, uint16_t(code)), want) << line;
        EXPECT_EQ(DevFontYSize(font), (size < 10 ? 10 : size) * 64) << line;
        DevFontRelease(font);
    }
}

// Bounds: the face table's fractions of the em, raised by the Chinese faces' own metrics.
TEST_F(DevFonts, BoundsFromTheFaceTableAndTheFallBacks) {
    struct Case {
        int32_t size;
        int32_t ascent, height; // 26.6, the Latin slot's fractions rounded up to pixels
    };
    // 0xC880 and 0x111E0 of the em: 12 px gives 601 and 821 (26.6), 16 px 802 and 1095, and
    // 8 px is loaded at 10: 501 and 684.
    const Case cases[] = {{12, 576, 832}, {16, 832, 1088}, {8, 512, 704}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        DevFontSpec s = spec_for(1, c.size);
        DevFont* font = DevFontCreate(&s, nullptr);
        int32_t tl[2], br[2];
        ASSERT_TRUE(DevFontGetBounds(font, tl, br));
        EXPECT_EQ(tl[0], 0);
        EXPECT_EQ(br[0], 0);
        EXPECT_EQ(tl[1], (-c.ascent - 128) * 1024);
        EXPECT_EQ(br[1], (c.height - c.ascent) * 1024);
        DevFontRelease(font);
    }
    for (const std::string& line : expected_lines("cjkmetrics ")) {
        std::istringstream in(line);
        std::string kind, locale;
        int32_t size, fbAscent, fbHeight;
        in >> kind >> size >> locale >> fbAscent >> fbHeight;
        DevLocaleSetText(locale.c_str());
        DevFontSpec s = spec_for(1, size);
        DevFont* font = DevFontCreate(&s, nullptr);
        int32_t px = size < 10 ? 10 : size;
        auto up = [](int64_t v) { return int32_t((v + 32) & ~int64_t(63)); };
        int32_t ascent = up((int64_t(0xC880) * px * 64) >> 16);
        int32_t height = up((int64_t(0x111E0) * px * 64) >> 16);
        ascent = std::max(ascent, fbAscent);
        height = std::max(height, fbHeight);
        int32_t tl[2], br[2];
        ASSERT_TRUE(DevFontGetBounds(font, tl, br)) << line;
        EXPECT_EQ(tl[1], (-ascent - 128) * 1024) << line;
        EXPECT_EQ(br[1], (height - ascent) * 1024) << line;
        DevFontRelease(font);
    }
}

TEST_F(DevFonts, FindByFamilyAndStyle) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t id;
    };
    const Case cases[] = {
        {"Courier New", 0, 9},
        {"Times", 1, 7},
        {"Helvetica", 2, 2},
        {"Garamond", 3, 4},
        {nullptr, 4, 9},
        {"", 0, 1},
        {"SERIF", 0, 5},
        {"serifs", 0, 1},
        {"tms rmn", 3, 8},
        {"Lucida", 0, 9},
        {"LucidaBright", 2, 6},
        {"andale mono", 2, 10},
        {"Fixedsys", 3, 12},
        {"Verdana", 4, 9},
        {"Monaco", 1, 11},
        {"Typewriter", 0, 9},
        {"default", 3, 4},
        {"lucidasans", 0, 1},
        {"LucidaTypewriter", 0, 9},
        {"timesnewromanpsmtwithmore", 0, 5},
        {"Sans Serif", 0, 1},
    };
    for (const Case& c : cases) {
        int32_t scale[2] = {7, 7};
        EXPECT_EQ(DevFontFind(c.name, c.style, scale), c.id) << (c.name ? c.name : "nil");
        EXPECT_EQ(scale[0], 0x10000);
        EXPECT_EQ(scale[1], 0);
    }
    EXPECT_EQ(DevFontFind("x", 0, nullptr), 1);
    EXPECT_EQ(DevFontTextSize(1, 0), 10);
    EXPECT_EQ(DevFontTextSize(1, 14), 14);
}

TEST_F(DevFonts, FontsOfOneSlotAndHeightAreShared) {
    DevFontSpec narrow = spec_for(3, 12, 0, 8), wide = spec_for(3, 12, 0, 20);
    int32_t flag = 5;
    DevFont* a = DevFontCreate(&narrow, &flag);
    EXPECT_EQ(flag, 0);
    DevFont* b = DevFontCreate(&wide, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(DevFontReferences(a), 2);
    DevFontSpec taller = spec_for(3, 13), other = spec_for(7, 12);
    DevFont* c = DevFontCreate(&taller, nullptr);
    DevFont* d = DevFontCreate(&other, nullptr);
    EXPECT_NE(c, a);
    EXPECT_NE(d, a);
    EXPECT_EQ(DevFontCount(), 3);
    // A glyph cached by one holder is the other's too; the font lives until its last release.
    DevGlyph g{};
    g.charCode = 'x';
    ASSERT_TRUE(DevFontGetGlyph(a, &g));
    DevFontRelease(a);
    EXPECT_EQ(DevFontReferences(b), 1);
    std::vector<uint8_t> bits(size_t(g.rows) * g.rowBytes);
    EXPECT_TRUE(DevFontTakeGlyphBitmap(b, &g, bits.data()));
    DevFontRelease(b);
    DevFontRelease(c);
    DevFontRelease(d);
    EXPECT_EQ(DevFontCount(), 0);
}

TEST_F(DevFonts, RefusedSlotsHeightsAndRecords) {
    for (int32_t slot : {0, 13, 14, -1, 99}) {
        DevFontSpec s = spec_for(slot, 12);
        EXPECT_EQ(DevFontCreate(&s, nullptr), nullptr) << slot;
    }
    EXPECT_EQ(DevFontCreate(nullptr, nullptr), nullptr);
    DevFontSpec tallest = spec_for(1, kDevFontMaxPixels),
                beyond = spec_for(1, kDevFontMaxPixels + 1);
    DevFont* ok = DevFontCreate(&tallest, nullptr);
    EXPECT_NE(ok, nullptr);
    DevFontRelease(ok);
    EXPECT_EQ(DevFontCreate(&beyond, nullptr), nullptr);
    DevFontSpec skewToNothing = spec_for(1, 12, 0, 0);
    skewToNothing.m10 = 1 << 16;
    skewToNothing.m11 = 0;
    skewToNothing.m00 = 0;
    EXPECT_EQ(DevFontCreate(&skewToNothing, nullptr), nullptr);

    // A glyph never rendered is not in the cache; one taken is gone.
    DevFontSpec s = spec_for(1, 12);
    DevFont* font = DevFontCreate(&s, nullptr);
    DevGlyph g{};
    g.charCode = 'Q';
    g.rows = 4;
    g.rowBytes = 1;
    uint8_t buffer[64];
    EXPECT_FALSE(DevFontTakeGlyphBitmap(font, &g, buffer));
    ASSERT_TRUE(DevFontGetGlyph(font, &g));
    EXPECT_TRUE(DevFontTakeGlyphBitmap(font, &g, buffer));
    EXPECT_FALSE(DevFontTakeGlyphBitmap(font, &g, buffer));
    EXPECT_EQ(DevFontGetOutline(font, 'Q', nullptr), 1);

    // A released font and a record that is no font are refused, never read.
    DevFontRelease(font);
    EXPECT_FALSE(DevFontGetGlyph(font, &g));
    EXPECT_FALSE(DevFontTakeGlyphBitmap(font, &g, buffer));
    int32_t tl[2], br[2];
    EXPECT_FALSE(DevFontGetBounds(font, tl, br));
    DevFontRelease(font); // nothing happens
    uint32_t foreign[32];
    std::memset(foreign, 0, sizeof foreign);
    foreign[0] = 0xF4EEABCD;
    auto* fake = reinterpret_cast<DevFont*>(foreign);
    EXPECT_FALSE(DevFontGetGlyph(fake, &g));
    EXPECT_FALSE(DevFontGetBounds(fake, tl, br));
    EXPECT_EQ(DevFontReferences(fake), 0);
}

// A face that is missing or not a font makes no font, and its slot stays closed.
TEST_F(DevFonts, MissingAndUnreadableFaces) {
    char folder[] = "/tmp/devfonts_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    g_font_dir = folder;
    DevFontSpec s = spec_for(1, 12);
    EXPECT_EQ(DevFontCreate(&s, nullptr), nullptr);
    EXPECT_NE(g_log.find("FT_Open_Face failed (1) opening /jre/lib/fonts/LucidaSansRegular.ttf\n"),
              std::string::npos)
        << g_log;
    std::string bad = std::string(folder) + "/LucidaSansRegular.ttf";
    {
        std::ofstream out(bad);
        out << "not a font at all, only some words in a file";
    }
    g_log.clear();
    EXPECT_EQ(DevFontCreate(&s, nullptr), nullptr);
    // FreeType's own error for a file that is no font (not the missing file's 1).
    EXPECT_EQ(g_log.rfind("FT_Open_Face failed (", 0), 0u) << g_log;
    EXPECT_EQ(g_log.find("FT_Open_Face failed (1)"), std::string::npos) << g_log;
    EXPECT_NE(g_log.find(") opening /jre/lib/fonts/LucidaSansRegular.ttf\n"), std::string::npos)
        << g_log;
    EXPECT_EQ(DevFaceOpenCount(), 0);
    // The Chinese faces missing: the font is made, but under a Chinese locale it has no sizes.
    std::remove(bad.c_str());
    std::string latin = std::string(DEVFONT_DIR) + "/LucidaSansRegular.ttf";
    ASSERT_EQ(symlink(latin.c_str(), bad.c_str()), 0);
    DevLocaleSetText("zh_TW");
    DevFont* font = DevFontCreate(&s, nullptr);
    ASSERT_NE(font, nullptr);
    DevGlyph g{};
    g.charCode = 'A';
    EXPECT_FALSE(DevFontGetGlyph(font, &g));
    DevFontRelease(font);
    std::remove(bad.c_str());
    rmdir(folder);
}
