// 10 KB of text with 200 emoticons, converted to the built-in set's code points and drawn in
// 176-pixel lines into a 565 bitmap through the toolkit's canvas (the emoticons as pictures by
// the draw helper), beside FreeType rendering every glyph of the same text without the
// emoticons (each glyph loaded and rendered, as a plain renderer without a cache does);
// x_freetype is the toolkit's time over FreeType's, the two in one run. The toolkit drawing the
// plain text in the same lines is timed beside them.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_support.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/emoticon/NqEmotDrawHelper.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr int kEmoticons = 200;
constexpr size_t kBytes = 10 * 1024;
constexpr int32_t kLineBytes = 40;

std::string* g_text;  // with emoticons
std::string* g_plain; // the same without them
FT_Library g_lib;
FT_Face g_face;
double g_freetype_ns;

void make_texts() {
    static const char* const kFaces[] = {":-)", ":-(", ";-)", ":-D", ":-P", ":-O"};
    static const char* const kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "a",
                                         "lazy", "dog", "and", "runs", "away"};
    g_text = new std::string;
    g_plain = new std::string;
    size_t every = kBytes / kEmoticons;
    int faces = 0, word = 0;
    while (g_text->size() < kBytes) {
        if (faces < kEmoticons && g_text->size() >= size_t(faces) * every) {
            g_text->append(kFaces[faces % 6]).append(" ");
            faces++;
            continue;
        }
        std::string w = std::string(kWords[word++ % 12]) + " ";
        g_text->append(w);
        g_plain->append(w);
    }
}

void BM_FreeTypeText(benchmark::State& state) {
    double spent = 0;
    int64_t ink = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        ink = 0;
        for (char c : *g_plain)
            if (!FT_Load_Char(g_face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER | FT_LOAD_NO_HINTING))
                ink += g_face->glyph->bitmap.rows;
        benchmark::DoNotOptimize(ink);
        spent += double(bench_now_ns() - t0);
    }
    g_freetype_ns = spent / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_plain->size()));
}

void BM_EmoticonText(benchmark::State& state) {
    NqBitmap bitmap;
    bitmap.setConfig(NqBitmap::kRGB16Config, 176, 208);
    bitmap.allocPixels(kNqMemSeverityFatal);
    NqCanvas canvas(&bitmap);
    NqEmotMgr* set = NqEmotMgr::GetCurrent();
    NqEmotDrawHelper* helper = new NqEmotDrawHelper;
    NqPaint paint;
    paint.setTextSize(12 << 16);
    paint.setAttachment(helper);
    double spent = 0;
    int32_t drawn = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        NqString converted;
        set->textToCodePoints(g_text->data(), int32_t(g_text->size()), &converted);
        const char* t = converted.text();
        int32_t n = converted.length(), y = 12;
        for (int32_t at = 0; at < n;) {
            int32_t end = at + kLineBytes < n ? at + kLineBytes : n;
            while (end < n && t[end] != ' ') end++; // whole words, whole characters
            canvas.drawText(t + at, end - at, 0, y << 16, paint);
            y = y >= 196 ? 12 : y + 14;
            at = end + 1;
        }
        drawn = helper->countHandlers();
        spent += double(bench_now_ns() - t0);
    }
    paint.setAttachment(nullptr);
    helper->Release();
    set->Release();
    bitmap.freePixels();
    if (drawn == 0) {
        state.SkipWithError("no emoticon was drawn");
        return;
    }
    if (g_freetype_ns > 0)
        state.counters["x_freetype"] = spent / double(state.iterations()) / g_freetype_ns;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_text->size()));
}

// The toolkit's canvas drawing the text without emoticons in the same lines: how much of the
// ratio is the text drawing itself.
void BM_ToolkitPlainText(benchmark::State& state) {
    NqBitmap bitmap;
    bitmap.setConfig(NqBitmap::kRGB16Config, 176, 208);
    bitmap.allocPixels(kNqMemSeverityFatal);
    NqCanvas canvas(&bitmap);
    NqPaint paint;
    paint.setTextSize(12 << 16);
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        const char* t = g_plain->data();
        int32_t n = int32_t(g_plain->size()), y = 12;
        for (int32_t at = 0; at < n;) {
            int32_t end = at + kLineBytes < n ? at + kLineBytes : n;
            while (end < n && t[end] != ' ') end++;
            canvas.drawText(t + at, end - at, 0, y << 16, paint);
            y = y >= 196 ? 12 : y + 14;
            at = end + 1;
        }
        spent += double(bench_now_ns() - t0);
    }
    bitmap.freePixels();
    if (g_freetype_ns > 0)
        state.counters["x_freetype"] = spent / double(state.iterations()) / g_freetype_ns;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_plain->size()));
}

BENCHMARK(BM_FreeTypeText);
BENCHMARK(BM_ToolkitPlainText);
BENCHMARK(BM_EmoticonText);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_emoticon [benchmark options]\n"
                   "10 KB of text with 200 emoticons converted to code points and drawn in lines\n"
                   "with the emoticons as pictures, beside FreeType rendering every glyph of the\n"
                   "same text without them; x_freetype is the toolkit's time over FreeType's.\n"))
        return 0;
    make_texts();
    if (FT_Init_FreeType(&g_lib) ||
        FT_New_Face(g_lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &g_face)) {
        fprintf(stderr, "bench_ui_emoticon: cannot open the face\n");
        return 1;
    }
    FT_Set_Pixel_Sizes(g_face, 0, 12);
    return bench_in_kernel(
        argc, argv,
        [] {
            kt::boot();
            NqInitObject::InitToLevel(1001);
            NqExceptions_Init();
            NqMemoryManager_Init();
            NqUnicodeImage::ResetRegistry();
            NqEmotMgr::Start();
        },
        600, [] {});
}
