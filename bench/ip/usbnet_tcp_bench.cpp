// TCP throughput over the USB Ethernet link: the handset's stack sends 4 MB to a socat sink on
// Linux through a TAP device in a network namespace of the bench's own; then the same transfer
// between two Linux network namespaces joined by a veth pair, socat to socat. Each side runs
// kRounds transfers, each on a new connection to a new sink, and keeps its fastest (the host's
// scheduling stalls of a few milliseconds would otherwise decide a single run). Prints both
// rates and their ratio; --benchmark_out=FILE writes both times as JSON.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "sim/sim.h"
#include "tests/ip/usb_link.h"
#include "tests/support/net_namespace.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kBytes = 4u << 20;
constexpr u32 kHost = 0xC0A8FE02u; // 192.168.254.2
constexpr int kPort = 5001;
constexpr int kRounds = 3;
double g_seconds[2];
double g_rounds[2][kRounds];

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// On Linux: the TAP device and the socat sink, timed from the kernel's start signal to the
// sink's end; then the veth reference.
void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up("hstcp", "ip addr add 192.168.254.2/30 dev hstcp", &error));
    // Round r starts at step 1 + r; the handset sends once it sees it.
    for (int r = 0; r < kRounds; r++) {
        FILE* sink =
            popen("socat -u TCP-LISTEN:5001,reuseaddr,bind=192.168.254.2 OPEN:/dev/null", "r");
        HCHECK(sink);
        usleep(300000);
        double t0 = now();
        g_step = 1 + r;
        pclose(sink); // socat ends with the connection
        g_rounds[0][r] = now() - t0;
    }
    // Linux beside it: a veth pair into a second namespace, socat to socat, a new sink for each
    // round.
    const char* linux_cmd =
        "ip link add hsva type veth peer name hsvb && ip link set hsva up && "
        "ip addr add 10.9.0.1/24 dev hsva && "
        "(unshare -n sleep 30 & echo $! > /tmp/hstcp-peer.$$; wait) & sleep 0.5; "
        "P=$(cat /tmp/hstcp-peer.$$); rm -f /tmp/hstcp-peer.$$; ip link set hsvb netns $P && "
        "nsenter -t $P -n sh -c 'ip link set lo up; ip link set hsvb up; "
        "ip addr add 10.9.0.2/24 dev hsvb; for r in 1 2 3; do "
        "socat -u TCP-LISTEN:5001,reuseaddr OPEN:/dev/null; done' & "
        "head -c 4194304 /dev/zero > /tmp/hstcp-data.$$; "
        "for r in 1 2 3; do sleep 0.5; t0=$(date +%s%N); "
        "socat -u OPEN:/tmp/hstcp-data.$$ TCP:10.9.0.2:5001; t1=$(date +%s%N); "
        "echo $((t1 - t0)); done; rm -f /tmp/hstcp-data.$$; kill $P";
    static_assert(kRounds == 3, "the Linux rounds are written out in the command");
    FILE* p = popen(linux_cmd, "r");
    HCHECK(p);
    for (int r = 0; r < kRounds; r++) {
        long long ns = 0;
        if (fscanf(p, "%lld", &ns) != 1) ns = -1;
        g_rounds[1][r] = ns > 0 ? double(ns) / 1e9 : -1;
    }
    pclose(p);
    for (int side = 0; side < 2; side++) {
        g_seconds[side] = g_rounds[side][0];
        for (int r = 0; r < kRounds; r++)
            if (g_rounds[side][r] <= 0 || g_seconds[side] <= 0)
                g_seconds[side] = -1;
            else if (g_rounds[side][r] < g_seconds[side])
                g_seconds[side] = g_rounds[side][r];
    }
    g_step = 9;
}

