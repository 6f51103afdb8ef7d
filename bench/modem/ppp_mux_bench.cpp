// A 1 MiB UDP transfer from Linux through the handset's echo service, over two links of the
// modem model in the same run: the handset's PPP on a multiplexer data channel handed raw to a
// pty, where the PPP peer (ppp_peer.py) bridges it to a TUN device, beside a data channel whose
// datagrams the modem hands to a TUN device directly (no PPP). Both transfers are the same
// program (udp_transfer.py); prints both times and their ratio.
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/netif.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/ip/peer_link.h"
#include "tests/support/net_namespace.h"

using namespace sim::testing;

namespace {

std::atomic<int> g_done{0};
std::string g_log;
double g_seconds[2]; // PPP over the raw channel, Packet IO over TUN
u32 g_bytes = 1 << 20; // 128 KiB in the quick run

bool command(const std::string& c, std::string* answer = nullptr) {
    std::string a = sim::control_command(c);
    g_log += c + " -> " + a + "\n";
    if (answer) *answer = a;
    return a.rfind("ok", 0) == 0;
}

// The first "UDP-SECONDS S" of a program's output, or -1.
double seconds_of(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    double s = -1;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        g_log += line;
        if (const char* at = strstr(line, "UDP-SECONDS ")) s = atof(at + 12);
    }
    return pclose(p) == 0 ? s : -1;
}

void host(void*) {
    std::string pty;
    bool ok = command("modem mux tun 1 hsmux1") &&
              system("ip link set lo up && ip addr add 10.0.0.1 peer 10.0.0.2 dev hsmux1 && "
                     "ip link set hsmux1 up") == 0 &&
              command("net pktio 1 10.0.0.2 10.0.0.1") && command("net udp-echo 7") &&
              command("modem mux raw 2", &pty) && command("net ppp MUX2");
    if (ok) {
        std::string py = "python3 ", bytes = std::to_string(g_bytes);
        setenv("UDP_TRANSFER_BYTES", bytes.c_str(), 1);
        g_seconds[1] = seconds_of(py + UDP_TRANSFER + " 10.0.0.2 7 " + bytes);
        g_seconds[0] = seconds_of(py + PPP_PEER + " " + pty.substr(3) + " bench - -");
    }
    g_done = 1;
}

bool write_json(const char* path) {
    FILE* f = fopen(path, "w");
    if (!f) return false;
    const char* row = "{\"name\": \"%s\", \"run_name\": \"%s\", \"iterations\": 1, "
                      "\"real_time\": %.6f, \"cpu_time\": %.6f, \"time_unit\": \"s\"}";
    fprintf(f, "{\"context\": {\"executable\": \"bench_ppp_mux\"}, \"benchmarks\": [");
    fprintf(f, row, "BM_UdpOverPppOnMux", "BM_UdpOverPppOnMux", g_seconds[0], g_seconds[0]);
    fprintf(f, ", ");
    fprintf(f, row, "BM_UdpOverMuxTun", "BM_UdpOverMuxTun", g_seconds[1], g_seconds[1]);
    fprintf(f, "]}\n");
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* json = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strncmp(argv[i], "--benchmark_out=", 16)) json = argv[i] + 16;
        if (!strcmp(argv[i], "--help")) {
            printf("usage: bench_ppp_mux [--benchmark_out=FILE]\n"
                   "a 1 MiB UDP transfer from Linux through the handset's echo service over its\n"
                   "PPP on a raw multiplexer data channel, beside the same transfer over a data\n"
                   "channel handed to a TUN device (no PPP); prints both and the ratio (target\n"
                   "<= 2); --benchmark_out=FILE writes both times as JSON.\n");
            return 0;
        }
    }
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) {
        printf("skipped: bench_ppp_mux: %s\n", why.c_str());
        return 77; // skipped (SKIP_RETURN_CODE of its test)
    }
    if (getenv("HANDSET_BENCH_QUICK")) g_bytes = 128 << 10;
    std::string fw = modem_test::modem_file("gsm.raw");
    ffstest::ScratchImage img;
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 300;
    RunResult r = run_kernel(
        [&] {
            nettest::boot_data_channel_link(img.path, fw);
            group_set_std_device(tcpip_group, 1, 0);
            group_set_std_device(tcpip_group, 2, 0);
            sim::start_device_thread(host, nullptr, "development host");
            for (int i = 0; i < 2800 && !g_done.load(); i++)
                sleep_ticks(100 * TICKS_PER_MS);
            out("%s", g_log.c_str());
            KCHECK(g_done.load() && g_seconds[0] > 0 && g_seconds[1] > 0);
            out("ppp seconds=%.3f tun seconds=%.3f\n", g_seconds[0], g_seconds[1]);
            return 0;
        },
        o);
    const char* at = strstr(r.output.c_str(), "ppp seconds=");
    if (r.exit_code != 0 || !at ||
        sscanf(at, "ppp seconds=%lf tun seconds=%lf", &g_seconds[0], &g_seconds[1]) != 2) {
        fprintf(stderr, "bench_ppp_mux: the run failed\n%s%s\n", r.output.c_str(),
                r.errors.c_str());
        return 1;
    }
    double kib = g_bytes / 1024.0;
    printf("%.0f KiB of UDP echoed over PPP on a raw data channel: %.3f s (%.0f KiB/s); over a "
           "data channel to a TUN device: %.3f s (%.0f KiB/s)\n",
           kib, g_seconds[0], kib / g_seconds[0], g_seconds[1], kib / g_seconds[1]);
    printf("\nPPP on the multiplexer / Packet IO on the multiplexer: %.2f (target <= 2)\n",
           g_seconds[0] / g_seconds[1]);
    if (json && !write_json(json)) {
        fprintf(stderr, "bench_ppp_mux: cannot write %s\n", json);
        return 1;
    }
    return 0;
}
