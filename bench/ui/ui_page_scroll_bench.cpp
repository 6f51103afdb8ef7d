// A page of 200 lines (a link every tenth) scrolled by the down key, each step repainted whole
// through the layout's page painter into a 176 x 208 565 canvas, beside pixman drawing the same
// frames: a white fill, the focused link's frames and, for every text line in view, its glyph
// mask (rendered once, from the page painted whole at the start) composited in black, all in a
// 565 buffer of the same size; "x_pixman" is the page painter's time per frame over pixman's.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/glue/tv_painter.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"

namespace {

constexpr int32_t kW = 176, kH = 208, kLines = 200;

struct Page {
    std::string bytes;
    WBXMLDoc doc{};
    DrawList* list = nullptr;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kW * kH));
    hsGBitmap bitmap;
    NqCanvas canvas;
    TVPainter painter;
};
Page* g_page;

// A text line of the page: its rectangle and its glyph mask (a8, 255 where the glyphs cover).
struct Line {
    int32_t x, y, w, h;
    pixman_image_t* mask;
};
struct Peer {
    std::vector<Line> lines;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kW * kH));
    pixman_image_t* dst = nullptr;
    pixman_image_t* black = nullptr;
};
Peer* g_peer;
double g_pixman_ns;

std::string page_markup() {
    std::string s = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
    for (int i = 0; i < kLines; i++) {
        const std::string words = "Line " + std::to_string(i) + " of the scrolled page";
        s += i % 10 == 0 ? "<p><a href=\"#l" + std::to_string(i) + "\">" + words + "</a></p>"
                         : "<p>" + words + "</p>";
    }
    return s + "</body></html>";
}

// The view's white (the page view fills it before the list paints), then the list.
void paint_page() {
    std::fill(g_page->pixels.begin(), g_page->pixels.end(), uint16_t(0xFFFF));
    DrawListPaint(g_page->list, -1, -1, nullptr, 0);
}

// One frame: the down key moves the focus or scrolls; at the page's end the view goes back to
// the top. Then the whole view is painted.
void scroll_frame() {
    DrawList* list = g_page->list;
    const int16_t before = list->scrollY;
    const int16_t focus = list->focus;
    BrowserEvent down{1, 0, 211};
    DrawListHandleEvent(list, &down, 0);
    if (list->scrollY == before && list->focus == focus) {
        list->scrollY = 0;
        list->focus = -1;
    }
    paint_page();
    benchmark::DoNotOptimize(g_page->pixels.data());
}

// The same frame in pixman: the view's white, the focused link's frames, the lines' masks.
void pixman_frame() {
    DrawList* list = g_page->list;
    pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_rectangle16_t all = {0, 0, kW, kH};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_peer->dst, &white, 1, &all);
    const int32_t top = list->scrollY;
    if (list->focus >= 0) {
        Drawable* f = DrawListLockItem(list, list->focus);
        if (f) {
            pixman_color_t focus = {0x8080, 0x8080, 0xFFFF, 0xFFFF};
            pixman_rectangle16_t r = {f->x, int16_t(f->y - top), uint16_t(f->width),
                                      uint16_t(f->height)};
            pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_peer->dst, &focus, 1, &r);
        }
        DrawListUnlockItem(list, list->focus);
    }
    for (const Line& l : g_peer->lines) {
        if (l.y + l.h <= top || l.y >= top + kH) continue;
        pixman_image_composite32(PIXMAN_OP_OVER, g_peer->black, l.mask, g_peer->dst, 0, 0, 0, 0,
                                 l.x, l.y - top, l.w, l.h);
    }
    benchmark::DoNotOptimize(g_peer->pixels.data());
}