bool write_json(const char* path) {
    FILE* f = fopen(path, "w");
    if (!f) return false;
    const char* row = "{\"name\": \"%s\", \"run_name\": \"%s\", \"iterations\": 1, "
                      "\"real_time\": %.6f, \"cpu_time\": %.6f, \"time_unit\": \"s\"}";
    fprintf(f, "{\"context\": {\"executable\": \"bench_usbnet_tcp\"}, \"benchmarks\": [");
    fprintf(f, row, "BM_UsbEthernetTcpToSocat", "BM_UsbEthernetTcpToSocat", g_seconds[0],
            g_seconds[0]);
    fprintf(f, ", ");
    fprintf(f, row, "BM_SocatBetweenNamespaces", "BM_SocatBetweenNamespaces", g_seconds[1],
            g_seconds[1]);
    fprintf(f, "]}\n");
    return fclose(f) == 0;
}

void send_all() {
    TcpSocket* s = tcp_open();
    KCHECK(s && tcp_connect(s, kHost, kPort) == 1);
    static u8 chunk[8192];
    for (u32 i = 0; i < sizeof chunk; i++)
        chunk[i] = u8(i % 251);
    u32 sent = 0;
    while (sent < kBytes) {
        s32 n = tcp_write(s, chunk, s32(sizeof chunk));
        KCHECK(n > 0);
        sent += u32(n);
    }
    tcp_close(s);
}

} // namespace

int main(int argc, char** argv) {
    const char* json = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strncmp(argv[i], "--benchmark_out=", 16)) json = argv[i] + 16;
        if (!strcmp(argv[i], "--help")) {
            printf("usage: bench_usbnet_tcp [--benchmark_out=FILE]\n4 MB from the handset's TCP "
                   "to a socat sink over the USB Ethernet link (a TAP device),\nbeside socat to "
                   "socat between two Linux namespaces over a veth pair; prints the ratio\n"
                   "(target <= 4), each side's fastest of three transfers; --benchmark_out=FILE\n"
                   "writes both times as JSON.\n");
            return 0;
        }
    }
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) {
        printf("skipped: bench_usbnet_tcp: %s\n", why.c_str());
        return 77; // skipped (SKIP_RETURN_CODE of its test)
    }
    RunOptions o = wall();
    o.timeout_s = 300;
    RunResult r = run_kernel(
        [] {
            nettest::boot_usb_ethernet(host);
            wait_until([] { return usb_eth.ifc.up != 0; }, 5000);
            for (int r = 0; r < kRounds; r++) {
                wait_kernel(1 + r);
                send_all();
            }
            wait_kernel(9);
            for (int side = 0; side < 2; side++)
                out("%s rounds s=%.4f %.4f %.4f\n", side ? "linux" : "handset",
                    g_rounds[side][0], g_rounds[side][1], g_rounds[side][2]);
            out("handset s=%.4f linux s=%.4f\n", g_seconds[0], g_seconds[1]);
            return 0;
        },
        o);
    const char* at = strstr(r.output.c_str(), "handset s=");
    double ours = 0, theirs = 0;
    if (r.exit_code != 0 || !at || sscanf(at, "handset s=%lf linux s=%lf", &ours, &theirs) != 2 ||
        ours <= 0 || theirs <= 0) {
        fprintf(stderr, "bench_usbnet_tcp: the run failed\n%s%s\n", r.output.c_str(),
                r.errors.c_str());
        return 1;
    }
    double mb = double(kBytes) / (1 << 20);
    for (const char* side : {"handset rounds", "linux rounds"})
        if (const char* line = strstr(r.output.c_str(), side))
            printf("%.*s\n", int(strcspn(line, "\n")), line);
    printf("TCP over USB Ethernet to socat: %.1f MB/s; socat between two namespaces: %.1f MB/s "
           "(the fastest of %d transfers each)\n",
           mb / ours, mb / theirs, kRounds);
    printf("\nhandset TCP time / Linux TCP time: %.1f\n", ours / theirs);
    g_seconds[0] = ours, g_seconds[1] = theirs;
    if (json && !write_json(json)) {
        fprintf(stderr, "bench_usbnet_tcp: cannot write %s\n", json);
        return 1;
    }
    return 0;
}
