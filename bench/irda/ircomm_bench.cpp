// IrCOMM data from the handset's port to the independent primary (irda_stack_peer.py "sink")
// over the infrared model at 115200 bit/s, beside the line's own limit for the same payload:
// the time the wire needs for the frames' bytes alone (BOFs, address, control, LM, TinyTP and
// IrCOMM headers, the payload, FCS and EOF, ten bit times a byte), with no turnaround and no
// poll. Each batch runs in a fresh simulated handset in wall time; the ratio is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"
#include "bench_support.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"
#include "sim/control.h"
#include "tests/irda/sir_peer_process.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

u32 g_bytes;
constexpr u32 kPayload = 508; // one frame's IrCOMM data at 512-byte frames
constexpr double kWireBytes = 12 + 2 + 2 + 1 + 1 + kPayload + 2 + 1; // BOFs .. EOF
constexpr double kLineBytesPerS = 115200.0 / 10;

// Seconds from the first write until the peer took every byte, or -1.
double ircomm_batch() {
    std::string count = std::to_string(g_bytes);
    SirPeerProcess peer("sink", STACK_PEER, count.c_str());
    if (peer.pid <= 0) return -1;
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            osEventInit();
            devicemgr_init();
            irda_init();
            KCHECK(irdrv_open(false) == 0);
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            KCHECK(reply.rfind("ok", 0) == 0);
            for (int i = 0; i < 3000 && !g_irdrv.ircomm; i++)
                sleep_ticks(ticks_from_ms(10));
            IrPort* p = g_irdrv.ircomm;
            KCHECK(p != nullptr);
            static u8 data[4096];
            u64 start = bench_now_ns();
            for (u32 done = 0; done < g_bytes;) {
                u32 n = g_bytes - done < sizeof data ? g_bytes - done : sizeof data;
                u32 w = irport_write(p, data, n);
                KCHECK(!is_error(w));
                done += w;
            }
            for (int i = 0; i < 6000 && g_irlap.state != IRLAP_NDM; i++)
                sleep_ticks(ticks_from_ms(1));
            u64 ns = bench_now_ns() - start;
            KCHECK(g_irlap.state == IRLAP_NDM);
            out("batch ns=%llu\n", (unsigned long long)ns);
            irdrv_close();
            return 0;
        },
        peer_options());
    size_t at = r.output.find("batch ns=");
    if (r.exit_code != 0 || at == std::string::npos || peer.finish() != 0) {
        fprintf(stderr, "%s%s\n", r.output.c_str(), r.errors.c_str());
        return -1;
    }
    return double(strtoull(r.output.c_str() + at + 9, nullptr, 10)) / 1e9;
}

void BM_IrcommToPeer(benchmark::State& state) {
    for (auto _ : state) {
        double s = ircomm_batch();
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

// The peer: the wire's own time for the same frames.
void BM_LineLimit(benchmark::State& state) {
    double frames = double((g_bytes + kPayload - 1) / kPayload);
    for (auto _ : state)
        state.SetIterationTime(frames * kWireBytes / kLineBytesPerS);
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

// One transfer whatever the repetitions asked: it runs at the line's pace (its share of the
// line's limit moves by a hundredth between runs), and a run with its discovery and connection
// takes 16 s.
BENCHMARK(BM_IrcommToPeer)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineLimit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ircomm [benchmark options]\n"
                   "IrCOMM data from the handset's port to an independent IrDA primary at 115200 "
                   "bit/s,\nbeside the line's own limit; prints the line/IrCOMM time ratio (the "
                   "share of the line's\nlimit reached; the target is 0.7 or more).\n"))
        return 0;
    g_bytes = getenv("HANDSET_BENCH_QUICK") ? 8192 : 51200;
    run_benchmarks_with_ratio(argc, argv, "BM_LineLimit", "BM_IrcommToPeer",
                              "IrCOMM share of the line's limit");
    return 0;
}
