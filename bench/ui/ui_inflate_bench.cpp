// View inflation of a 200-element layout (a view with a stack layout over 99 child views, each
// with a colour adorner) into views, layouts and adorners, in one run on the simulated handset,
// beside libxml2 reading the same text into its tree (xmlReadMemory) and making one allocation
// per element as a builder of objects would; "x_libxml2" is the inflation's time over
// libxml2's.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/NqViewInflate.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"

namespace {

std::string* g_text;
double g_libxml_ns;
int32_t g_elements;

void make_layout() {
    g_text = new std::string("<view id='root' width='176' height='208'><stack-layout spacer='0'/>");
    for (int32_t i = 0; i < 99; i++)
        *g_text += "<view id='v" + std::to_string(i) +
                   "' height='2'><color-adorner bg-color='#ff00ff00'/></view>";
    *g_text += "</view>";
    g_elements = 2 + 99 * 2;
}

// libxml2's tree, then one object a element.
void count_and_allocate(xmlNode* n, std::vector<void*>* made) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        made->push_back(malloc(64));
        count_and_allocate(n->children, made);
    }
}

void libxml_read() {
    xmlDoc* doc = xmlReadMemory(g_text->data(), int(g_text->size()), "layout.xml", nullptr,
                                XML_PARSE_NONET);
    std::vector<void*> made;
    made.reserve(size_t(g_elements));
    if (doc) count_and_allocate(xmlDocGetRootElement(doc), &made);
    for (void* p : made)
        free(p);
    xmlFreeDoc(doc);
    benchmark::DoNotOptimize(made.size());
}

NqViewInflate* g_inflater;

void inflate_layout() {
    NqView* v = g_inflater->inflateText(g_text->data(), int32_t(g_text->size()));
    if (v) v->Release();
    benchmark::DoNotOptimize(v);
}

void BM_Libxml2ReadAndAllocate(benchmark::State& state) {
    g_libxml_ns = bench_mean_ns(state, libxml_read);
    state.SetItemsProcessed(int64_t(state.iterations()) * g_elements);
}
void BM_InflateLayout(benchmark::State& state) {
    double ns = bench_mean_ns(state, inflate_layout);
    if (g_libxml_ns > 0) state.counters["x_libxml2"] = ns / g_libxml_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * g_elements);
}
BENCHMARK(BM_Libxml2ReadAndAllocate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateLayout)->Unit(benchmark::kMicrosecond);

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    uidemo::harness_set_logging(false);
    g_inflater = new NqViewInflate;
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_inflate [benchmark options]\n"
                   "Inflates a 200-element layout (a view, its stack layout, 99 child views with\n"
                   "colour adorners) into views, and reads the same text with libxml2's\n"
                   "xmlReadMemory plus one allocation per element; x_libxml2 is the\n"
                   "inflation's time over libxml2's.\n"))
        return 0;
    xmlInitParser();
    make_layout();
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    xmlCleanupParser();
    return code;
}
