// The PPP link against an independent peer (ppp_peer.py, written from the RFCs) on the host pty
// of the UART "COM2": LCP, no authentication, PAP and CHAP-MD5 (a wrong secret ends the link
// with "down"), IPCP with the addresses and DNS servers the peer gives, LCP echo and LQR, then
// Linux's own stack in a network namespace of the test's own, bridged by the peer through a
// TUN device, pings the handset and talks UDP and TCP to its echo services; the peer's
// termination, or the handset's idle hang-up. Where the kernel has PPP (/dev/ppp, made where it is
// missing), pppd plays the network too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ruda/ip/ppp/ppp.h"
#include "ruda/ip/slip/slip.h"
#include "ruda/omap/hostlink/hostlink.h"
#include "ruda/omap/uart-omap/uart.h"
#include "tests/ip/ip_fixture.h"
#include "tests/serial/uart_peer.h"
#include "tests/support/net_namespace.h"

using sim::testing::fail;
using sim::testing::run_kernel;

namespace {

std::atomic<int> g_peer_status{-1};
std::string g_peer_command;

void host_side(void*) {
    int status = system(g_peer_command.c_str());
    g_peer_status = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

void net(const char* command) {
    char line[HOSTLINK_LINE], answer[HOSTLINK_ANSWER];
    snprintf(line, sizeof line, "%s", command);
    hostlink_run(line, answer, sizeof answer);
    if (strncmp(answer, "ok", 2)) fail("%s: %s", command, answer);
}

struct Case {
    const char* mode;
    const char* handset_secret;
    const char* expect[8];
};

} // namespace

class PppPeer : public testing::TestWithParam<Case> {};

TEST_P(PppPeer, PythonPeerOnComTwo) {
    const Case& c = GetParam();
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    serial_test::Pty pty;
    ASSERT_GE(pty.master, 0);
    std::string out_path = testing::TempDir() + "ppp_peer." + std::to_string(getpid()) + ".out";
    remove(out_path.c_str());
    g_peer_command = "python3 " + std::string(PPP_PEER) + " " + pty.slave + " " + c.mode +
                     " alice s3cret >" + out_path + " 2>&1";
    g_peer_status = -1;
    sim::testing::RunOptions o; // Linux runs in host time
    o.virtual_time = false;
    o.timeout_s = 150;
    o.uart_host[1] = pty.host_end.c_str();
    bool idle = !strcmp(c.mode, "idle"), refused = !strcmp(c.mode, "chap-bad");
    auto r = run_kernel(
        [&] {
            iptest::boot();
            uart_init();
            UartPort* com2 = uart_open(uart_lookup("COM2"));
            KCHECK(com2 != nullptr);
            uart_configure(com2, 921600, 8, 1, 0);
            uart_settimeout(com2, 100);
            net_commands_register();
            net("net udp-echo 7");
            net("net tcp-echo 7");
            PppIf* p;
            if (idle) {
                p = ppp_attach(reinterpret_cast<PppSerialPort*>(com2));
                KCHECK(p != nullptr);
                iptest::route_all(&p->base);
                ppp_set_autohangup(p, 3);
                pppopen(p, 0, 0, 1500, 0, "alice", c.handset_secret);
            } else {
                // As the development host would: the link by the port's name, with logging.
                net("net log 1");
                std::string open_line = std::string("net ppp COM2 alice ") + c.handset_secret;
                net(open_line.c_str());
                p = reinterpret_cast<PppIf*>(netif_find_by_name("COM2"));
                KCHECK(p != nullptr && p->base.kind == PPP_KIND && p->running);
            }
            sim::start_device_thread(host_side, nullptr, "network peer");
            for (int i = 0; i < 1200 && g_peer_status.load() < 0; i++)
                sleep_ticks(100 * TICKS_PER_MS);
            KCHECK(g_peer_status.load() == 0);
            sleep_ticks(300 * TICKS_PER_MS);
            if (idle || refused) {
                // The handset ended the link itself: stopped, with "down" for the caller.
                for (int i = 0; i < 100 && p->running; i++)
                    sleep_ticks(50 * TICKS_PER_MS);
                KCHECK(!p->running && p->phase == Pdead);
            } else {
                KCHECK(p->phase == Pterm && p->running);
                pppclose(p);
                KCHECK(!p->running);
            }
            KCHECK(p->lq.in_errors == 0);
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

// Debian's pppd plays the network where the kernel has PPP (/dev/ppp, made where it is missing):
// LCP and IPCP up with the addresses it gives, then Linux pings the handset through pppd's ppp0.
TEST(PppPeer, PppdPlaysTheNetwork) {
    if (std::string why = nettest::ppp_device_missing(); !why.empty()) GTEST_SKIP() << why;
    if (!nettest::own_network_namespace()) GTEST_SKIP() << "no network namespace of the test's own";
    serial_test::Pty pty;
    ASSERT_GE(pty.master, 0);
    std::string out_path = testing::TempDir() + "pppd." + std::to_string(getpid()) + ".out";
    g_peer_command = "ip link set lo up; pppd " + pty.slave +
                     " 921600 nodetach local noauth nocrtscts nodefaultroute 10.1.0.1:10.1.0.2 "
                     "ms-dns 192.0.2.53 >" +
                     out_path +
                     " 2>&1 & P=$!; for i in $(seq 100); do "
                     "ip addr show ppp0 2>/dev/null | grep -q 10.1.0.1 && break; sleep 0.2; done; "
                     "ping -c 3 -W 3 10.1.0.2 >>" +
                     out_path + " 2>&1; r=$?; kill $P; wait $P; exit $r";
    g_peer_status = -1;
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    o.uart_host[1] = pty.host_end.c_str();
    auto r = run_kernel(
        [&] {
            iptest::boot();
            uart_init();
            UartPort* com2 = uart_open(uart_lookup("COM2"));
            uart_configure(com2, 921600, 8, 1, 0);
            uart_settimeout(com2, 100);
            PppIf* p = ppp_attach(reinterpret_cast<PppSerialPort*>(com2));
            iptest::route_all(&p->base);
            pppopen(p, 0, 0, 1500, 0, "", "");
            sim::start_device_thread(host_side, nullptr, "pppd");
            for (int i = 0; i < 900 && g_peer_status.load() < 0; i++)
                sleep_ticks(100 * TICKS_PER_MS);
            KCHECK(g_peer_status.load() == 0);
            KCHECK(p->base.address == 0x0A010002 && p->base.dns1 == 0xC0000235);
            return 0;
        },
        o);
    std::string peer = nettest::read_text(out_path);
    remove(out_path.c_str());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << peer;
}

// SLIP against a peer written from RFC 1055 (slip_peer.py) on the pty: Linux pings the handset
// with 1400-byte payloads full of END and ESC bytes and has 1400 bytes of them echoed over UDP.
TEST(SlipPeer, PythonPeerOnComTwo) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    serial_test::Pty pty;
    ASSERT_GE(pty.master, 0);
    std::string out_path = testing::TempDir() + "slip_peer." + std::to_string(getpid()) + ".out";
    g_peer_command =
        "python3 " + std::string(SLIP_PEER) + " " + pty.slave + " >" + out_path + " 2>&1";
    g_peer_status = -1;
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    o.uart_host[1] = pty.host_end.c_str();
    auto r = run_kernel(
        [&] {
            iptest::boot();
            uart_init();
            UartPort* com2 = uart_open(uart_lookup("COM2"));
            uart_configure(com2, 921600, 8, 1, 0);
            uart_settimeout(com2, 100);
            SlipIf* s = slip_attach(reinterpret_cast<PppSerialPort*>(com2));
            KCHECK(s != nullptr);
            netif_up(s, 0x0A020002, 0, 0);
            iptest::route_all(&s->base);
            net_commands_register();
            net("net udp-echo 7");
            sim::start_device_thread(host_side, nullptr, "slip peer");
            for (int i = 0; i < 900 && g_peer_status.load() < 0; i++)
                sleep_ticks(100 * TICKS_PER_MS);
            KCHECK(g_peer_status.load() == 0);
            slip_detach(s);
            return 0;
        },
        o);
    std::string peer = nettest::read_text(out_path);
    remove(out_path.c_str());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << peer;
    EXPECT_NE(peer.find("PING ok\n"), std::string::npos) << peer;
    EXPECT_NE(peer.find("ECHOED-UDP 1400\n"), std::string::npos) << peer;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PppPeer,
    testing::Values(
        Case{"none",
             "s3cret",
             {"LCP-OPEN\n", "IPCP-OPEN\n", "LCP-ECHO ok\n", "LQR ok\n", "PING ok\n",
              "ECHOED-UDP 1400\n", "ECHOED-TCP 20000\n", "TERMINATED\n"}},
        Case{"pap", "s3cret", {"PAP-OK\n", "IPCP-OPEN\n", "PING ok\n", "ECHOED-TCP 20000\n"}},
        Case{"chap", "s3cret", {"CHAP-OK\n", "IPCP-OPEN\n", "PING ok\n", "ECHOED-UDP 1400\n"}},
        Case{"chap-bad", "wrong", {"CHAP-WRONG\n", "CHAP-REFUSED-TERMINATED\n"}},
        Case{"idle", "s3cret", {"ECHOED-TCP 20000\n", "IDLE-HANGUP 3."}}),
    [](const testing::TestParamInfo<Case>& i) {
        std::string n = i.param.mode;
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });
