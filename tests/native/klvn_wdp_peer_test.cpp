// The suite's datagrams against a UDP peer in Python on the host's side of the USB Ethernet
// link, in a network namespace of the test's own: what the device layer sends through the
// connection manager arrives at the peer byte for byte from the channel's port, and the peer's
// answers come back to the channel, are announced by the connection manager and fetched by the
// datagram adapter with the peer's address and port.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/net/wdp_adapter.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/print/print.h"
#include "tests/ip/usb_link.h"
#include "tests/jvm/vm_boot.h"
#include "tests/support/net_namespace.h"

using namespace sim::testing;

namespace {

constexpr u16 kPeerPort = 9200, kChannelPort = 9201;
const uint8_t kPeer[4] = {192, 168, 254, 2};
std::string g_iface, g_work, g_pid_file;

void kill_pid_in(const std::string& file) {
    if (FILE* f = fopen(file.c_str(), "r")) {
        char pid[32] = {};
        if (fgets(pid, sizeof pid, f) && atoi(pid) > 0)
            system(("kill -9 " + std::to_string(atoi(pid)) + " 2>/dev/null").c_str());
        fclose(f);
    }
}

void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up(g_iface, "ip addr add 192.168.254.2/24 dev " + g_iface, &error));
    // The peer inherits the simulator's blocked signals: only SIGKILL ends it.
    std::string cmd = "python3 " WDP_PEER " 192.168.254.2 " + std::to_string(kPeerPort) + " " +
                      g_work + "/peer.log > " + g_work + "/peer.out 2>&1 & echo $!";
    FILE* p = popen(cmd.c_str(), "r");
    HCHECK(p);
    char pid[32] = {};
    HCHECK(fgets(pid, sizeof pid, p));
    pclose(p);
    if (FILE* f = fopen(g_pid_file.c_str(), "w")) {
        fputs(pid, f);
        fclose(f);
    }
    for (int i = 0; i < 250; i++) {
        if (nettest::read_text(g_work + "/peer.out").find("ready") != std::string::npos) break;
        usleep(20000);
    }
    g_step = 1;
    // The peer goes either way: it holds the run's output open while it lives.
    bool done = host_wait(2);
    kill_pid_in(g_pid_file);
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

TEST(KlvnWdpPeer, DatagramsGoToAPythonPeerAndItsAnswersComeBack) {
    if (!nettest::own_network_namespace() || access("/dev/net/tun", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no network namespace or TAP";
    char work[] = "/tmp/klvn-wdp-XXXXXX";
    ASSERT_TRUE(mkdtemp(work));
    g_work = work;
    g_iface = "hsw" + std::to_string(getpid() % 10000);
    g_pid_file = g_work + "/peer.pid";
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
            for (const std::string& d : datagrams()) {
                const WdpStandinLog before = *wdp_standin_log();
                if (DevSendPDU(1, kChannelPort, 0, kPeer, kPeerPort, d.data(), int32_t(d.size())) != 0)
                    give_up("send of %u bytes refused", unsigned(d.size()));
                for (u32 i = 0; i < 1000 && wdp_standin_log()->fetched == before.fetched; i++)
                    sleep_ticks(ticks_from_ms(10));
                const WdpStandinLog& after = *wdp_standin_log();
                const std::string want = answer_to(d);
                size_t kept = want.size() < sizeof after.lastData ? want.size() : sizeof after.lastData;
                if (after.fetched != before.fetched + 1 || after.arrivals != before.arrivals + 1)
                    give_up("answer to %u bytes: %u fetched, %u announced", unsigned(d.size()),
                         after.fetched - before.fetched, after.arrivals - before.arrivals);
                if (after.lastLength != int32_t(want.size()) ||
                    memcmp(after.lastData, want.data(), kept) != 0)
                    give_up("answer to %u bytes: %d bytes, not the peer's", unsigned(d.size()),
                         after.lastLength);
                if (memcmp(after.lastSource, kPeer, 4) != 0 || after.lastSourcePort != kPeerPort)
                    give_up("answer from %u.%u.%u.%u:%u", after.lastSource[0], after.lastSource[1],
                         after.lastSource[2], after.lastSource[3], after.lastSourcePort);
                kprintf("WDP answer of %d bytes from the peer\n", after.lastLength);
            }
            g_step = 2;
            wait_kernel(3);
            return 0;
        },
        [] {
            RunOptions o = wall();
            o.timeout_s = 240;
            return o;
        }());
    kill_pid_in(g_pid_file); // whatever became of the kernel's side
    const std::string log = nettest::read_text(g_work + "/peer.log");
    system(("rm -rf " + g_work).c_str());
    ASSERT_FALSE(r.timed_out) << r.output << r.errors;
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << log;
    for (size_t at = r.output.find("WDP "); at != std::string::npos; at = r.output.find("WDP ", at + 1))
        printf("%s", r.output.substr(at, r.output.find('\n', at) + 1 - at).c_str());
    // The peer got each datagram byte for byte, from the channel's port.
    std::string want;
    for (const std::string& d : datagrams())
        want += hex(d) + " " + std::to_string(kChannelPort) + "\n";
    EXPECT_EQ(log, want);
}

} // namespace
