// Compiled WML decks: opening and walking them with the engine's reader (WmlDocOpen, then
// every element, attribute value and text in document order) beside libwbxml's own parser
// building its tree of the same bytes (wbxml_tree_from_wbxml, then wbxml_tree_destroy), and
// compiling their sources with the engine's markup compiler (CompileMarkup) beside libwbxml's
// (wbxml_conv_xml2wbxml_run). The corpus is a set of decks (1, 3, 10 and 60 cards, the last
// about 30 KB compiled). x_libwbxml is the engine's time over libwbxml's in each pair.
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_support.h"

#include <wbxml/wbxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/threads/kernel_fixture.h"

// libwbxml's tree parser; its header is not among the installed ones.
struct WBXMLTree_s;
extern "C" WBXMLError wbxml_tree_from_wbxml(WB_UTINY* wbxml, WB_ULONG wbxml_len,
                                            WBXMLLanguage lang, WBXMLCharsetMIBEnum charset,
                                            WBXMLTree_s** tree);
extern "C" void wbxml_tree_destroy(WBXMLTree_s* tree);

namespace {

std::string deck(int cards) {
    std::string s = "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
                    "\"http://www.wapforum.org/DTD/wml13.dtd\">\n<wml><head><meta http-equiv=\"Cache-Control\" "
                    "content=\"max-age=0\"/></head><template><do type=\"prev\" label=\"Back\"><prev/></do>"
                    "</template>";
    char buf[512];
    for (int i = 0; i < cards; i++) {
        snprintf(buf, sizeof buf,
                 "<card id=\"c%d\" title=\"Card %d &amp; more\"><p align=\"center\">Text of card %d "
                 "with <b>bold</b> and &#169; <a href=\"http://www.example.com/p/%d\">link</a>"
                 "<select name=\"s%d\">",
                 i, i, i, i, i);
        s += buf;
        for (int j = 0; j < 5; j++) {
            snprintf(buf, sizeof buf, "<option value=\"v%d\" onpick=\"#c%d\">Option %d</option>", j,
                     (i + j) % cards, j);
            s += buf;
        }
        s += "</select><input name=\"n\" type=\"password\" maxlength=\"10\"/></p>"
             "<do type=\"accept\" label=\"OK\"><go href=\"https://www.example.org/\" method=\"post\">"
             "<postfield name=\"p\" value=\"x\"/></go></do></card>";
    }
    return s + "</wml>\n";
}

struct Doc {
    WB_UTINY* bytes;
    WB_ULONG length;
};

const std::vector<std::string>& sources() {
    static std::vector<std::string> texts;
    if (texts.empty())
        for (int cards : {1, 3, 10, 60})
            texts.push_back(deck(cards));
    return texts;
}

const std::vector<Doc>& corpus() {
    static std::vector<Doc> docs;
    if (!docs.empty()) return docs;
    for (const std::string& source : sources()) {
        std::string xml = source;
        for (bool table : {true, false}) {
            WBXMLConvXML2WBXML* conv = nullptr;
            if (wbxml_conv_xml2wbxml_create(&conv) != WBXML_OK) continue;
            if (!table) wbxml_conv_xml2wbxml_disable_string_table(conv);
            Doc d{nullptr, 0};
            if (wbxml_conv_xml2wbxml_run(conv, reinterpret_cast<WB_UTINY*>(xml.data()), static_cast<WB_ULONG>(xml.size()),
                                         &d.bytes, &d.length) == WBXML_OK && d.length < 65535)
                docs.push_back(d);
            wbxml_conv_xml2wbxml_destroy(conv);
        }
    }
    return docs;
}

// Every element's name and attribute values, every text, in document order.
size_t walk(const Doc& d) {
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, d.bytes, int32_t(d.length))) return 0;
    size_t seen = 0;
    char value[1024];
    WBXMLDesc n = WBXMLGetRoot(&doc);
    for (;;) {
        if (WBXMLDescKind(n) == kWBXMLElement) {
            seen += WBXMLTagName(&doc, n) != nullptr;
            for (WBXMLDesc a = WBXMLFirstAttribute(&doc, n); WBXMLDescKind(a) == kWBXMLAttribute;
                 a = WBXMLNextAttribute(&doc, a))
                seen += size_t(WBXMLGetAttributeValue(&doc, a, value, sizeof value));
        } else if (WBXMLDescKind(n) == kWBXMLContent) {
            uint16_t length = 0;
            WBXMLGetString(&doc, n, &length);
            seen += length;
        } else if (WBXMLDescOffset(n) + 1u >= doc.length) {
            break;
        }
        n = WBXMLNextNode(&doc, n);
    }
    return seen;
}

