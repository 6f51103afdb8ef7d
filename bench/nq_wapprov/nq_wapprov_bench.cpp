// A client provisioning document of about 4 KB (ten logical proxies with their physical
// proxies and ports, ten access points, a bootstrap entry and an application) checked against
// its NETWPIN code (NqWapProvSec::Check, HMAC-SHA1 over the crypto kit's SHA-1) and applied
// through a "wp" session over the shipped maps (NqWapProvDoc: opened, every characteristic
// type applied, the session closed so that each round writes the same), beside the peers on
// the same bytes: `openssl dgst -sha1 -mac HMAC` and `wbxml2xml`, timed in a run of theirs
// made before the kernel starts (one process each per document, as a handset-side tool would
// run them). x_peers is ours over theirs (target: at most 2).
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_doc.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_sec.h"
#include "tests/browser/prov/prov_doc_builder.h"

namespace {

const int32_t kPeerRuns = bench_scale(40, 5);
std::vector<uint8_t> g_doc;
std::string g_mac;
double g_peer_s; // the peers' seconds per document, 0 when they could not run

void make_document() {
    ProvDoc d;
    for (int i = 0; i < 10; i++) {
        std::string id = "proxy-" + std::to_string(i) + ".operator.example";
        d.open("PXLOGICAL").parm("PROXY-ID", id.c_str()).parm("NAME", "Operator proxy")
            .parm("STARTPAGE", "http://portal.operator.example/start");
        d.open("PXPHYSICAL").parm("PHYSICAL-PROXY-ID", "physical-proxy")
            .parm("PXADDR", "10.11.12.13").parm("PXADDRTYPE", "IPV4")
            .parm("TO-NAPID", "INTERNET-ACCESS");
        d.open("PORT").parm("PORTNBR", "9201").close();
        d.close().close();
        std::string nap = "ACCESS-POINT-" + std::to_string(i);
        d.open("NAPDEF").parm("NAPID", nap.c_str()).parm("NAME", "Operator GPRS access")
            .parm("NAP-ADDRESS", "internet.operator.example").parm("NAP-ADDRTYPE", "APN")
            .close();
    }
    d.open("BOOTSTRAP").parm("PROVURL", "https://prov.operator.example/cp").parm("NAME", "Op")
        .close();
    d.open("APPLICATION").parm("APPID", "w2").parm("TO-PROXY", "proxy-0.operator.example")
        .close();
    g_doc = d.done();
    uint8_t mac[20];
    NqWapProvSec::Hmac(g_doc.data(), int32_t(g_doc.size()),
                       reinterpret_cast<const uint8_t*>("1234"), 4, mac, 20);
    char hex[3];
    for (uint8_t b : mac) std::snprintf(hex, sizeof hex, "%02x", b), g_mac += hex;
}

// The peers over the same bytes, one process each per document; their MAC must be ours.
void run_peers() {
    char path[] = "/tmp/bench_wapprov_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return;
    bool written = write(fd, g_doc.data(), g_doc.size()) == ssize_t(g_doc.size());
    close(fd);
    char hmac[512], xml[512];
    std::snprintf(hmac, sizeof hmac,
                  "openssl dgst -sha1 -mac HMAC -macopt hexkey:31323334 %s 2>/dev/null", path);
    std::snprintf(xml, sizeof xml, "wbxml2xml -o /dev/null %s >/dev/null 2>&1", path);
    auto t0 = std::chrono::steady_clock::now();
    bool ok = written;
    for (int32_t i = 0; i < kPeerRuns && ok; i++) {
        FILE* p = popen(hmac, "r");
        char line[256] = {};
        ok = p && std::fgets(line, sizeof line, p) && std::strstr(line, g_mac.c_str());
        if (p) pclose(p);
        ok = ok && std::system(xml) == 0;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    unlink(path);
    if (ok) g_peer_s = s / kPeerRuns;
}

void BM_Peers(benchmark::State& state) {
    if (g_peer_s <= 0) {
        state.SkipWithError("openssl or wbxml2xml did not run (or gave another MAC)");
        return;
    }
    for (auto _ : state) state.SetIterationTime(g_peer_s);
    state.counters["bytes"] = double(g_doc.size());
}

void BM_SuiteVerifyApply(benchmark::State& state) {
    double total = 0;
    static const uint8_t kPin[] = {'1', '2', '3', '4'};
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        if (!NqWapProvSec::CheckWith(kPin, 4, nullptr, g_mac.c_str(), '0', g_doc.data(),
                                     int32_t(g_doc.size()))) {
            state.SkipWithError("the document's code does not verify");
            return;
        }
        NqWapProvDoc doc;
        if (doc.Open(g_doc.data(), int32_t(g_doc.size())) != NqWapProvDoc::kOpened) {
            state.SkipWithError("the document does not open");
            return;
        }
        NqProvSessionImpl session("wp", "1.0", true);
        session.Launch();
        for (const char* t : {"VENDORCONFIG", "PXLOGICAL", "NAPDEF", "BOOTSTRAP",
                              "CLIENTIDENTITY", "APPLICATION", "ACCESS"}) {
            if (doc.Apply(&session, t) != NqWapProvDoc::kDone) {
                state.SkipWithError("a characteristic does not apply");
                return;
            }
        }
        session.Close();
        double spent = double(bench_now_ns() - t0) / 1e9;
        state.SetIterationTime(spent);
        total += spent;
    }
    if (g_peer_s > 0) state.counters["x_peers"] = total / double(state.iterations()) / g_peer_s;
    state.counters["bytes"] = double(g_doc.size());
}
BENCHMARK(BM_Peers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuiteVerifyApply)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_wapprov [benchmark options]\n"
                   "A 4 KB client provisioning document verified against its NETWPIN code and\n"
                   "applied through a \"wp\" session, beside openssl's HMAC-SHA1 and wbxml2xml\n"
                   "over the same bytes (one process each); x_peers is our time over theirs\n"
                   "(target: at most 2).\n"))
        return 0;
    make_document();
    run_peers();
    return bench_in_kernel(argc, argv, [] { bench_suite_boot(); });
}
