// A page of one bordered 20 x 10 table laid out per frame (the layout engine's grid: grid,
// column widths from every cell's measured text, rows, frames) beside pixman filling the same
// cell boxes, frame by frame, into a 176-pixel-wide 565 buffer; "x_pixman" is the layout's time
// per frame over pixman's, the two measured in alternating blocks of one run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kRows = 20, kCols = 10, kWidth = 176;
constexpr int64_t kBlock = 16;

std::string* g_page;
std::vector<pixman_rectangle16_t>* g_cells;
pixman_image_t* g_dst;
std::vector<uint16_t>* g_pixels;

std::string page_markup() {
    std::string s = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><table border=\"1\">";
    for (int r = 0; r < kRows; r++) {
        s += "<tr>";
        // One digit a cell: ten columns of numbers up to 199 would not fit the screen's width,
        // and a table too wide for it is laid out as plain lines.
        for (int c = 0; c < kCols; c++)
            s += "<td>" + std::to_string((r * kCols + c) % 10) + "</td>";
        s += "</tr>";
    }
    return s + "</table></body></html>";
}

// One frame of the layout; with cells, the boxes of the cells' frames.
void layout_frame(std::vector<pixman_rectangle16_t>* cells = nullptr) {
    WBXMLDoc doc{};
    if (!WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(g_page->data()),
                    int32_t(g_page->size())))
        return;
    DrawList* list = DrawListNew(kWidth, 208);
    LayoutNode root{WBXMLGetRoot(&doc), 0, 0, 0};
    LayoutRequest r{};
    r.mode = 1;
    r.width = kWidth;
    LayoutDocument(list, &root, &doc, &r);
    for (int32_t i = 0; cells && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->type == 4 && i > 0)
            cells->push_back({d->x, d->y, uint16_t(d->width), uint16_t(d->height)});
    }
    benchmark::DoNotOptimize(list->count);
    DrawListFree(list);
}

void pixman_frame() {
    pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_color_t frame = {0x8080, 0x8080, 0x8080, 0xFFFF};
    pixman_rectangle16_t all = {0, 0, kWidth, uint16_t(g_pixels->size() / kWidth)};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &white, 1, &all);
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, g_dst, &frame, int(g_cells->size()),
                                 g_cells->data());
    benchmark::DoNotOptimize(g_pixels->data());
}

double interleaved_mean_ns(benchmark::State& state, void (*step)(), void (*other)(),
                           double* otherNs) {
    double spent = 0, otherSpent = 0;
    int64_t n = 0, m = 0;
    for (auto _ : state) {
        double t0 = double(bench_now_ns());
        step();
        double t = double(bench_now_ns()) - t0;
        spent += t;
        state.SetIterationTime(t * 1e-9);
        if (++n % kBlock == 0) {
            double o0 = double(bench_now_ns());
            for (int64_t i = 0; i < kBlock; i++)
                other();
            otherSpent += double(bench_now_ns()) - o0;
            m += kBlock;
        }
    }
    *otherNs = m > 0 ? otherSpent / double(m) : 0;
    return n > 0 ? spent / double(n) : 0;
}

void layout_step() {
    layout_frame();
}

void BM_PixmanTableCells(benchmark::State& state) {
    double layout_ns;
    interleaved_mean_ns(state, pixman_frame, layout_step, &layout_ns);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_TableLayoutFrame(benchmark::State& state) {
    double pixman_ns;
    double ns = interleaved_mean_ns(state, layout_step, pixman_frame, &pixman_ns);
    if (pixman_ns > 0) state.counters["x_pixman"] = ns / pixman_ns;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PixmanTableCells)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_TableLayoutFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();

void boot() {
    bench_suite_boot();
    // The engine's memory region and the page budget it gives, as the browser's start makes
    // them: without a budget the table is refused and its cells flow as plain lines.
    TVCreateEngineRegion();
    UIMemInit();
    std::string text = page_markup();
    NqMID* m = NqMidNew(int32_t(text.size()));
    memcpy(NqMidGetPtr(m), text.data(), text.size());
    g_page = new std::string;
    if (CompileMarkup(0, m) == 0)
        g_page->assign(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
    NqMidUnref(m);
    g_cells = new std::vector<pixman_rectangle16_t>;
    layout_frame(g_cells);
    int32_t height = 1;
    for (const auto& c : *g_cells)
        if (c.y + c.height > height) height = c.y + c.height;
    g_pixels = new std::vector<uint16_t>(size_t(kWidth) * size_t(height));
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, height,
                                     reinterpret_cast<uint32_t*>(g_pixels->data()), kWidth * 2);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_nq_table [benchmark options]\n"
            "A page of one bordered 20 x 10 table laid out per frame beside pixman filling\n"
            "the same cell boxes into a 565 buffer; x_pixman is the layout's time per frame\n"
            "over pixman's.\n"))
        return 0;
    return bench_in_kernel(argc, argv, boot);
}
