// The median round trip of a 64-byte UDP datagram through the stack's loopback path (a socket
// on 127.0.0.1 to an echo socket served by a kernel thread and back), beside a Linux UDP echo on
// 127.0.0.1 in the same run; prints the ratio of the two medians.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "bench_report.h"
#include "ruda/ip/udp.h"
#include "ruda/port/queue/osevent.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kBytes = 64, kTrips = 2000, kEchoPort = 7;

double median(std::vector<u64>& v) {
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]);
}

u32 echo_thread(u32 arg) {
    auto* s = word_ptr<UdpSocket>(arg);
    static u8 buf[kBytes];
    for (;;) {
        u32 from = 0, port = 0;
        s32 n = udp_recvfrom(s, buf, sizeof buf, &from, &port, 0);
        if (n < 0) return 0;
        udp_sendto(s, buf, n, 0, from, port);
    }
}

// Median nanoseconds of kTrips round trips in a fresh kernel, or -1.
double stack_median() {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            osEventInit();
            netbufs();
            tcpip_init();
            ip_start();
            UdpSocket* echo = udp_open();
            KCHECK(udp_bind(echo, IP_LOOPBACK, kEchoPort) == 0);
            kt::spawn(echo_thread, ptr_word(echo), 12);
            UdpSocket* c = udp_open();
            KCHECK(udp_bind(c, IP_LOOPBACK, 0) == 0);
            static u8 tx[kBytes], rx[kBytes];
            std::vector<u64> t(kTrips);
            for (u32 i = 0; i < kTrips; i++) {
                memset(tx, int(i), kBytes);
                u64 start = bench_now_ns();
                KCHECK(udp_sendto(c, tx, kBytes, 0, IP_LOOPBACK, kEchoPort) == s32(kBytes));
                KCHECK(udp_recvfrom(c, rx, kBytes, nullptr, nullptr, 1000) == s32(kBytes));
                t[i] = bench_now_ns() - start;
                KCHECK(!memcmp(rx, tx, kBytes));
            }
            out("median ns=%.0f\n", median(t));
            return 0;
        },
        o);
    size_t at = r.output.find("median ns=");
    if (r.exit_code != 0 || at == std::string::npos) {
        fprintf(stderr, "%s%s\n", r.output.c_str(), r.errors.c_str());
        return -1;
    }
    return strtod(r.output.c_str() + at + 10, nullptr);
}

void BM_StackLoopbackEcho(benchmark::State& state) {
    for (auto _ : state) {
        double ns = stack_median();
        if (ns < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(ns / 1e9);
    }
}

// The peer: Linux's own UDP echo on 127.0.0.1, served by a host thread.
void BM_LinuxLoopbackEcho(benchmark::State& state) {
    int srv = socket(AF_INET, SOCK_DGRAM, 0), cli = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (srv < 0 || cli < 0 || bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(srv, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    std::thread echo([srv] {
        char b[kBytes];
        sockaddr_in from{};
        for (;;) {
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(srv, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n <= 0) return;
            if (n == 1 && b[0] == 'q') return;
            sendto(srv, b, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    });
    char out[kBytes], in[kBytes];
    for (auto _ : state) {
        std::vector<u64> t(kTrips);
        for (u32 i = 0; i < kTrips; i++) {
            memset(out, int(i), kBytes);
            u64 start = bench_now_ns();
            sendto(cli, out, kBytes, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            if (recv(cli, in, kBytes, 0) != ssize_t(kBytes)) break;
            t[i] = bench_now_ns() - start;
        }
        state.SetIterationTime(median(t) / 1e9);
    }
    sendto(cli, "q", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    echo.join();
    close(srv);
    close(cli);
}

BENCHMARK(BM_StackLoopbackEcho)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinuxLoopbackEcho)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_udp [benchmark options]\n"
                   "median round trip of a 64-byte UDP datagram through the stack's loopback "
                   "path,\nbeside Linux's UDP on 127.0.0.1; prints the stack/Linux ratio "
                   "(target <= 20).\n"))
        return 0;
    run_benchmarks_with_ratio(argc, argv, "BM_StackLoopbackEcho", "BM_LinuxLoopbackEcho",
                              "stack loopback UDP echo / Linux loopback UDP echo");
    return 0;
}
