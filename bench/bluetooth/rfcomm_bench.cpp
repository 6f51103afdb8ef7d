// RFCOMM throughput: 64 KB written to the Python remote host's echo channel over the chip
// model's bridge and read back, beside the same program echoing 64 KB over a local TCP socket as
// if the bytes crossed a line of the HCI UART's rate each way. The echoed bytes come back to the
// handset over UART 1 at 921.6 kbaud (10 bits a byte), which alone takes 0.71 s for 64 KB;
// an echo on a bare socket would measure that line against the host's loopback. Each kernel batch
// runs in a fresh simulated handset in wall time and times itself from the open channel to the
// last byte back; the ratio of the two is printed at the end.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_report.h"
#include "bench_support.h"
#include "bluetooth/bluecore.h"
#include "bluetooth/bt_start.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "bluetooth/port/diziv_port.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "sim/control.h"
#include "tests/bluetooth/bt_chip_boot.h"
#include "tests/threads/kernel_fixture.h"

extern char** environ;
using namespace sim::testing;

namespace {

constexpr u32 kBytes = 65536;
// The HCI UART's rate once the chip is up, which the yardstick's two lines run at.
const char* const kLineRate = "921600";
const u8 kPeer[6] = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
int g_port;

// The peer program, its port read from its first line; pid 0 when it did not start. Its output
// stays open in *out until the caller closes it.
pid_t start_peer(const char* mode, const char* rate, int* port, FILE** output) {
    int out[2];
    if (pipe(out) != 0) return 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string script = std::string(SOURCE_DIR) + "/tests/bluetooth/bt_remote_host.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), mode, rate, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[128];
    if (!pid || !fgets(line, sizeof line, f) || sscanf(line, "port %d", port) != 1) {
        if (pid) kill(pid, SIGTERM);
        if (pid) waitpid(pid, nullptr, 0);
        fclose(f);
        return 0;
    }
    *output = f;
    return pid;
}

volatile u32 g_connected;
void on_rfcomm(const RfcommMessage* m, u32) {
    if (m->kind == RFCOMM_CONNECTED) g_connected = 1;
    if (m->kind == RFCOMM_DISCONNECTED) g_connected = 2;
}

double rfcomm_batch() {
    int port = 0;
    FILE* output = nullptr;
    pid_t pid = start_peer("/dev/null", nullptr, &port, &output);
    if (!pid) return -1;
    g_port = port;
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
            KCHECK(sim::control_command("bt remote add 00:11:22:33:44:55 Peer 0x1F00 tcp:" +
                                        std::to_string(g_port)) == "ok");
            u16 h = 0;
            KCHECK(rfcomm_connect(kPeer, 1, 0, on_rfcomm, 0, &h) == 0);
            for (int i = 0; i < 3000 && !g_connected; i++)
                sleep_ticks(ticks_from_ms(2));
            if (g_connected != 1)
                fail("rfcomm: %u %s", g_connected, sim::control_command("bt state").c_str());
            static u8 chunk[1000], got[kBytes];
            u64 start = bench_now_ns();
            u32 written = 0, read = 0;
            while (read < kBytes) {
                bool moved = false;
                u32 n = kBytes - written < sizeof chunk ? kBytes - written : u32(sizeof chunk);
                if (n && rfcomm_send_room(h) >= n) {
                    KCHECK(rfcomm_write(h, chunk, n) == 0);
                    written += n;
                    moved = true;
                }
                u32 avail = 0, took = 0;
                if (rfcomm_available(h, &avail) == 0 && avail) {
                    KCHECK(rfcomm_read(h, got + read, kBytes - read, &took) == 0);
                    read += took;
                    moved = true;
                }
                if (!moved) sleep_ticks(ticks_from_ms(1));
            }
            out("batch ns=%llu\n", (unsigned long long)(bench_now_ns() - start));
            return 0;
        },
        o);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fclose(output);
    size_t at = r.output.find("batch ns=");
    if (r.exit_code != 0 || at == std::string::npos) {
        fprintf(stderr, "%s%s\n", r.output.c_str(), r.errors.c_str());
        return -1;
    }
    return double(strtoull(r.output.c_str() + at + 9, nullptr, 10)) / 1e9;
}

void BM_RfcommToPythonPeer(benchmark::State& state) {
    for (auto _ : state) {
        double s = rfcomm_batch();
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

// The same 64 KB in the same 1000-byte writes, echoed by the peer program over local TCP, each
// write held for its time on the inbound line and then on the outbound one (both at the UART's
// rate, running at the same time).
void BM_TcpEchoAtLineRate(benchmark::State& state) {
    int port = 0;
    FILE* output = nullptr;
    pid_t pid = start_peer("--tcp-echo", kLineRate, &port, &output);
    if (!pid) {
        state.SkipWithError("no peer");
        return;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    static u8 chunk[1000], got[kBytes];
    for (auto _ : state) {
        u64 start = bench_now_ns();
        u32 written = 0, read = 0;
        while (read < kBytes) {
            u32 n = kBytes - written < sizeof chunk ? kBytes - written : u32(sizeof chunk);
            if (n && write(fd, chunk, n) == ssize_t(n)) written += n;
            while (read < written) {
                ssize_t r = recv(fd, got + read, kBytes - read, n ? MSG_DONTWAIT : 0);
                if (r <= 0) break;
                read += u32(r);
            }
        }
        state.SetIterationTime(double(bench_now_ns() - start) / 1e9);
    }
    close(fd);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fclose(output);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

BENCHMARK(BM_RfcommToPythonPeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpEchoAtLineRate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_rfcomm [benchmark options]\n"
                   "64 KB echoed over RFCOMM by a Python remote host behind the chip model's\n"
                   "bridge (the HCI UART at 921.6 kbaud), beside the same program echoing over\n"
                   "local TCP as if over a 921.6 kbaud line each way; prints the ratio (target\n"
                   "<= 3).\n"))
        return 0;
    run_benchmarks_with_ratio(argc, argv, "BM_RfcommToPythonPeer", "BM_TcpEchoAtLineRate",
                              "RFCOMM to the python peer / python TCP echo at the line rate");
    return 0;
}
