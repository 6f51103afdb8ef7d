// The stack's TCP against Linux's, over a multiplexer data channel handed to a TUN device in a
// network namespace of the test's own (as udp_peer_test.cpp): socat sends 1 MB to the handset's
// echo port and gets it back identical; a connect to a closed port is reset; with nftables
// dropping 5 % of the packets each way 200 KB still come back in order; socat as a server
// receives "net tcp-send" data intact (tcp_peer.py).
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ruda/ip/tcp/tcp.h"
#include "tests/ip/peer_link.h"
#include "tests/support/net_namespace.h"

using sim::testing::run_kernel;

using nettest::read_text;
using nettest::own_network_namespace;

namespace {

constexpr u32 kSendBytes = 300000;

std::atomic<int> g_peer_status{-1};
std::string g_echo_command, g_sink_command, g_out;

bool command(const char* c) {
    return nettest::control_ok(c, &g_out);
}

int run_sink() {
    FILE* p = popen(g_sink_command.c_str(), "r");
    if (!p) return 97;
    char line[256];
    bool ready = false;
    while (!ready && fgets(line, sizeof line, p)) {
        g_out += std::string("sink: ") + line;
        ready = !strncmp(line, "READY", 5);
    }
    if (!ready || !command(("net tcp-send 10.0.0.1 9000 " + std::to_string(kSendBytes)).c_str())) {
        pclose(p);
        return 96;
    }
    while (fgets(line, sizeof line, p))
        g_out += std::string("sink: ") + line;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

void host_side(void*) {
    for (const char* c : {"modem mux tun 1 hs0", "net pktio 1 10.0.0.2 10.0.0.1", "net tcp-echo 7"}) {
        if (!command(c)) {
            g_peer_status = 98;
            return;
        }
    }
    int status = system(g_echo_command.c_str());
    int echo = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    int sink = run_sink();
    command("net show");
    g_peer_status = echo ? echo : sink;
}

} // namespace

TEST(TcpPeer, LinuxThroughATunDeviceOnADataChannel) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    std::string fw = modem_test::modem_file("gsm.raw");
    std::string out_path = testing::TempDir() + "tcp_peer." + std::to_string(getpid()) + ".out";
    remove(out_path.c_str());
    ffstest::ScratchImage img;
    sim::testing::RunOptions o; // Linux runs in host time
    o.virtual_time = false;
    o.timeout_s = 600;
    g_echo_command = "python3 " + std::string(TCP_PEER) + " echo hs0 10.0.0.1 10.0.0.2 7 9 >" +
                     out_path + " 2>&1";
    g_sink_command = "python3 " + std::string(TCP_PEER) + " sink 10.0.0.1 9000 " +
                     std::to_string(kSendBytes) + " 2>&1";
    auto r = run_kernel(
        [&] {
            nettest::boot_data_channel_link(img.path, fw);
            sim::start_device_thread(host_side, nullptr, "development host");
            for (int i = 0; i < 9000 && g_peer_status.load() < 0; i++)
                sleep_ticks(65000 * 10);
            sim::testing::out("%s", g_out.c_str());
            KCHECK(g_peer_status.load() == 0);
            KCHECK(tcp_stats.no_socket >= 1);
            return 0;
        },
        o);
    std::string peer = read_text(out_path);
    remove(out_path.c_str());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << peer;
    for (const char* line : {"ECHOED 1048576 ", "RESET\n", "ECHOED 204800 "})
        EXPECT_NE(peer.find(line), std::string::npos) << line << peer;
    EXPECT_NE(r.output.find("sink: RECEIVED 300000"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("send 10.0.0.1:9000 connections=1 bytes=300000 of 300000 done"),
              std::string::npos)
        << r.output;
}
