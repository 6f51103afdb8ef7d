// The browser suite's UTF-8 validation and its GBK transcoder beside glibc's iconv, on the same
// 10 MB of text, in one run on the simulated handset. Each suite benchmark reports its time as
// a ratio to iconv's on the same job ("x_iconv").
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"
#include <iconv.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_transcoder.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

const size_t kTextBytes = bench_scale<size_t>(10u << 20, 256u << 10);
std::string g_utf8, g_gbk;
char* g_out;
double g_iconv_ns[2];

// Mixed text: ASCII words, accented letters and Chinese characters, as web pages carry them.
void make_text() {
    const char* pieces[] = {"The quick brown fox ", "caf\xC3\xA9 l\xC3\xA0 ",
                            "\xE4\xB8\xAD\xE6\x96\x87\xE7\xBD\x91\xE9\xA1\xB5 ", "<p>1234</p>\n"};
    u64 s = 88172645463325252ull;
    while (g_utf8.size() < kTextBytes) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        g_utf8 += pieces[s % 4];
    }
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1)) {
        std::perror("bench_nq_text: iconv_open GBK");
        std::exit(1);
    }
    g_gbk.resize(g_utf8.size());
    char* in = g_utf8.data();
    size_t in_left = g_utf8.size();
    char* out = g_gbk.data();
    size_t out_left = g_gbk.size();
    iconv(cd, &in, &in_left, &out, &out_left);
    g_gbk.resize(g_gbk.size() - out_left);
    iconv_close(cd);
    g_out = static_cast<char*>(std::malloc(3 * kTextBytes));
}

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

template <typename F> void timed(benchmark::State& state, int job, bool peer, F body) {
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        benchmark::DoNotOptimize(body());
        spent += now_ns() - t0;
    }
    double per_run = spent / double(state.iterations());
    if (peer)
        g_iconv_ns[job] = per_run;
    else if (g_iconv_ns[job] > 0)
        state.counters["x_iconv"] = per_run / g_iconv_ns[job];
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(job ? g_gbk.size() : g_utf8.size()));
}

size_t run_iconv(const char* from, const std::string& text) {
    iconv_t cd = iconv_open("UTF-8", from);
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* out = g_out;
    size_t out_left = 3 * kTextBytes;
    iconv(cd, &in, &in_left, &out, &out_left);
    iconv_close(cd);
    return 3 * kTextBytes - out_left;
}

int32_t run_suite(int32_t mib, const std::string& text) {
    return NqTextTranscoder::ConvertToUTF8(mib, text.data(), int32_t(text.size()), g_out);
}

void BM_IconvUTF8(benchmark::State& s) {
    timed(s, 0, true, [] { return run_iconv("UTF-8", g_utf8); });
}
void BM_SuiteUTF8(benchmark::State& s) {
    timed(s, 0, false, [] { return run_suite(106, g_utf8); });
}
void BM_IconvGBK(benchmark::State& s) {
    timed(s, 1, true, [] { return run_iconv("GBK", g_gbk); });
}
void BM_SuiteGBK(benchmark::State& s) {
    timed(s, 1, false, [] { return run_suite(113, g_gbk); });
}
BENCHMARK(BM_IconvUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuiteUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvGBK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuiteGBK)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_text [benchmark options]\n"
                   "Validates 10 MB of UTF-8 and decodes the same text as GBK, with the\n"
                   "browser suite's transcoders and with glibc's iconv; x_iconv is each\n"
                   "suite benchmark's time over iconv's on the same job.\n"))
        return 0;
    make_text();
    return bench_in_kernel(argc, argv, bench_suite_boot);
}
