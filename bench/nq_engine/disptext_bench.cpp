// 100 KB of mixed Latin text (paragraphs of about 2 KB: words, accented letters, punctuation,
// numbers) broken into lines of 170 pixels by the layout's display text breaker, beside
// libunibreak's set_linebreaks_utf8 with the same widths summed from a table and the lines
// filled greedily at its opportunities. Both measure with the same table (every byte's width
// by its value); "x_unibreak" is the breaker's time over the reference's (target: at most 3).
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <linebreak.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int16_t kLine = 170;
constexpr int64_t kBlock = 4;
const size_t kTextBytes = bench_scale<size_t>(100u << 10, 16u << 10);

std::vector<std::string>* g_paragraphs;
uint8_t g_width[256];
int64_t g_lines_ours, g_lines_ref;

// Widths from the table: a character by its first byte (continuation bytes add nothing).
void table_font(const char* text, int32_t length, const TextAttr*, int16_t* width, int16_t* ascent,
                int16_t* descent) {
    int32_t w = 0;
    for (int32_t i = 0; i < length; i++) w += g_width[uint8_t(text[i])];
    if (width) *width = int16_t(w > 32767 ? 32767 : w);
    if (ascent) *ascent = 9;
    if (descent) *descent = 3;
}

void make_text() {
    for (int i = 0; i < 256; i++) g_width[i] = (i & 0xC0) == 0x80 ? 0 : uint8_t(4 + i % 5);
    g_width[' '] = 3;
    const char* pieces[] = {"The quick brown fox ", "jumps over ", "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, ",
                            "na\xC3\xAFve fa\xC3\xA7" "ade; ", "(1234) ", "well-known ", "\xC3\x9c" "ber-gr\xC3\xB6\xC3\x9f" "e! ",
                            "stra\xC3\x9f" "e ", "\"quoted\" ", "end. "};
    g_paragraphs = new std::vector<std::string>;
    uint64_t s = 88172645463325252ull;
    size_t total = 0;
    while (total < kTextBytes) {
        std::string p;
        while (p.size() < 2000) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            p += pieces[s % 10];
        }
        total += p.size();
        g_paragraphs->push_back(p);
    }
    init_linebreak();
}

void ours() {
    TextAttr style{};
    DispTextFrame f{};
    f.width = kLine;
    f.style = &style;
    f.trim = 1;
    int64_t lines = 0;
    for (const std::string& p : *g_paragraphs) {
        DispText dt;
        DispTextInit(&dt, p.c_str());
        int16_t x = 0, y = 0;
        DispTextBreakLines(&dt, &f, &x, &y, nullptr, nullptr);
        lines += dt.m_numBreaks;
        DispTextFree(&dt);
    }
    g_lines_ours = lines;
    benchmark::DoNotOptimize(lines);
}

// The reference: libunibreak's opportunities, the table's widths, lines filled greedily.
void reference() {
    int64_t lines = 0;
    std::vector<char> brks;
    for (const std::string& p : *g_paragraphs) {
        brks.resize(p.size());
        set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(p.data()), p.size(), "en", brks.data());
        int32_t w = 0, last = -1, widthAtLast = 0;
        for (size_t i = 0; i < p.size(); i++) {
            w += g_width[uint8_t(p[i])];
            if (w > kLine) {
                lines++;
                w = last >= 0 ? w - widthAtLast : g_width[uint8_t(p[i])];
                last = -1;
            }
            if (brks[i] == LINEBREAK_ALLOWBREAK || brks[i] == LINEBREAK_MUSTBREAK) {
                last = int32_t(i);
                widthAtLast = w;
            }
        }
        lines++;
    }
    g_lines_ref = lines;
    benchmark::DoNotOptimize(lines);
}

double interleaved_mean_ns(benchmark::State& state, void (*step)(), void (*other)(), double* otherNs) {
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
            for (int64_t i = 0; i < kBlock; i++) other();
            otherSpent += double(bench_now_ns()) - o0;
            m += kBlock;
        }
    }
    *otherNs = m > 0 ? otherSpent / double(m) : 0;
    return n > 0 ? spent / double(n) : 0;
}

void BM_UnibreakLines(benchmark::State& state) {
    double ours_ns;
    interleaved_mean_ns(state, reference, ours, &ours_ns);
    state.counters["lines"] = double(g_lines_ref);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
void BM_DispTextLines(benchmark::State& state) {
    double ref_ns;
    double ns = interleaved_mean_ns(state, ours, reference, &ref_ns);
    if (ref_ns > 0) state.counters["x_unibreak"] = ns / ref_ns;
    state.counters["lines"] = double(g_lines_ours);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(BM_UnibreakLines)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DispTextLines)->Unit(benchmark::kMillisecond)->UseManualTime();

void boot() {
    bench_suite_boot();
    make_text();
    DispTextSetMeasure(table_font);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_disptext [benchmark options]\n"
                   "100 KB of mixed Latin text broken into lines of 170 pixels by the display\n"
                   "text breaker beside libunibreak with the same widths from a table;\n"
                   "x_unibreak is the breaker's time over the reference's (target <= 3).\n"))
        return 0;
    return bench_in_kernel(argc, argv, boot);
}
