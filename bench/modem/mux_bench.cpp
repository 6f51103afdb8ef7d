// Datagrams through a data channel of the packet multiplexer to the modem model, which echoes
// them, and back through the IP stack's input (ICMP echo requests addressed to the handset, kept
// by ICMP input), beside a host pipe that carries the same bytes to the
// kernel and back. Each kernel batch runs in a fresh simulated handset in wall time and times
// itself; the ratio of the two is printed at the end.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>

#include "bench_support.h"
#include "bench_report.h"
#include "ruda/ip/ip.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/port/print/print.h"
#include "tests/modem/modem_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kDatagrams = 400, kBytes = 1400, kWindow = 8;
std::string g_firmware;
constexpr u32 kHandset = 0x0A000002, kPeer = 0x0A000001;

// An ICMP echo request of kBytes from the peer to the handset, numbered n.
void echo_request(u8* p, u32 n) {
    memset(p, int(n), kBytes);
    ip_build_header(reinterpret_cast<IpHeader*>(p), kBytes, u16(n), 0, 64, IP_PROTO_ICMP, kPeer,
                    kHandset);
    u8* m = p + IP_HEADER;
    m[0] = 8, m[1] = m[2] = m[3] = 0;
    ip_store_checksum(m + 2, ip_checksum(m, kBytes - IP_HEADER));
}

// Seconds for kDatagrams round trips, or -1.
double mux_batch() {
    ffstest::ScratchImage img;
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [&] {
            modem_test::boot(img.path, g_firmware);
            KCHECK(gsm_start() == 1);
            modem_test::wait_restored();
            netbufs();
            // The input queue without its thread: the replies stay there for the bench.
            eipconv_init();
            pktq_init(&ip_input_queue, IP_INPUT_SLOTS);
            ip_input_queue.semaphore = ptr_word(sem_create());
            pktio_init();
            KCHECK(pktio_start() == 1 && pktio_open(1) == 1);
            NetworkIf* ifc = pktio_attach("pktio0", 16);
            pktio_bind(ifc, 1);
            KCHECK(pktio_activate(1, kHandset, 0, 0) == 1);
            u32 sent = 0, back = 0;
            u64 start = bench_now_ns();
            while (back < kDatagrams) {
                while (sent < kDatagrams && sent - back < kWindow) {
                    Netbuf* b = netbuf_alloc();
                    KCHECK(b != nullptr);
                    echo_request(netbuf_data(b), sent);
                    b->length = s32(kBytes);
                    b->interface = ptr_word(ifc);
                    KCHECK(pktq_put(&ifc->output, b) == 1);
                    sent++;
                }
                Netbuf* b = nullptr;
                for (u32 ms = 0; ms < 5000 && !b; ms++) {
                    b = pktq_get(&ip_input_queue, 0);
                    if (!b) sleep_ticks(TICKS_PER_MS);
                }
                KCHECK(b && b->length == s32(kBytes));
                netbuf_free(b);
                back++;
            }
            u64 ns = bench_now_ns() - start;
            out("batch ns=%llu\n", (unsigned long long)ns);
            return 0;
        },
        o);
    size_t at = r.output.find("batch ns=");
    if (r.exit_code != 0 || at == std::string::npos) {
        fprintf(stderr, "%s%s\n", r.output.c_str(), r.errors.c_str());
        return -1;
    }
    return double(strtoull(r.output.c_str() + at + 9, nullptr, 10)) / 1e9;
}

void BM_MuxDataChannelRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        double s = mux_batch();
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDatagrams * kBytes);
}

// The peer: the same datagrams written into a host pipe and read back.
void BM_HostPipeRoundTrip(benchmark::State& state) {
    int fd[2];
    if (pipe(fd) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    static char out[kBytes], in[kBytes];
    for (auto _ : state) {
        u64 start = bench_now_ns();
        for (u32 i = 0; i < kDatagrams; i++) {
            memset(out, int(i), kBytes);
            if (write(fd[1], out, kBytes) != ssize_t(kBytes)) break;
            size_t got = 0;
            while (got < kBytes) {
                ssize_t n = read(fd[0], in + got, kBytes - got);
                if (n <= 0) break;
                got += size_t(n);
            }
        }
        state.SetIterationTime(double(bench_now_ns() - start) / 1e9);
    }
    close(fd[0]);
    close(fd[1]);
    state.SetBytesProcessed(int64_t(state.iterations()) * kDatagrams * kBytes);
}

BENCHMARK(BM_MuxDataChannelRoundTrip)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostPipeRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_mux [benchmark options]\n"
                   "1400-byte datagrams through a multiplexer data channel to the modem model "
                   "and back,\nbeside a host pipe; prints the mux/pipe time ratio.\n"))
        return 0;
    g_firmware = modem_test::modem_file("gsm.raw");
    if (g_firmware.empty()) {
        fprintf(stderr, "bench_mux: no firmware in %s\n", MODEM_FILES);
        return 1;
    }
    run_benchmarks_with_ratio(argc, argv, "BM_MuxDataChannelRoundTrip", "BM_HostPipeRoundTrip",
                              "mux data channel / host pipe");
    return 0;
}
