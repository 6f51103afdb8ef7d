// The USB Ethernet link against Linux, on a TAP device in a network namespace of the test's own:
// busybox udhcpc gets the host address from the handset's DHCP server (mask, lease 600 s), ping
// gets its replies with TTL 255, arping the handset's hardware address, both neighbour tables
// learn each other, a datagram to a closed port is refused by ICMP, the host's packet socket sees
// the IGMP reports of a join; then the interface runs the BOOTP client against a small Python
// BOOTP server and the time client against its RFC 868 server on port 37.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/ip/usb_link.h"
#include "tests/support/net_namespace.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kHandset = 0xC0A8FE01, kHost = 0xC0A8FE02, kGroup = 0xEF010203;
constexpr u32 kSeconds1900 = 3913056000u; // 2024-01-01 00:00:00 UTC
std::string g_iface;
std::string g_transcript;

// Runs the peer script, keeping its lines; a line starting with `signal` sets the step next.
bool peer(const std::string& args, const char* signal, int next) {
    std::string cmd = "python3 " + std::string(USBNET_PEER) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        g_transcript += line;
        if (signal && !strncmp(line, signal, strlen(signal))) g_step = next;
    }
    return pclose(p) == 0;
}

void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up(g_iface, "", &error));
    g_step = 1;
    HWAIT(2);
    HCHECK(peer("dhcp " + g_iface + " 192.168.254.1", "STEP listening", 3));
    g_step = 4;
    HWAIT(5);
    HCHECK(peer("bootp " + g_iface + " 192.168.254.1 192.168.254.2 " + std::to_string(kSeconds1900),
                "STEP serving", 6));
    g_step = 7;
}

void print_transcript() {
    size_t at = 0;
    while (at < g_transcript.size()) {
        size_t end = g_transcript.find('\n', at);
        if (end == std::string::npos) end = g_transcript.size();
        kprintf("PEER %s\n", g_transcript.substr(at, end - at).c_str());
        at = end + 1;
    }
}

} // namespace

TEST(UsbNetPeer, LinuxAgainstTheStackOverUsbEthernet) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    g_iface = "hsn" + std::to_string(getpid() % 10000);
    RunResult r = run_kernel(
        [] {
            sim::rtc_model_set_seconds(1700000000);
            EtherIf& e = nettest::boot_usb_ethernet(host, rtc_access_init);
            wait_kernel(1);
            // The host selected the data interface: the link comes up with the DHCP server.
            wait_until([&] { return e.up != 0 && e.service_thread != 0; }, 5000);
            g_step = 2;
            wait_kernel(3, [] { return "\n" + g_transcript; });
            UdpSocket* s = udp_open();
            KCHECK(s && udp_bind(s, 0, 5353) == 0 && igmp_join(s, kGroup) == 1);
            wait_kernel(4, [] { return "\n" + g_transcript; });
            ArpEntry* a = arp_find(&e, kHost, 0);
            if (!a || !a->valid || memcmp(a->hw, e.host_hw, 6)) {
                print_transcript();
                fail("the handset's cache lacks the host");
            }
            // The interface as a BOOTP client: the link without the DHCP server.
            usbeth_link_off_hook(&e);
            wait_until([&] { return !e.started && !e.up && e.service_thread == 0; });
            g_step = 5;
            wait_kernel(6, [] { return "\n" + g_transcript; });
            e.base.config_flags = 7;
            e.up = 1;
            e.base.link_word = 1;
            timep_last_server = 0;
            netif_start(&e.base);
            for (int i = 0; i < 30000 && !timep_last_server; i++)
                sleep_ticks(TICKS_PER_MS);
            wait_kernel(7, [] { return "\n" + g_transcript; });
            print_transcript();
            kprintf("HANDSET addr=%I mask=%I gw=%I dns=%I time=%I clock=%ud\n", e.base.address,
                    e.base.netmask, e.base.gateway, e.base.dns1, timep_last_server,
                    rtc_get_true_seconds());
            e.base.link_word = 0;
            netif_stop(&e.base);
            e.up = 0;
            return 0;
        },
        wall());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    u8 own[6];
    std::string out = r.output;
    // The handset's hardware address as arping and the neighbour table show it.
    size_t at = out.find("STEP arping: rc=0 ['");
    ASSERT_NE(at, std::string::npos) << out;
    std::string mac = out.substr(at + 20, 17);
    (void)own;
    const std::string kWant[] = {
        "STEP udhcpc: rc=0 ip=192.168.254.2 subnet=255.255.255.252 lease=600 serverid=192.168.254.1",
        "STEP ping: received=True ['ttl=255']",
        "STEP neigh: 192.168.254.1 lladdr " + mac,
        "STEP closed-port: refused",
        "STEP igmp: type=0x16 group=239.1.2.3 to=239.1.2.3 dst=01:00:5e:01:02:03 ttl=1",
        "STEP bootp-request: len=552 xid=" + mac.substr(6, 2) + mac.substr(9, 2) +
            mac.substr(12, 2) + mac.substr(15, 2) + " secs=0 chaddr=" + mac +
            " from=0.0.0.0:68 options=350101",
        "STEP time-request: len=0 from=192.168.254.1",
        "STEP done answered=True",
        "HANDSET addr=192.168.254.1 mask=255.255.255.252 gw=192.168.254.2 dns=192.168.254.2 "
        "time=192.168.254.2 clock=17040672",
    };
    for (const std::string& w : kWant)
        EXPECT_NE(out.find(w), std::string::npos) << w << "\n" << out;
    EXPECT_EQ(mac.substr(0, 8), "02:ca:fe") << out;
}
