// Resolving 100 000 relative references against one base: the engine's UrlResolve beside
// uriparser's uriAddBaseUriA and uriToStringA doing the same (the reference parsed, resolved and
// written out as text; the base parsed once). x_uriparser is the engine's time over uriparser's.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <uriparser/Uri.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/request/url.h"

namespace {

constexpr const char* kBase = "http://www.example.com/news/today/index.html;p?q=1";
constexpr int32_t kCount = 100000;

// A fixed mix of references: paths, parents, queries, fragments, new hosts.
const std::vector<std::string>& references() {
    static std::vector<std::string> refs;
    if (refs.empty()) {
        const char* shapes[] = {"img/p%d.png", "../style/s%d.css", "/root/%d", "?page=%d",
                                "#sec%d", "./a/b/../c%d.html", "//cdn.example.net/x/%d.js",
                                "../../up/%d?x=y#z"};
        char buf[64];
        for (int32_t i = 0; i < kCount; i++) {
            snprintf(buf, sizeof buf, shapes[i % 8], i);
            refs.push_back(buf);
        }
    }
    return refs;
}

double g_peer_ns;

void BM_UriParserResolve(benchmark::State& state) {
    const auto& refs = references();
    UriUriA base;
    const char* error;
    if (uriParseSingleUriA(&base, kBase, &error) != URI_SUCCESS) {
        state.SkipWithError("base");
        return;
    }
    double spent = 0;
    char out[kUrlMax];
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        for (const std::string& r : refs) {
            UriUriA rel, abs;
            if (uriParseSingleUriA(&rel, r.c_str(), &error) != URI_SUCCESS) continue;
            if (uriAddBaseUriA(&abs, &rel, &base) == URI_SUCCESS) {
                int written = 0;
                uriToStringA(out, &abs, sizeof out, &written);
                benchmark::DoNotOptimize(out);
                uriFreeUriMembersA(&abs);
            }
            uriFreeUriMembersA(&rel);
        }
        spent += double(bench_now_ns() - t0);
    }
    uriFreeUriMembersA(&base);
    g_peer_ns = spent / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_UrlResolve(benchmark::State& state) {
    const auto& refs = references();
    double spent = 0;
    char out[kUrlMax];
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        for (const std::string& r : refs) {
            UrlResolve(out, kBase, r.c_str());
            benchmark::DoNotOptimize(out);
        }
        spent += double(bench_now_ns() - t0);
    }
    double per = spent / double(state.iterations());
    if (g_peer_ns > 0) state.counters["x_uriparser"] = per / g_peer_ns;
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_UriParserResolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UrlResolve)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: bench_nq_url [benchmark options]\n"
                        "Resolving 100 000 relative references against one base: the engine's\n"
                        "UrlResolve beside uriparser's uriAddBaseUriA and uriToStringA;\n"
                        "x_uriparser is the engine's time over uriparser's.\n");
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
