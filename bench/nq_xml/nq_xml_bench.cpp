// The suite's XML reader beside libexpat on the same 200 KB view document, both with empty
// handlers, in one run on the simulated handset. The suite's time is reported as a ratio to
// expat's ("x_expat").
#include <benchmark/benchmark.h>

#include "bench_suite.h"
#include "bench_support.h"
#include <expat.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/framework/common/xml/nq_xml_parser.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "bench_kernel.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

std::string g_doc;
double g_expat_ns;

// A view of list rows: elements with attributes, texts with references, comments.
void make_document() {
    g_doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE view [<!ENTITY app \"Messages\">]>\n<view id=\"inbox\" skin=\"res:1200\">\n";
    int i = 0;
    while (g_doc.size() < 200 * 1024) {
        char row[512];
        std::snprintf(row, sizeof row,
                      "  <!-- row %d -->\n  <row id=\"r%d\" height=\"18\" color=\"#20%04x\" "
                      "font=\"$(smallFont)\">\n    <icon src=\"res:%d\" align='left'/>\n"
                      "    <label style=\"title\">&app; item %d &amp; more &#x2014; caf\xC3\xA9</label>\n"
                      "    <softkey cmd=\"open\" label=\"[res:1201]\"/>\n  </row>\n",
                      i, i, i & 0xFFFF, 2000 + i, i);
        g_doc += row;
        i++;
    }
    g_doc += "</view>\n";
}

void XMLCALL on_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL on_end(void*, const XML_Char*) {}
void XMLCALL on_text(void*, const XML_Char*, int) {}

bool run_expat() {
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    bool ok = XML_Parse(p, g_doc.data(), int(g_doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok;
}

bool run_suite() {
    NqXMLParser p;
    return p.parse(g_doc.data(), int32_t(g_doc.size()));
}

template <typename F> void timed(benchmark::State& state, bool peer, F body) {
    double spent = 0;
    for (auto _ : state) {
        double t0 = bench_now_ns();
        if (!body()) state.SkipWithError("the document was refused");
        spent += bench_now_ns() - t0;
    }
    double per_run = spent / double(state.iterations());
    if (peer)
        g_expat_ns = per_run;
    else if (g_expat_ns > 0)
        state.counters["x_expat"] = per_run / g_expat_ns;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_doc.size()));
}

void BM_ExpatParse(benchmark::State& s) {
    timed(s, true, run_expat);
}
void BM_SuiteParse(benchmark::State& s) {
    timed(s, false, run_suite);
}
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuiteParse)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_xml [benchmark options]\n"
                   "Parses a 200 KB view document with the browser suite's XML reader and\n"
                   "with libexpat, both with empty handlers; x_expat is the suite's time\n"
                   "over expat's.\n"))
        return 0;
    make_document();
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