// The glyph masks: the page painted band by band, each text line's pixels that are not white
// taken as its mask (painted without a focus: the focused link's frame is no part of them).
void make_masks() {
    DrawList* list = g_page->list;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        const int32_t n = d && d->type == kKindText ? TextRunLineCount(d) : 0;
        for (int32_t k = 0; k < n; k++) {
            int32_t x = 0, y = 0;
            char text[256];
            if (TextRunLineAt(d, k, &x, &y, text, sizeof text) < 0) continue;
            g_peer->lines.push_back({x, y, kW - x, d->lineCount > 1 ? d->height / d->lineCount : d->height, nullptr});
        }
        DrawListUnlockItem(list, i);
    }
    const int16_t focus = list->focus;
    list->focus = -1;
    for (Line& l : g_peer->lines) {
        list->scrollY = int16_t(l.y);
        paint_page();
        const uint16_t whitePixel = 0xFFFF;
        l.mask = pixman_image_create_bits(PIXMAN_a8, l.w, l.h, nullptr, 0);
        auto* a = reinterpret_cast<uint8_t*>(pixman_image_get_data(l.mask));
        const int32_t stride = pixman_image_get_stride(l.mask);
        for (int32_t y = 0; y < l.h && y < kH; y++)
            for (int32_t x = 0; x < l.w; x++)
                a[y * stride + x] = g_page->pixels[size_t(y * kW + l.x + x)] != whitePixel ? 255 : 0;
    }
    list->scrollY = 0;
    list->focus = focus;
}

void BM_PixmanPageFrames(benchmark::State& state) {
    g_pixman_ns = bench_mean_ns(state, pixman_frame);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_PageScrollFrames(benchmark::State& state) {
    double ns = bench_mean_ns(state, scroll_frame);
    if (g_pixman_ns > 0) state.counters["x_pixman"] = ns / g_pixman_ns;
    state.counters["frames_per_s"] = ns > 0 ? 1e9 / ns : 0;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PixmanPageFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageScrollFrames)->Unit(benchmark::kMicrosecond);

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    uidemo::harness_set_logging(false);
    // The engine's memory region and page budget, as the browser's start makes them.
    TVCreateEngineRegion();
    UIMemInit();
    g_page = new Page;
    std::string text = page_markup();
    NqMID* m = NqMidNew(int32_t(text.size()));
    memcpy(NqMidGetPtr(m), text.data(), text.size());
    if (CompileMarkup(0, m) == 0)
        g_page->bytes.assign(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
    NqMidUnref(m);
    if (!WmlDocOpen(&g_page->doc, reinterpret_cast<const uint8_t*>(g_page->bytes.data()),
                    int32_t(g_page->bytes.size())))
        return;
    g_page->list = DrawListNew(kW, kH);
    LayoutNode root{WBXMLGetRoot(&g_page->doc), 0, 0, 0};
    LayoutRequest r{};
    r.mode = 1;
    r.width = kW;
    LayoutDocument(g_page->list, &root, &g_page->doc, &r);
    for (int i = 0; i < 1000 && !ProgressiveDone(g_page->list); i++)
        ProgressiveLayout(g_page->list, nullptr);
    g_page->bitmap.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
    g_page->bitmap.SetPixels(g_page->pixels.data());
    g_page->canvas.setBitmap(&g_page->bitmap);
    g_page->painter.setCanvas(&g_page->canvas);
    TVDrawSetPageView(nullptr, &g_page->painter);
    DrawListSetPainter(TVDrawListPainter());
    g_peer = new Peer;
    g_peer->dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH,
                                           reinterpret_cast<uint32_t*>(g_peer->pixels.data()), kW * 2);
    pixman_color_t black = {0, 0, 0, 0xFFFF};
    g_peer->black = pixman_image_create_solid_fill(&black);
    make_masks();
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_ui_page_scroll [benchmark options]\n"
            "Scrolls a 200-line page with the down key, painting each frame whole through the\n"
            "layout's page painter into a 176 x 208 565 canvas, beside pixman drawing the same\n"
            "frames (white, the focused link's frames, each line's glyph mask rendered once);\n"
            "x_pixman is the page painter's time per frame over pixman's, frames_per_s its rate.\n"))
        return 0;
    return bench_in_kernel(argc, argv, boot, 600, [] {});
}
