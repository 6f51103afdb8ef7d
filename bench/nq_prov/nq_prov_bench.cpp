// Provisioning names resolved through the shipped parameter maps: 10,000 "wp" names (a mix of
// proxy, physical-proxy, bootstrap, client-id and home-page names, some that map to nothing)
// through NqProvParamMap::OpenByName, beside the same names matched by glibc's regexec against
// every "wp" pattern of the same maps, compiled once, in a loop until one matches the whole
// name, in one run on the simulated handset. The suite benchmark reports its time as a ratio to
// the loop's ("x_regexec").
#include <benchmark/benchmark.h>
#include <regex.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"

namespace {

const u32 kLookups = bench_scale(10000u, 200u);
std::vector<std::string> g_names;
std::vector<regex_t> g_patterns;
double g_regexec_ns;
volatile int32_t g_found;

void make_names() {
    static const char* const kNames[] = {
        "pxl%uproxy-id", "pxl%uname", "pxl%upxp1pxaddr", "pxl%upxa2pxauth-id", "pxl%ud1",
        "bot%uprovurl",  "cid",       "ven.klvn.homepage", "pxl%unothing",    "pxl%upxp0to-napid",
    };
    for (u32 i = 0; i < 100; i++) {
        char n[64];
        snprintf(n, sizeof n, kNames[i % 10], i % 10);
        g_names.push_back(n);
    }
}

// Every "wp" map pattern of the shipped maps (the pattern attributes of map elements inside
// protocol elements named "wp"), compiled once.
void collect_patterns() {
    static const WBXMLCodepageEntry kTags[] = {{"protocol", 0x1A}, {"map", 0x1B}};
    static const WBXMLCodepageEntry kAttrs[] = {{"name", 0x11}, {"pattern", 0x24}};
    int32_t count = 0;
    const NqProvMapDocument* maps = NqProvParamMapShipped(&count);
    for (int32_t m = 0; m < count; m++) {
        WBXMLDoc doc;
        if (WBXMLDocInit(maps[m].data, maps[m].length, &doc, 1, 1, 0) != 1) continue;
        WBXMLAddTagCodepage(&doc, 0, 2, kTags);
        WBXMLAddAttrCodepage(&doc, 0, 2, kAttrs);
        // Depth first over the elements; a map's patterns count when its protocol is "wp".
        std::vector<std::pair<WBXMLDesc, bool>> stack{{WBXMLGetRoot(&doc), false}};
        while (!stack.empty()) {
            WBXMLDesc d = stack.back().first;
            bool wp = stack.back().second;
            stack.pop_back();
            if (!WBXMLDescIsNode(d)) continue;
            stack.push_back({WBXMLNextSibling(&doc, d), wp});
            if (WBXMLDescKind(d) != kWBXMLElement) continue;
            uint8_t tag = WBXMLDescTag(d);
            bool inner = wp;
            if (WBXMLDescHasAttributes(d)) {
                for (WBXMLDesc a = WBXMLFirstAttribute(&doc, d);
                     WBXMLDescKind(a) == kWBXMLAttribute; a = WBXMLNextAttribute(&doc, a)) {
                    char text[512];
                    WBXMLGetAttributeValue(&doc, a, text, int32_t(sizeof text));
                    if (tag == 0x1A && WBXMLDescToken(a) == 0x11) inner = strcmp(text, "wp") == 0;
                    if (tag == 0x1B && wp && WBXMLDescToken(a) == 0x24) {
                        regex_t re;
                        if (regcomp(&re, text, REG_EXTENDED) == 0) g_patterns.push_back(re);
                    }
                }
            }
            if (WBXMLDescHasContent(d)) stack.push_back({WBXMLFirstChild(&doc, d), inner});
        }
    }
}

void BM_RegexecLoop(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        int32_t found = 0;
        for (u32 r = 0; r < kLookups; r++) {
            const std::string& name = g_names[r % g_names.size()];
            regmatch_t m[4];
            for (const regex_t& re : g_patterns) {
                if (regexec(&re, name.c_str(), 4, m, 0) == 0 && m[0].rm_so == 0 &&
                    size_t(m[0].rm_eo) == name.size()) {
                    found++;
                    break;
                }
            }
        }
        g_found = found;
        spent += double(bench_now_ns() - t0);
    }
    g_regexec_ns = spent / double(state.iterations());
    state.counters["patterns"] = double(g_patterns.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_RegexecLoop)->Unit(benchmark::kMillisecond);

void BM_ParamMapOpenByName(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        int32_t found = 0;
        for (u32 r = 0; r < kLookups; r++) {
            NqProvParamMap* d =
                NqProvParamMap::OpenByName("wp", "1.0", g_names[r % g_names.size()].c_str());
            if (d) found++;
            delete d;
        }
        g_found = found;
        spent += double(bench_now_ns() - t0);
    }
    double per_run = spent / double(state.iterations());
    if (g_regexec_ns > 0) state.counters["x_regexec"] = per_run / g_regexec_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_ParamMapOpenByName)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_prov [benchmark options]\n"
                   "Resolves 10,000 provisioning names through the shipped parameter maps\n"
                   "(NqProvParamMap::OpenByName), beside the same names matched by glibc's\n"
                   "regexec against every \"wp\" pattern of the maps, compiled once, in a loop;\n"
                   "x_regexec is the suite's time over the loop's.\n"))
        return 0;
    make_names();
    return bench_in_kernel(
        argc, argv,
        [] {
            bench_suite_boot();
            collect_patterns();
        },
        600, [] {});
}
