// The stack against Linux: a multiplexer data channel of the modem model handed to a TUN device
// in a network namespace of the test's own, and a Packet IO interface with its routes and a UDP
// echo socket set up on the handset by the control socket's "net" commands. Linux's sockets (udp_peer.py) send 200 datagrams of 1 to 1400 bytes
// that must come back as sent, get a port unreachable for a closed port, and see datagrams with
// wrong checksums dropped and counted.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ip/peer_link.h"
#include "tests/support/net_namespace.h"

using sim::testing::fail;
using sim::testing::run_kernel;

using nettest::read_text;
using nettest::own_network_namespace;

namespace {

constexpr u32 kEchoPort = 7, kClosedPort = 9;

std::atomic<int> g_peer_status{-1};
std::string g_peer_command, g_out;

// The development host's side, on a host thread as ./handset control would be: the channel to
// a TUN device, the interface and the echo socket through the "net" commands, then Linux.
void host_side(void*) {
    for (const char* c : {"modem mux tun 1 hs0", "net pktio 1 10.0.0.2 10.0.0.1", "net udp-echo 7"}) {
        if (!nettest::control_ok(c, &g_out)) {
            g_peer_status = 98;
            return;
        }
    }
    int status = system(g_peer_command.c_str());
    g_out += "net show -> " + sim::control_command("net show") + "\n";
    g_peer_status = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

} // namespace

TEST(UdpPeer, LinuxThroughATunDeviceOnADataChannel) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    std::string fw = modem_test::modem_file("gsm.raw");
    std::string out_path = testing::TempDir() + "udp_peer." + std::to_string(getpid()) + ".out";
    remove(out_path.c_str());
    ffstest::ScratchImage img;
    sim::testing::RunOptions o; // Linux runs in host time
    o.virtual_time = false;
    o.timeout_s = 120;
    g_peer_command = "python3 " + std::string(UDP_PEER) + " hs0 10.0.0.1 10.0.0.2 " +
                     std::to_string(kEchoPort) + " " + std::to_string(kClosedPort) + " >" +
                     out_path + " 2>&1";
    auto r = run_kernel(
        [&] {
            nettest::boot_data_channel_link(img.path, fw);
            sim::start_device_thread(host_side, nullptr, "development host");
            for (int i = 0; i < 1000 && g_peer_status.load() < 0; i++)
                sleep_ticks(65000);
            sim::testing::out("%s", g_out.c_str()); // the host side's answers, for the parent
            KCHECK(g_peer_status.load() == 0);
            KCHECK(udp_stats.sent >= 200 && udp_stats.no_socket >= 1);
            if (udp_stats.bad != 3) fail("%u datagrams counted bad", udp_stats.bad);
            return 0;
        },
        o);
    std::string peer = read_text(out_path);
    remove(out_path.c_str());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << peer;
    for (const char* line : {"ECHOED 200\n", "PORT-UNREACHABLE\n", "BAD-CHECKSUMS-DROPPED 3\n"})
        EXPECT_NE(peer.find(line), std::string::npos) << line << peer;
    // What "net show" reports: the interface with its traffic, the three bad checksums.
    for (const char* part : {"| pktio1 kind=16 addr=10.0.0.2 mask=255.255.255.255 in=", " bad=3 "})
        EXPECT_NE(r.output.find(part), std::string::npos) << part << r.output;
}
