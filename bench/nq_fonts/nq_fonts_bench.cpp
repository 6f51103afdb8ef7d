// First-time glyph rendering on the simulated handset: a device font of a new height renders
// 188 characters of DejaVu Sans as one-bit glyphs and hands their bitmaps over, beside FreeType
// driven directly in C on the same face (a new size, each glyph loaded as a one-bit bitmap and
// copied). The face stays open in both; its bytes are in memory for both ("x_freetype" is the
// ratio).
#include <benchmark/benchmark.h>

#include "bench_report.h"
#include "bench_suite.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "native/com/veltra/grl/freetype/ft_shared.h"
#include FT_MODULE_H
#include "ruda/klvn/devlayer/dev_fonts.h"
#include "ruda/port/mem/heap.h"

namespace {

std::string g_face_bytes;
FT_Library g_peer_library;
FT_Face g_peer_face;
DevFont* g_holder; // keeps the device face open
double g_peer_ns;
int32_t g_height = 11;
uint8_t g_bitmap[4096];

std::vector<uint16_t> characters() {
    std::vector<uint16_t> out;
    for (uint16_t c = 0x21; c < 0x7F; c++)
        out.push_back(c);
    for (uint16_t c = 0xA1; c <= 0xFF; c++)
        out.push_back(c);
    return out;
}
const std::vector<uint16_t> kChars = characters();

void close_memory(FT_Stream stream) {
    efree(stream);
}

// The flash stream replaced by one over the face's bytes.
FT_Stream open_memory(const char*) {
    auto* s = static_cast<FT_Stream>(emallocz(sizeof(FT_StreamRec)));
    s->base = reinterpret_cast<unsigned char*>(g_face_bytes.data());
    s->size = (unsigned long)g_face_bytes.size();
    s->close = close_memory;
    return s;
}

// Heights cycle through 11 to 40 pixels, so every run's sizes are new.
int32_t next_height() {
    g_height = g_height >= 40 ? 11 : g_height + 1;
    return g_height;
}

double device_job() {
    DevFontSpec s{};
    s.faceSlot = 1;
    s.m00 = s.m11 = next_height() << 16;
    DevFont* font = DevFontCreate(&s, nullptr);
    double sum = 0;
    for (uint16_t c : kChars) {
        DevGlyph g{};
        g.charCode = c;
        if (!DevFontGetGlyph(font, &g)) continue;
        if (size_t(g.rows) * g.rowBytes <= sizeof g_bitmap)
            DevFontTakeGlyphBitmap(font, &g, g_bitmap);
        sum += g_bitmap[0] + g.advanceX;
    }
    DevFontRelease(font);
    return sum;
}

double freetype_job() {
    FT_Size size = nullptr;
    FT_New_Size(g_peer_face, &size);
    FT_Activate_Size(size);
    FT_Set_Char_Size(g_peer_face, 0, next_height() * 64, 72, 72);
    double sum = 0;
    for (uint16_t c : kChars) {
        if (FT_Load_Char(g_peer_face, c, FT_LOAD_RENDER | FT_LOAD_MONOCHROME)) continue;
        const FT_Bitmap& b = g_peer_face->glyph->bitmap;
        uint32_t row = (b.width + 7) / 8;
        if (row * b.rows <= sizeof g_bitmap)
            for (uint32_t r = 0; r < b.rows; r++)
                std::memcpy(g_bitmap + r * row, b.buffer + int32_t(r) * b.pitch, row);
        sum += g_bitmap[0] + g_peer_face->glyph->advance.x;
    }
    FT_Done_Size(size);
    return sum;
}

void set_up() {
    if (g_peer_face) return;
    ft_stream_openers.path = open_memory;
    FT_New_Library(ft_memory_new(), &g_peer_library);
    FT_Add_Default_Modules(g_peer_library);
    FT_New_Memory_Face(g_peer_library, reinterpret_cast<const FT_Byte*>(g_face_bytes.data()),
                       FT_Long(g_face_bytes.size()), 0, &g_peer_face);
    FT_Select_Charmap(g_peer_face, FT_ENCODING_UNICODE);
    DevFontSpec s{};
    s.faceSlot = 1;
    s.m00 = s.m11 = 60 << 16;
    g_holder = DevFontCreate(&s, nullptr);
}

void BM_FreeTypeFirstGlyphs(benchmark::State& state) {
    set_up();
    g_peer_ns = bench_mean_ns(state, [] { benchmark::DoNotOptimize(freetype_job()); });
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kChars.size()));
}

void BM_DeviceFontFirstGlyphs(benchmark::State& state) {
    set_up();
    double per_run = bench_mean_ns(state, [] { benchmark::DoNotOptimize(device_job()); });
    if (g_peer_ns > 0) state.counters["x_freetype"] = per_run / g_peer_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kChars.size()));
}
BENCHMARK(BM_FreeTypeFirstGlyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceFontFirstGlyphs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_fonts [benchmark options]\n"
                   "Renders 188 characters of DejaVu Sans as one-bit glyphs for the first time\n"
                   "at a new height (11 to 40 px) through the device fonts, and through FreeType\n"
                   "driven directly on the same face; x_freetype is the device fonts' time over\n"
                   "FreeType's.\n"))
        return 0;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    g_face_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_face_bytes.empty()) {
        std::fprintf(stderr, "bench_nq_fonts: DejaVuSans.ttf not found\n");
        return 1;
    }
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
