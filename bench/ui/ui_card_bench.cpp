// A text-heavy card (40 lines of text, 3 pictures) laid out once as browse page lays a page out
// (the pictures fetched through the host road's image source, decoded by the suite's image
// service), then painted whole per frame through the page painter into a 565 canvas as tall as
// the card, beside pixman doing the same frame in a 565 buffer of the same size: the view's
// white, each picture's decoded pixels (converted to 565 once) copied into its box, and each
// text line's glyph mask (rendered once by FreeType from the line's own text) composited in
// black. "x_pixman" is the page painter's time per frame over pixman's; the run stops when the
// two sides do not draw the same 40 lines and 3 pictures.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/glue/tv_painter.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"

namespace {

constexpr int32_t kW = 176, kLines = 40, kPictures = 3, kPicW = 48, kPicH = 32;
constexpr int32_t kViewH = 1024; // taller than the card: the whole card is painted each frame
int32_t g_h = kViewH;            // the card's height once laid out

// The pictures: a colour ramp each, as 8-bit RGB rows, and the PNG data served for them.
struct Picture {
    std::vector<uint8_t> rgb;
    std::string png;
};
std::vector<Picture>* g_pictures;

void put_be32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((v >> shift) & 0xFF);
}
void put_chunk(std::string& s, const char* type, const std::string& data) {
    put_be32(s, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    s += body;
    put_be32(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}
std::string encode_png(const std::vector<uint8_t>& rgb, int32_t w, int32_t h) {
    std::string rows;
    for (int32_t y = 0; y < h; y++) {
        rows += '\0'; // no filter
        rows.append(reinterpret_cast<const char*>(&rgb[size_t(y * w * 3)]), size_t(w * 3));
    }
    uLongf size = compressBound(uLong(rows.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             uLong(rows.size()));
    z.resize(size);
    std::string ihdr;
    put_be32(ihdr, uint32_t(w));
    put_be32(ihdr, uint32_t(h));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", "");
    return png;
}
void make_pictures() {
    g_pictures = new std::vector<Picture>(kPictures);
    for (int32_t k = 0; k < kPictures; k++) {
        Picture& p = (*g_pictures)[size_t(k)];
        p.rgb.resize(size_t(kPicW * kPicH * 3));
        for (int32_t y = 0; y < kPicH; y++)
            for (int32_t x = 0; x < kPicW; x++) {
                uint8_t* px = &p.rgb[size_t((y * kPicW + x) * 3)];
                px[k] = 0xFF;
                px[(k + 1) % 3] = uint8_t(x * 255 / (kPicW - 1));
                px[(k + 2) % 3] = uint8_t(y * 255 / (kPicH - 1));
            }
        p.png = encode_png(p.rgb, kPicW, kPicH);
    }
}

// The host road's pictures: "http://card/K.png" is picture K.
uint32_t serve_picture(const char* url, int32_t* status, char* type, int32_t room) {
    *status = 3;
    int k = -1;
    if (sscanf(url, "http://card/%d.png", &k) != 1 || k < 0 || k >= kPictures) return 0;
    const std::string& png = (*g_pictures)[size_t(k)].png;
    snprintf(type, size_t(room), "image/png");
    NqMID* m = GlueMemNewFromBytes(png.data(), int32_t(png.size()));
    if (!m) return 0;
    *status = 2;
    return ptr_word(m);
}

std::string card_markup() {
    std::string s = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
    for (int32_t i = 0; i < kLines; i++) {
        if (i % 13 == 6)
            s += "<p><img src=\"http://card/" + std::to_string(i / 13) + ".png\" width=\"" +
                 std::to_string(kPicW) + "\" height=\"" + std::to_string(kPicH) +
                 "\" alt=\"picture\"/></p>";
        s += "<p>Line " + std::to_string(i) + ": words of a text card</p>";
    }
    return s + "</body></html>";
}

struct Card {
    std::string bytes;
    WBXMLDoc doc{};
    DrawList* list = nullptr;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kW * kViewH));
    hsGBitmap bitmap;
    NqCanvas canvas;
    TVPainter painter;
};
Card* g_card;

// The peer's frame parts, made once: each line's glyph mask, each picture's 565 pixels.
struct Part {
    int32_t x, y, w, h;
    pixman_image_t* image;
};
struct Peer {
    std::vector<Part> lines, pictures;
    std::vector<std::vector<uint8_t>> maskBits;
    std::vector<std::vector<uint16_t>> picturePixels;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kW * kViewH));
    pixman_image_t* dst = nullptr;
    pixman_image_t* black = nullptr;
};
Peer* g_peer;
double g_pixman_ns;

