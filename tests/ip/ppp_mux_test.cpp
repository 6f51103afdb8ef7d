// PPP and SLIP over a data channel of the packet multiplexer: the modem model hands the channel's bytes
// unchanged to a host pty ("modem mux raw"), the handset opens the channel as the serial port
// "MUX1" and runs PPP over it ("net ppp MUX1"), and the independent peer (ppp_peer.py, written
// from the RFCs) on the pty runs the network's end: LCP, authentication, IPCP, LCP echo and LQR,
// then Linux's stack in the test's own network namespace pings the handset and talks UDP and
// TCP to its echo services through the peer's TUN device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ruda/ip/ppp/ppp.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/ip/peer_link.h"
#include "tests/support/net_namespace.h"

using sim::testing::run_kernel;

namespace {

std::atomic<int> g_peer_status{-1};
std::string g_peer_command, g_peer_out, g_out, g_mode;

// Channel 1 handed raw to a pty: its path, or empty (with the status set) when the model refused.
std::string raw_pty() {
    std::string a = sim::control_command("modem mux raw 1");
    g_out += "modem mux raw 1 -> " + a + "\n";
    if (a.rfind("ok /", 0) == 0) return a.substr(3);
    g_peer_status = 97;
    return "";
}

// The peer's command with its arguments, its output to the peer's file; its exit status.
void run_peer(const std::string& args) {
    std::string line = g_peer_command + " " + args + " >" + g_peer_out + " 2>&1";
    int status = system(line.c_str());
    g_out += "modem mux raw-state 1 -> " + sim::control_command("modem mux raw-state 1") + "\n";
    g_peer_status = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The development host: the channel to a pty, the link on it by name, then the peer on the pty.
void host_side(void*) {
    std::string pty = raw_pty();
    if (pty.empty()) return;
    std::string a, secret = g_mode == "none" ? "" : " alice s3cret";
    for (const char* c : {"net udp-echo 7", "net tcp-echo 7"})
        if (!nettest::control_ok(c, &g_out)) {
            g_peer_status = 98;
            return;
        }
    // The transcript leaves the secret out: the test looks for it in the handset's output.
    a = sim::control_command("net ppp MUX1" + secret);
    g_out += "net ppp MUX1 -> " + a + "\n";
    if (a.rfind("ok", 0) != 0) {
        g_peer_status = 98;
        return;
    }
    run_peer(pty + " " + g_mode + " alice s3cret");
}

struct Case {
    const char* mode;
    const char* expect[8];
};

} // namespace

class PppMux : public testing::TestWithParam<Case> {};

TEST_P(PppMux, PythonPeerOnARawDataChannel) {
    const Case& c = GetParam();
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    std::string fw = modem_test::modem_file("gsm.raw");
    std::string out_path = testing::TempDir() + "ppp_mux." + std::to_string(getpid()) + ".out";
    remove(out_path.c_str());
    ffstest::ScratchImage img;
    sim::testing::RunOptions o; // Linux runs in host time
    o.virtual_time = false;
    o.timeout_s = 150;
    g_mode = c.mode;
    g_out.clear();
    g_peer_status = -1;
    g_peer_command = "python3 " + std::string(PPP_PEER);
    g_peer_out = out_path;
    auto r = run_kernel(
        [&] {
            nettest::boot_data_channel_link(img.path, fw);
            // No LCD console here: what the stack's threads print is dropped.
            group_set_std_device(tcpip_group, 1, 0);
            group_set_std_device(tcpip_group, 2, 0);
            sim::start_device_thread(host_side, nullptr, "development host");
            for (int i = 0; i < 1200 && g_peer_status.load() < 0; i++)
                sleep_ticks(100 * TICKS_PER_MS);
            sim::testing::out("%s", g_out.c_str());
            KCHECK(g_peer_status.load() == 0);
            sleep_ticks(300 * TICKS_PER_MS);
            auto* p = reinterpret_cast<PppIf*>(netif_find_by_name("MUX1"));
            KCHECK(p != nullptr && p->base.kind == PPP_KIND);
            // The peer terminated the link; the handset closes it and takes it away.
            KCHECK(p->phase == Pterm && p->running);
            KCHECK(p->lq.in_errors == 0);
            pppclose(p);
            KCHECK(!p->running);
            ppp_detach(p);
            return 0;
        },
        o);
    std::string peer = nettest::read_text(out_path);
    remove(out_path.c_str());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << peer;
    for (const char* line : c.expect)
        if (line) {
            EXPECT_NE(peer.find(line), std::string::npos) << line << "\n" << peer;
        }
    EXPECT_EQ(r.output.find("s3cret"), std::string::npos) << "the secret reached the log";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PppMux,
    testing::Values(Case{"none",
                         {"LCP-OPEN\n", "IPCP-OPEN\n", "LCP-ECHO ok\n", "LQR ok\n", "PING ok\n",
                          "ECHOED-UDP 1400\n", "ECHOED-TCP 20000\n", "TERMINATED\n"}},
                    Case{"pap", {"PAP-OK\n", "IPCP-OPEN\n", "PING ok\n", "ECHOED-TCP 20000\n"}},
                    Case{"chap", {"CHAP-OK\n", "IPCP-OPEN\n", "PING ok\n", "ECHOED-UDP 1400\n"}}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.mode); });

// SLIP on the same kind of channel ("net slip MUX1 LOCAL PEER"), against the peer written from
// RFC 1055 (slip_peer.py): Linux pings the handset with 1400-byte payloads full of END and ESC
// bytes and has 1400 bytes of them echoed over UDP.
namespace {

void slip_host_side(void*) {
    std::string pty = raw_pty();
    if (pty.empty()) return;
    for (const char* c : {"net udp-echo 7", "net slip MUX1 10.2.0.2 10.2.0.1"})
        if (!nettest::control_ok(c, &g_out)) {
            g_peer_status = 98;
            return;
        }
    run_peer(pty);
}

} // namespace

TEST(SlipMux, PythonPeerOnARawDataChannel) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    std::string fw = modem_test::modem_file("gsm.raw");
    std::string out_path = testing::TempDir() + "slip_mux." + std::to_string(getpid()) + ".out";
    remove(out_path.c_str());
    ffstest::ScratchImage img;
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    g_out.clear();
    g_peer_status = -1;
    g_peer_command = "python3 " + std::string(SLIP_PEER);
    g_peer_out = out_path;
    auto r = run_kernel(
        [&] {
            nettest::boot_data_channel_link(img.path, fw);
            group_set_std_device(tcpip_group, 1, 0);
            group_set_std_device(tcpip_group, 2, 0);
            sim::start_device_thread(slip_host_side, nullptr, "development host");
            for (int i = 0; i < 900 && g_peer_status.load() < 0; i++)
                sleep_ticks(100 * TICKS_PER_MS);
            sim::testing::out("%s", g_out.c_str());
            KCHECK(g_peer_status.load() == 0);
            return 0;
        },
        o);
    std::string peer = nettest::read_text(out_path);
    remove(out_path.c_str());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << peer;
    EXPECT_NE(peer.find("PING ok\n"), std::string::npos) << peer;
    EXPECT_NE(peer.find("ECHOED-UDP 1400\n"), std::string::npos) << peer;
}
