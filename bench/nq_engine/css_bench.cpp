// A 20 KB style sheet parsed into a page's style and 10,000 property lookups on the page's
// elements, beside python3-tinycss2 parsing the same sheet (its rules and their declaration
// lists) in a run made before the kernel starts. x_tinycss2 is the engine's time over
// tinycss2's (target: at most 0.5).
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "browser/engine/css/css.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

const int32_t kLookups = bench_scale(10000, 1000);
std::string g_sheet;
double g_peer_s; // tinycss2's seconds for the sheet, 0 when it could not run

void make_sheet() {
    char rule[256];
    for (int32_t i = 0; g_sheet.size() < 20000; i++) {
        std::snprintf(rule, sizeof rule,
                      "/* rule %d */\ndiv.c%d > p, #i%d span { color: #%06x; margin: %dpx 2px; "
                      "border: 1px solid red; font: italic 700 12px/14px Arial }\n",
                      i, i % 40, i, unsigned(i * 2654435761u) & 0xFFFFFF, i % 9);
        g_sheet += rule;
    }
}

bool run_peer() {
    char path[] = "/tmp/bench_css_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    bool ok = write(fd, g_sheet.data(), g_sheet.size()) == ssize_t(g_sheet.size());
    close(fd);
    char command[512];
    std::snprintf(command, sizeof command,
                  "/usr/bin/python3 -c 'import sys, time, tinycss2\n"
                  "text = open(sys.argv[1]).read()\n"
                  "t = time.perf_counter()\n"
                  "for r in tinycss2.parse_stylesheet(text, True, True):\n"
                  "    tinycss2.parse_declaration_list(r.content, True, True)\n"
                  "print(time.perf_counter() - t)' %s 2>/dev/null",
                  path);
    FILE* p = ok ? popen(command, "r") : nullptr;
    ok = p && std::fscanf(p, "%lf", &g_peer_s) == 1;
    if (p) pclose(p);
    unlink(path);
    return ok;
}

std::string compiled_page() {
    std::string body;
    for (int32_t i = 0; i < 40; i++)
        body += "<div class=\"c" + std::to_string(i) + "\"><p id=\"i" + std::to_string(i) +
                "\">text <span>more</span></p></div>";
    std::string text = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>b</title></head><body>" +
                       body + "</body></html>";
    NqMID* m = NqMidNew(int32_t(text.size()));
    std::memcpy(NqMidGetPtr(m), text.data(), text.size());
    std::string out;
    if (CompileMarkup(0, m) == 0)
        out.assign(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
    NqMidUnref(m);
    return out;
}

void BM_Tinycss2Parse(benchmark::State& state) {
    if (g_peer_s <= 0) {
        state.SkipWithError("python3-tinycss2 is missing (./handset setup)");
        return;
    }
    for (auto _ : state) state.SetIterationTime(g_peer_s);
}
BENCHMARK(BM_Tinycss2Parse)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CssParseAndLookups(benchmark::State& state) {
    std::string bytes = compiled_page();
    WBXMLDoc doc;
    if (bytes.empty() || !WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()))) {
        state.SkipWithError("the page does not compile");
        return;
    }
    // The elements with their ancestors, nearest last.
    struct Element {
        int32_t desc;
        int32_t ancestors[8];
        int32_t count;
    };
    static Element elements[512];
    int32_t n = 0;
    int32_t path[8];
    int32_t depth = 0;
    for (WBXMLDesc e = WBXMLGetRoot(&doc); WBXMLDescIsNode(e) && n < 512;) {
        if (WBXMLDescKind(e) == kWBXMLElement) {
            elements[n].desc = e;
            elements[n].count = depth;
            std::memcpy(elements[n].ancestors, path, sizeof path);
            n++;
            if (WBXMLDescHasContent(e) && depth < 8) {
                path[depth++] = e;
                e = WBXMLFirstChild(&doc, e);
                continue;
            }
        }
        WBXMLDesc next = WBXMLNextSibling(&doc, e);
        while (!WBXMLDescIsNode(next) && depth > 0) next = WBXMLNextSibling(&doc, path[--depth]);
        e = next;
    }
    static const int32_t kAsked[] = {kCssColor, kCssMarginTop, kCssBorderLeftWidth, kCssFontSize, kCssWidth};
    double total = 0;
    int64_t found = 0;
    uint64_t parseNs = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        uint32_t style = CssStyleNew(&doc);
        CssParseSheet(&doc, style, g_sheet.data(), int32_t(g_sheet.size()), 0);
        parseNs += bench_now_ns() - t0;
        // As layout asks: the properties of one element, then the next element's, each value
        // copied into the asker's buffer.
        char value[256];
        for (int32_t i = 0; i < kLookups; i++) {
            const Element& el = elements[(i / 5) % n];
            found += CssElementPropertyText(&doc, el.desc, style, el.ancestors, el.count, kAsked[i % 5],
                                            value, sizeof value);
        }
        CssStyleRelease(style);
        double spent = double(bench_now_ns() - t0) / 1e9;
        state.SetIterationTime(spent);
        total += spent;
    }
    double per = total / double(state.iterations());
    if (g_peer_s > 0) state.counters["x_tinycss2"] = per / g_peer_s;
    benchmark::DoNotOptimize(found);
    state.counters["parse_ms"] = double(parseNs) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_CssParseAndLookups)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_css [benchmark options]\n"
                   "A 20 KB style sheet parsed into a page's style and 10,000 property lookups,\n"
                   "beside python3-tinycss2 parsing the same sheet; x_tinycss2 is the engine's\n"
                   "time over tinycss2's (target: at most 0.5).\n"))
        return 0;
    make_sheet();
    run_peer();
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
