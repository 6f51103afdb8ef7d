// Bulk transfer of 4 MB through a loopback pair of the stack's TCP (a writer kernel thread and
// the reading test thread), beside Linux's TCP on 127.0.0.1 in the same run; prints the ratio of
// the two times.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bench_support.h"
#include "bench_report.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/port/queue/osevent.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kTotal = 4u << 20, kChunk = 8192, kPort = 7100;

u32 writer_thread(u32 arg) {
    auto* s = word_ptr<TcpSocket>(arg);
    static u8 buf[kChunk];
    for (u32 i = 0; i < kChunk; i++)
        buf[i] = u8(i);
    for (u32 sent = 0; sent < kTotal;) {
        u32 n = kTotal - sent < kChunk ? kTotal - sent : kChunk;
        s32 w = tcp_write(s, buf, s32(n));
        if (w <= 0) return 1;
        sent += u32(w);
    }
    tcp_shutdown(s, 2);
    return 0;
}

// Nanoseconds for the 4 MB in a fresh kernel, or -1.
double stack_ns() {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            osEventInit();
            netbufs();
            tcpip_init();
            ip_start();
            TcpSocket* l = tcp_open();
            KCHECK(tcp_bind(l, kPort, IP_LOOPBACK) == 1 && tcp_listen(l) == 1);
            TcpSocket* c = tcp_open();
            KCHECK(tcp_connect(c, IP_LOOPBACK, kPort) == 1);
            TcpSocket* a = tcp_accept(l, 0);
            KCHECK(a != nullptr);
            static u8 buf[kChunk];
            u64 start = bench_now_ns();
            kt::spawn(writer_thread, ptr_word(c), 10);
            u32 got = 0;
            for (;;) {
                s32 n = tcp_read(a, buf, sizeof buf, -1);
                if (n < 0) break;
                got += u32(n);
            }
            u64 took = bench_now_ns() - start;
            KCHECK(got == kTotal);
            out("took ns=%llu\n", (unsigned long long)took);
            return 0;
        },
        o);
    size_t at = r.output.find("took ns=");
    if (r.exit_code != 0 || at == std::string::npos) {
        fprintf(stderr, "%s%s\n", r.output.c_str(), r.errors.c_str());
        return -1;
    }
    return strtod(r.output.c_str() + at + 8, nullptr);
}

void BM_StackLoopbackBulk(benchmark::State& state) {
    for (auto _ : state) {
        double ns = stack_ns();
        if (ns < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(ns / 1e9);
    }
}

// The peer: Linux's TCP on 127.0.0.1, a host thread writing and this one reading.
void BM_LinuxLoopbackBulk(benchmark::State& state) {
    for (auto _ : state) {
        int srv = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (srv < 0 || bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(srv, 1) != 0 || getsockname(srv, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            state.SkipWithError("no loopback socket");
            return;
        }
        int cli = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(cli, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            state.SkipWithError("no loopback connection");
            return;
        }
        int acc = accept(srv, nullptr, nullptr);
        static char buf[kChunk];
        u64 start = bench_now_ns();
        std::thread writer([cli] {
            static char out[kChunk];
            for (u32 i = 0; i < kChunk; i++)
                out[i] = char(i);
            for (u32 sent = 0; sent < kTotal;) {
                ssize_t w = write(cli, out, kTotal - sent < kChunk ? kTotal - sent : kChunk);
                if (w <= 0) break;
                sent += u32(w);
            }
            shutdown(cli, SHUT_WR);
        });
        u32 got = 0;
        for (;;) {
            ssize_t n = read(acc, buf, sizeof buf);
            if (n <= 0) break;
            got += u32(n);
        }
        u64 took = bench_now_ns() - start;
        writer.join();
        close(acc);
        close(cli);
        close(srv);
        if (got != kTotal) {
            state.SkipWithError("short transfer");
            return;
        }
        state.SetIterationTime(double(took) / 1e9);
    }
}

BENCHMARK(BM_StackLoopbackBulk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinuxLoopbackBulk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_tcp [benchmark options]\n"
                   "4 MB through a loopback pair of the stack's TCP, beside Linux's TCP on "
                   "127.0.0.1;\nprints the stack/Linux ratio (target <= 10).\n"))
        return 0;
    run_benchmarks_with_ratio(argc, argv, "BM_StackLoopbackBulk", "BM_LinuxLoopbackBulk",
                              "stack loopback TCP bulk / Linux loopback TCP bulk");
    return 0;
}