double g_peer_ns;
int32_t rounds() {
    return bench_scale(200, 2);
}

void BM_LibwbxmlTree(benchmark::State& state) {
    const auto& docs = corpus();
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        for (int32_t r = 0; r < rounds(); r++)
            for (const Doc& d : docs) {
                WBXMLTree_s* tree = nullptr;
                if (wbxml_tree_from_wbxml(d.bytes, d.length, WBXML_LANG_UNKNOWN, WBXML_CHARSET_UNKNOWN,
                                          &tree) == WBXML_OK)
                    wbxml_tree_destroy(tree);
                benchmark::DoNotOptimize(tree);
            }
        spent += double(bench_now_ns() - t0);
    }
    g_peer_ns = spent / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * rounds() * int64_t(docs.size()));
}

void BM_WbxmlWalk(benchmark::State& state) {
    const auto& docs = corpus();
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        for (int32_t r = 0; r < rounds(); r++)
            for (const Doc& d : docs)
                benchmark::DoNotOptimize(walk(d));
        spent += double(bench_now_ns() - t0);
    }
    double per = spent / double(state.iterations());
    if (g_peer_ns > 0) state.counters["x_libwbxml"] = per / g_peer_ns;
    state.SetItemsProcessed(state.iterations() * rounds() * int64_t(docs.size()));
}

double g_compile_peer_ns;

void BM_LibwbxmlCompile(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        for (int32_t r = 0; r < rounds(); r++)
            for (const std::string& s : sources()) {
                WBXMLConvXML2WBXML* conv = nullptr;
                wbxml_conv_xml2wbxml_create(&conv);
                WB_UTINY* out = nullptr;
                WB_ULONG n = 0;
                std::string xml = s;
                wbxml_conv_xml2wbxml_run(conv, reinterpret_cast<WB_UTINY*>(xml.data()),
                                         static_cast<WB_ULONG>(xml.size()), &out, &n);
                free(out);
                wbxml_conv_xml2wbxml_destroy(conv);
            }
        spent += double(bench_now_ns() - t0);
    }
    g_compile_peer_ns = spent / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * rounds() * int64_t(sources().size()));
}

void BM_CompileMarkup(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        for (int32_t r = 0; r < rounds(); r++)
            for (const std::string& s : sources()) {
                NqMID* m = NqMidNew(int32_t(s.size()));
                memcpy(NqMidGetPtr(m), s.data(), s.size());
                benchmark::DoNotOptimize(CompileMarkup(0, m));
                NqMidUnref(m);
            }
        spent += double(bench_now_ns() - t0);
    }
    double per = spent / double(state.iterations());
    if (g_compile_peer_ns > 0) state.counters["x_libwbxml"] = per / g_compile_peer_ns;
    state.SetItemsProcessed(state.iterations() * rounds() * int64_t(sources().size()));
}

BENCHMARK(BM_LibwbxmlTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WbxmlWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibwbxmlCompile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileMarkup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: bench_nq_wbxml [benchmark options]\n"
                        "Compiled WML decks opened and walked by the engine's reader beside\n"
                        "libwbxml's wbxml_tree_from_wbxml, and their sources compiled by the\n"
                        "engine's CompileMarkup beside wbxml_conv_xml2wbxml_run; x_libwbxml is\n"
                        "the engine's time over libwbxml's in each pair.\n");
            return 0;
        }
    if (corpus().empty()) {
        std::printf("skipped: libwbxml compiled no deck\n");
        return 0;
    }
    for (const Doc& d : corpus())
        if (walk(d) == 0) {
            std::printf("the engine's reader refused a deck of %u bytes\n", unsigned(d.length));
            return 1;
        }
    // The compiler needs the suite's memory manager, which runs in the kernel.
    return bench_in_kernel(argc, argv, [] {
        kt::boot();
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        for (const std::string& s : sources()) {
            NqMID* m = NqMidNew(int32_t(s.size()));
            memcpy(NqMidGetPtr(m), s.data(), s.size());
            if (CompileMarkup(0, m)) std::printf("the engine's compiler refused a deck\n");
            NqMidUnref(m);
        }
    });
}
