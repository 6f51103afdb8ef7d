// Ping round trips over the USB Ethernet link: Linux pings the handset 200 times through a TAP
// device in a network namespace of the bench's own, then its own address on that device; prints
// both medians and their ratio.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/ip/usb_link.h"
#include "tests/support/net_namespace.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;

namespace {

constexpr int kPings = 200;
double g_medians[2];

// The median of ping's "time=" figures in microseconds, or -1.
double median_ping(const std::string& to) {
    std::string cmd = "ping -n -c " + std::to_string(kPings) + " -i 0.005 -W 2 " + to + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::vector<double> t;
    char line[256];
    while (fgets(line, sizeof line, p))
        if (const char* at = strstr(line, "time=")) t.push_back(atof(at + 5) * 1000);
    pclose(p);
    if (t.size() < kPings / 2) return -1;
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up("hsbench", "ip addr add 192.168.254.2/30 dev hsbench", &error));
    g_step = 1;
    HWAIT(2);
    g_medians[0] = median_ping("192.168.254.1");
    g_medians[1] = median_ping("192.168.254.2");
    g_step = 3;
}

// The two medians in the JSON form of the benchmark programs, for ./handset bench's table.
bool write_json(const char* path, double usb_us, double linux_us) {
    FILE* f = fopen(path, "w");
    if (!f) return false;
    const char* row = "{\"name\": \"%s\", \"run_name\": \"%s\", \"iterations\": 1, "
                      "\"real_time\": %.3f, \"cpu_time\": %.3f, \"time_unit\": \"us\"}";
    fprintf(f, "{\"context\": {\"executable\": \"bench_usbnet\"}, \"benchmarks\": [");
    fprintf(f, row, "BM_UsbEthernetPing", "BM_UsbEthernetPing", usb_us, usb_us);
    fprintf(f, ", ");
    fprintf(f, row, "BM_LinuxPingOwnTapAddress", "BM_LinuxPingOwnTapAddress", linux_us, linux_us);
    fprintf(f, "]}\n");
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* json = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strncmp(argv[i], "--benchmark_out=", 16)) json = argv[i] + 16;
        if (!strcmp(argv[i], "--help")) {
            printf("usage: bench_usbnet [--benchmark_out=FILE]\nthe median of %d ping round trips "
                   "from Linux to the "
                   "handset over the USB Ethernet link (a TAP device),\nbeside Linux pinging "
                   "its own address on that device; prints the ratio (target <= 50);\n"
                   "--benchmark_out=FILE writes both medians as JSON.\n",
                   kPings);
            return 0;
        }
    }
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) {
        printf("skipped: bench_usbnet: %s\n", why.c_str());
        return 77; // skipped (SKIP_RETURN_CODE of its test)
    }
    RunOptions o = wall();
    o.timeout_s = 120;
    RunResult r = run_kernel(
        [] {
            nettest::boot_usb_ethernet(host);
            wait_kernel(1);
            wait_until([] { return usb_eth.ifc.up != 0; }, 5000);
            g_step = 2;
            wait_kernel(3);
            out("usb median us=%.1f linux median us=%.1f\n", g_medians[0], g_medians[1]);
            return 0;
        },
        o);
    const char* at = strstr(r.output.c_str(), "usb median us=");
    double usb = 0, linux_us = 0;
    if (r.exit_code != 0 || !at ||
        sscanf(at, "usb median us=%lf linux median us=%lf", &usb, &linux_us) != 2 || usb <= 0 ||
        linux_us <= 0) {
        fprintf(stderr, "bench_usbnet: the run failed\n%s%s\n", r.output.c_str(), r.errors.c_str());
        return 1;
    }
    printf("ping over USB Ethernet: median %.1f us; Linux to its own TAP address: median %.1f us\n",
           usb, linux_us);
    printf("\nUSB Ethernet ping / Linux ping of its own address: %.1f\n", usb / linux_us);
    if (json && !write_json(json, usb, linux_us)) {
        fprintf(stderr, "bench_usbnet: cannot write %s\n", json);
        return 1;
    }
    return 0;
}