void paint_card() {
    std::fill(g_card->pixels.begin(), g_card->pixels.begin() + kW * g_h, uint16_t(0xFFFF));
    DrawListPaint(g_card->list, -1, -1, nullptr, 0);
    benchmark::DoNotOptimize(g_card->pixels.data());
}

void pixman_frame() {
    pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_rectangle16_t all = {0, 0, uint16_t(kW), uint16_t(g_h)};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_peer->dst, &white, 1, &all);
    for (const Part& p : g_peer->pictures)
        pixman_image_composite32(PIXMAN_OP_SRC, p.image, nullptr, g_peer->dst, 0, 0, 0, 0, p.x, p.y,
                                 p.w, p.h);
    for (const Part& l : g_peer->lines)
        pixman_image_composite32(PIXMAN_OP_OVER, g_peer->black, l.image, g_peer->dst, 0, 0, 0, 0,
                                 l.x, l.y, l.w, l.h);
    benchmark::DoNotOptimize(g_peer->pixels.data());
}

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "bench_ui_card: %s\n", what);
    fflush(stderr);
    _exit(1);
}

// Each text line's own text rendered by FreeType into an A8 mask the line's size.
void make_line_masks(int32_t pixelSize) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) ||
        FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face)) {
        fail("no FreeType face");
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    const int32_t ascent = int32_t(face->size->metrics.ascender >> 6);
    DrawList* list = g_card->list;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->type == kKindImg) {
            Part p{d->x, d->y, d->width, d->height, nullptr};
            std::vector<uint16_t> px(size_t(p.w * p.h));
            const Picture& pic = (*g_pictures)[g_peer->pictures.size() % kPictures];
            for (int32_t y = 0; y < p.h; y++)
                for (int32_t x = 0; x < p.w; x++) {
                    const uint8_t* c = &pic.rgb[size_t(((y % kPicH) * kPicW + x % kPicW) * 3)];
                    px[size_t(y * p.w + x)] =
                        uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
                }
            g_peer->picturePixels.push_back(std::move(px));
            p.image = pixman_image_create_bits(
                PIXMAN_r5g6b5, p.w, p.h,
                reinterpret_cast<uint32_t*>(g_peer->picturePixels.back().data()), p.w * 2);
            g_peer->pictures.push_back(p);
        }
        const int32_t n = d && d->type == kKindText ? TextRunLineCount(d) : 0;
        for (int32_t k = 0; k < n; k++) {
            int32_t x = 0, y = 0;
            char text[256];
            if (TextRunLineAt(d, k, &x, &y, text, sizeof text) < 0) continue;
            Part l{x, y, kW - x, d->lineCount > 1 ? d->height / d->lineCount : d->height, nullptr};
            const int32_t stride = (l.w + 3) & ~3;
            g_peer->maskBits.emplace_back(size_t(stride * l.h), 0);
            std::vector<uint8_t>& bits = g_peer->maskBits.back();
            int32_t pen = 0;
            for (const char* c = text; *c; c++) {
                if (FT_Load_Char(face, FT_ULong(uint8_t(*c)), FT_LOAD_RENDER)) continue;
                FT_GlyphSlot g = face->glyph;
                for (uint32_t gy = 0; gy < g->bitmap.rows; gy++)
                    for (uint32_t gx = 0; gx < g->bitmap.width; gx++) {
                        int32_t px = pen + g->bitmap_left + int32_t(gx);
                        int32_t py = ascent - g->bitmap_top + int32_t(gy);
                        if (px >= 0 && px < l.w && py >= 0 && py < l.h)
                            bits[size_t(py * stride + px)] =
                                g->bitmap.buffer[gy * uint32_t(g->bitmap.pitch) + gx];
                    }
                pen += int32_t(g->advance.x >> 6);
            }
            l.image = pixman_image_create_bits(PIXMAN_a8, l.w, l.h,
                                               reinterpret_cast<uint32_t*>(bits.data()), stride);
            g_peer->lines.push_back(l);
        }
        DrawListUnlockItem(list, i);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// The pictures painted by the page painter show their own colour in their boxes: each box's
