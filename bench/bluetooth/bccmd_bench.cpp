// Chip-command round trips (a persistent-store write and its answer over BCSP channel 2) to the
// chip model on UART 1 at 921.6 kbaud, beside the same frames echoed by Python through a host pty
// pair at the same line rate. Each kernel batch runs in a fresh simulated handset in wall time and
// times itself; the ratio of the two is printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "bench_report.h"
#include "bluetooth/bccmd.h"
#include "bluetooth/bluecore.h"
#include "bluetooth/bt_start.h"
#include "kits/btstack/bcsp_frame.h"
#include "kits/btstack/btstack.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "tests/bluetooth/bt_chip_boot.h"
#include "tests/threads/kernel_fixture.h"

extern char** environ;
using namespace sim::testing;

namespace {

constexpr u32 kCommands = 200;

// Seconds for kCommands round trips, or -1.
double chip_batch() {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    RunResult r = run_kernel(
        [] {
            boot_to_bt_chip();
            bt_start();
            for (int i = 0; i < 1000 && !btstack_local_info()->ready; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(btstack_local_info()->ready);
            u64 start = bench_now_ns();
            for (u32 i = 0; i < kCommands; i++)
                KCHECK(ps_set16(0x0300, u16(i)) == 0);
            out("batch ns=%llu\n", (unsigned long long)(bench_now_ns() - start));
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

void BM_BccmdToChipModel(benchmark::State& state) {
    for (auto _ : state) {
        double s = chip_batch();
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}

// The peer: the request's frame written into a pty whose other end Python echoes, and read back;
// then the answer's frame the same way (the chip's answer and its acknowledgement).
// The echo sets raw mode without a flush (tty.setraw's default TCSAFLUSH would drop a frame
// written before it ran, and both ends would wait for ever). A pty has no line rate, so the echo
// gives each frame its time on a 921.6 kbaud line (10 bits a byte) before sending it on, as the
// UART model does for the chip's frames: both sides then carry the same frames at the same rate.
const char* kEcho = "import os,sys,tty,termios,time\n"
                    "fd=os.open(sys.argv[1],os.O_RDWR|os.O_NOCTTY)\n"
                    "tty.setraw(fd,termios.TCSANOW)\n"
                    "while True:\n"
                    "  d=os.read(fd,4096)\n"
                    "  if not d: break\n"
                    "  end=time.monotonic()+len(d)*10/921600.0\n"
                    "  while time.monotonic()<end: pass\n"
                    "  os.write(fd,d)\n";

void BM_PythonPtyEcho(benchmark::State& state) {
    int m = posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
        state.SkipWithError("no pty");
        return;
    }
    termios t;
    tcgetattr(m, &t);
    cfmakeraw(&t);
    tcsetattr(m, TCSANOW, &t);
    std::string slave = ptsname(m);
    const char* argv[] = {"python3", "-c", kEcho, slave.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        state.SkipWithError("no python3");
        return;
    }
    // A BCCMD persistent-store write as it goes on the line, and the ack-only frame.
    u8 cmd[18] = {2, 0, 9, 0, 0x67, 0x45, 0x03, 0x70, 0, 0, 0x00, 0x03, 1, 0, 0, 0, 0, 0};
    u8 frame[bcsp::MAX_FRAME], ack[16];
    bcsp::Header h{0, 0, true, true, bcsp::CH_BCCMD, sizeof cmd};
    u32 n = bcsp::frame_encode(h, cmd, frame, sizeof frame);
    bcsp::Header ah{0, 1, true, false, bcsp::CH_ACK, 0};
    u32 an = bcsp::frame_encode(ah, nullptr, ack, sizeof ack);
    static u8 in[bcsp::MAX_FRAME];
    auto round = [&](const u8* p, u32 len) {
        if (write(m, p, len) != ssize_t(len)) return false;
        u32 got = 0;
        while (got < len) {
            ssize_t r = read(m, in + got, len - got);
            if (r <= 0) return false;
            got += u32(r);
        }
        return true;
    };
    round(frame, n); // python is up
    for (auto _ : state) {
        u64 start = bench_now_ns();
        for (u32 i = 0; i < kCommands; i++) {
            // Request and its ack, answer and its ack: four frames over the line.
            if (!round(frame, n) || !round(ack, an) || !round(frame, n) || !round(ack, an)) {
                state.SkipWithError("echo failed");
                break;
            }
        }
        state.SetIterationTime(double(bench_now_ns() - start) / 1e9);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(m);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}

BENCHMARK(BM_BccmdToChipModel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonPtyEcho)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_bccmd [benchmark options]\n"
                   "BCCMD round trips to the chip model beside the same frames echoed by\n"
                   "Python through a pty pair; prints the chip/echo time ratio.\n"))
        return 0;
    run_benchmarks_with_ratio(argc, argv, "BM_BccmdToChipModel", "BM_PythonPtyEcho",
                              "BCCMD to the chip model / python pty echo");
    return 0;
}
