// The device layer's sockets and datagrams through the connection manager against Linux peers
// on the host's side of the USB Ethernet link, in a network namespace of the test's own: a TCP
// connection to socat's echo carries a pattern there and back, a port nobody serves refuses;
// what the device layer sends as datagrams arrives at a Python UDP peer byte for byte from the
// channel's port, and the peer's answers come back to the channel, are announced by the
// connection manager and fetched by the datagram adapter with the peer's address and port.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/print/print.h"
#include "tests/ip/usb_link.h"
#include "tests/jvm/vm_boot.h"
#include "tests/support/net_namespace.h"
#include "tests/native/wdp_fetch.h"

using namespace sim::testing;

namespace {

constexpr u16 kPeerPort = 9200, kChannelPort = 9201, kEchoPort = 7007, kNobodyPort = 7009;
const uint8_t kPeer[4] = {192, 168, 254, 2};
std::string g_iface, g_work;

// Starts the command in the background with nothing of the run's open beyond its output file
// (a peer that held the run's output open would keep the run from ending); its pid goes to the
// pid file. The peers inherit the simulator's blocked signals: only SIGKILL ends them.
bool start_peer(const std::string& command, const std::string& out) {
    std::string cmd = "python3 -c 'import os, sys; os.closerange(3, 1024); "
                      "os.execvp(sys.argv[1], sys.argv[1:])' " + command + " > " + out +
                      " 2>&1 & echo $!";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char pid[32] = {};
    bool ok = fgets(pid, sizeof pid, p) != nullptr;
    pclose(p);
    if (FILE* f = fopen((g_work + "/peers.pid").c_str(), "a")) {
        fputs(pid, f);
        fclose(f);
    }
    return ok;
}

void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up(g_iface, "ip addr add 192.168.254.2/24 dev " + g_iface, &error));
    HCHECK(start_peer(std::string("python3 " WDP_PEER " 192.168.254.2 ") +
                          std::to_string(kPeerPort) + " " + g_work + "/peer.log",
                      g_work + "/peer.out"));
    HCHECK(start_peer("socat -b 2048 TCP-LISTEN:" + std::to_string(kEchoPort) +
                          ",bind=192.168.254.2,reuseaddr PIPE",
                      g_work + "/socat.out"));
    for (int i = 0; i < 250; i++) {
        if (nettest::read_text(g_work + "/peer.out").find("ready") != std::string::npos &&
            system(("ss -ltn | grep -q '192.168.254.2:" + std::to_string(kEchoPort) + " '").c_str()) == 0)
            break;
        usleep(20000);
    }
    g_step = 1;
    bool done = host_wait(2);
    nettest::kill_pids_in(g_work + "/peers.pid");
    if (done) g_step = 3;
}

// The datagrams sent, of sizes that fit one frame of the link.
std::vector<std::string> datagrams() {
    std::vector<std::string> all;
    for (size_t size : {size_t(1), size_t(200), size_t(1400)}) {
        std::string d(size, '\0');
        for (size_t i = 0; i < size; i++)
            d[i] = char((i * 31 + size) & 0xFF);
        all.push_back(d);
    }
    return all;
}

// A failure of the kernel's side lets the host's thread end at once.
template <typename... Args> void give_up(const char* format, Args... args) {
    g_step = -1;
    fail(format, args...);
}

std::string answer_to(const std::string& d) {
    return "peer:" + std::string(d.rbegin(), d.rend());
}