// middle pixel is the picture's 565 pixel there.
int32_t pictures_shown() {
    paint_card();
    int32_t shown = 0;
    for (size_t k = 0; k < g_peer->pictures.size(); k++) {
        const Part& p = g_peer->pictures[k];
        const int32_t x = p.w / 2, y = p.h / 2;
        if (p.y + y < g_h && g_card->pixels[size_t((p.y + y) * kW + p.x + x)] ==
                                 g_peer->picturePixels[k][size_t(y * p.w + x)])
            shown++;
    }
    return shown;
}

void BM_PixmanCardFrames(benchmark::State& state) {
    g_pixman_ns = bench_mean_ns(state, pixman_frame);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_CardPaintFrames(benchmark::State& state) {
    double ns = bench_mean_ns(state, paint_card);
    if (g_pixman_ns > 0) state.counters["x_pixman"] = ns / g_pixman_ns;
    state.counters["frames_per_s"] = ns > 0 ? 1e9 / ns : 0;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PixmanCardFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardPaintFrames)->Unit(benchmark::kMicrosecond);

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    uidemo::harness_set_logging(false);
    TVCreateEngineRegion();
    UIMemInit();
    make_pictures();
    g_card = new Card;
    std::string text = card_markup();
    NqMID* m = NqMidNew(int32_t(text.size()));
    memcpy(NqMidGetPtr(m), text.data(), text.size());
    if (CompileMarkup(0, m) == 0)
        g_card->bytes.assign(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
    NqMidUnref(m);
    if (!WmlDocOpen(&g_card->doc, reinterpret_cast<const uint8_t*>(g_card->bytes.data()),
                    int32_t(g_card->bytes.size())))
        fail("the card does not compile");
    // The host road's show record, as browse page opens it: no style sheets, the pictures.
    ShowHostOpen([](const char*, int32_t* status) -> uint32_t { return *status = 3, 0u; });
    ShowHostSetImageSource(serve_picture);
    g_card->list = DrawListNew(kW, kViewH);
    LayoutNode root{WBXMLGetRoot(&g_card->doc), 0, 0, 0};
    LayoutRequest r{};
    r.mode = 1;
    r.width = kW;
    LayoutDocument(g_card->list, &root, &g_card->doc, &r);
    for (int i = 0; i < 1000 && !ProgressiveDone(g_card->list); i++)
        ProgressiveLayout(g_card->list, nullptr);
    g_h = std::min<int32_t>(kViewH, g_card->list->pageHeight);
    g_card->bitmap.SetConfigAndSize(hsGBitmap::kConfig565, kW, kViewH);
    g_card->bitmap.SetPixels(g_card->pixels.data());
    g_card->canvas.setBitmap(&g_card->bitmap);
    g_card->painter.setCanvas(&g_card->canvas);
    TVDrawSetPageView(nullptr, &g_card->painter);
    DrawListSetPainter(TVDrawListPainter());
    g_peer = new Peer;
    g_peer->dst = pixman_image_create_bits(
        PIXMAN_r5g6b5, kW, kViewH, reinterpret_cast<uint32_t*>(g_peer->pixels.data()), kW * 2);
    pixman_color_t black = {0, 0, 0, 0xFFFF};
    g_peer->black = pixman_image_create_solid_fill(&black);
    NqUISkin* skin = NqUISkin::GetCurrent();
    int32_t size = skin && skin->font(NqUISkin::kNormal_FontType).fSize
                       ? skin->font(NqUISkin::kNormal_FontType).fSize
                       : 12;
    if (skin) skin->Release();
    make_line_masks(size);
    // Both sides draw the same card: its 40 lines, and its 3 pictures decoded and shown.
    if (g_peer->lines.size() != size_t(kLines) || g_peer->pictures.size() != size_t(kPictures))
        fail("the card was not laid out as 40 lines and 3 pictures");
    if (pictures_shown() != kPictures) fail("the page painter did not show the 3 pictures");
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_ui_card [benchmark options]\n"
            "Paints a card of 40 text lines and 3 PNG pictures whole per frame through the page\n"
            "painter into a 565 canvas, beside pixman drawing the same frame (white, each\n"
            "picture's pixels, each line's glyph mask rendered once by FreeType); x_pixman is the\n"
            "page painter's time per frame over pixman's, frames_per_s its rate. Stops when the\n"
            "card is not 40 lines and 3 pictures shown.\n"))
        return 0;
    return bench_in_kernel(argc, argv, boot, 600, [] {});
}