std::string hex(const std::string& s) {
    std::string out;
    char b[3];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// TCP through the connection manager to socat's echo: 3000 bytes there and back in pieces, then
// a port nobody serves.
void echo_through_socat() {
    const uint16_t peer_high = uint16_t(kPeer[0] << 8 | kPeer[1]);
    const uint16_t peer_low = uint16_t(kPeer[2] << 8 | kPeer[3]);
    int16_t h = DevSocketTCPOpen(1, peer_high, peer_low, kEchoPort, 0);
    if (h <= 0) give_up("no connection to socat: %d", h);
    static char out[3000], back[3000];
    for (size_t i = 0; i < sizeof out; i++)
        out[i] = char(i * 7 + i / 256);
    if (DevSocketWrite(h, out, int32_t(sizeof out)) != int32_t(sizeof out)) give_up("write cut");
    int32_t got = 0, reads = 0;
    while (got < int32_t(sizeof back)) {
        int32_t n = DevSocketRead(h, back + got, int32_t(sizeof back) - got);
        if (n <= 0) give_up("echo ended at %d: %d", got, n);
        got += n;
        reads++;
    }
    if (memcmp(out, back, sizeof out) != 0) give_up("the echo differs");
    DevSocketClose(h, 0);
    if (DevSocketRead(h, back, 4) != -1) give_up("a closed socket read");
    int16_t refused = DevSocketTCPOpen(1, peer_high, peer_low, kNobodyPort, 0);
    if (refused != -1) give_up("a port nobody serves answered %d", refused);
    kprintf("TCP echo of %d bytes from socat in %d reads\n", got, reads);
}

TEST(KlvnNetPeer, SocketsAndDatagramsReachLinuxPeers) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    if (system("command -v socat >/dev/null") != 0)
        FAIL() << "no socat: ./handset setup installs it";
    char work[] = "/tmp/klvn-wdp-XXXXXX";
    ASSERT_TRUE(mkdtemp(work));
    g_work = work;
    g_iface = "hsw" + std::to_string(getpid() % 10000);
    RunResult r = run_kernel(
        [] {
            // The machine booted beside the IP stack, the link up and the peer listening.
            vmtest::boot_names_and_archive(true);
            nettest::start_ip_stack();
            devicemgr_init();
            EtherIf& link = nettest::plug_usb_ethernet(host);
            vm_beginBootstrap();
            KCHECK(vm_findClass("java/lang/Object", false, true, nullptr, true, nullptr));
            nettest::wait_usb_ethernet_up(link);
            WapStackInstance* stack = wdp_listen(1, kChannelPort, kPeer, kPeerPort);
            if (!stack) give_up("no stack on the channel's port");
            for (const std::string& d : datagrams()) {
                const WdpFetched before = g_wdp_fetched;
                if (WapStackSendDown(stack->first, WNetFromBytes(0, d.data(), int32_t(d.size()))) !=
                    kWapSuccess)
                    give_up("send of %u bytes refused", unsigned(d.size()));
                // The channel waits for the answer; the adapter fetches it for the stack.
                for (u32 i = 0; i < 20 && g_wdp_fetched.count == before.count; i++)
                    WdpAdapterReceive(1, 0, kChannelPort);
                const WdpFetched& after = g_wdp_fetched;
                const std::string want = answer_to(d);
                size_t kept = want.size() < sizeof after.data ? want.size() : sizeof after.data;
                if (after.count != before.count + 1)
                    give_up("answer to %u bytes: %u fetched", unsigned(d.size()),
                            after.count - before.count);
                if (after.length != int32_t(want.size()) ||
                    memcmp(after.data, want.data(), kept) != 0)
                    give_up("answer to %u bytes: %d bytes, not the peer's", unsigned(d.size()),
                            after.length);
                const uint8_t* from = after.from.address;
                if (memcmp(from, kPeer, 4) != 0 || WdpAddrPort(&after.from) != kPeerPort)
                    give_up("answer from %u.%u.%u.%u:%u", from[0], from[1], from[2], from[3],
                            WdpAddrPort(&after.from));
                kprintf("WDP answer of %d bytes from the peer\n", after.length);
            }
            echo_through_socat();
            g_step = 2;
            wait_kernel(3);
            return 0;
        },
        [] {
            RunOptions o = wall();
            o.timeout_s = 240;
            return o;
        }());
    nettest::kill_pids_in(g_work + "/peers.pid"); // whatever became of the kernel's side
    const std::string log = nettest::read_text(g_work + "/peer.log");
    system(("rm -rf " + g_work).c_str());
    ASSERT_FALSE(r.timed_out) << r.output << r.errors;
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << log;
    for (const char* mark : {"WDP ", "TCP "})
        for (size_t at = r.output.find(mark); at != std::string::npos; at = r.output.find(mark, at + 1))
            printf("%s", r.output.substr(at, r.output.find('\n', at) + 1 - at).c_str());
    // The peer got each datagram byte for byte, from the channel's port.
    std::string want;
    for (const std::string& d : datagrams())
        want += hex(d) + " " + std::to_string(kChannelPort) + "\n";
    EXPECT_EQ(log, want);
}

} // namespace
